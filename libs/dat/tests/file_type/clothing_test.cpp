/*
 * Tests decoding of the clothing table, which holds an id and then two u16-counted hash tables.
 * The first maps a setup model key to base effects, each made of object effects with their texture
 * swaps. The second maps a key to sub-palette effects built from an icon, colour ranges and a
 * palette set. Records are built from annotated hex or with the chained Bytes builder. The tests
 * cover full decoding, ignored bucket counts, repeated keys, refusal of big-endian reading, the
 * field path carried by truncation errors, and an oversized list count.
 */
#include "quarnell/dat/file_type/clothing.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;

// This is 28 bytes: index, model id, a u32 texture-effect count, then that many old/new pairs of
// u32 texture ids.
const std::vector<std::uint8_t> kObjectEffect = hex(R"(
  09 00 00 00  A7 4A 00 01  02 00 00 00  # index 9, model 0x01004AA7, 2 texture effects
  D5 03 00 05  5F 02 00 05               # 0x050003D5 -> 0x0500025F
  D4 03 00 05  5E 02 00 05               # 0x050003D4 -> 0x0500025E
)");

// A table with one base effect under the setup model 0x02001A18 and an empty second table.
std::vector<std::uint8_t> base_effect_table(std::uint16_t buckets = 8) {
  // Layout: id at 0, entry and bucket counts at 4 and 6, key at 8, and object-effect count at 12.
  // The 28-byte object effect fills 16 to 43, and the empty second table's two counts sit at 44
  // and 46, for 48 bytes in all.
  return Bytes()
      .u32(0x10000001)  // id
      .u16(1)
      .u16(buckets)  // one entry
      .u32(0x02001A18)
      .u32(1)  // key, one object effect
      .raw(kObjectEffect)
      .u16(0)
      .u16(buckets)  // second table: empty
      .take();
}

// One sub-palette effect under key 3: icon 0x06001234, one sub-palette of two ranges.
const std::vector<std::uint8_t> kSubPalTable = hex(R"(
  02 00 00 10  00 00 00 00                  # 0: id, first table empty
  01 00 00 00  03 00 00 00                  # 8: one entry, key 3
  34 12 00 06  01 00 00 00                  # 16: icon, one sub-palette
  02 00 00 00                               # 24: two ranges
  00 00 00 00  18 00 00 00                  # 28: offset 0, 24 colours
  48 00 00 00  08 00 00 00                  # 36: offset 72, 8 colours
  BE 0A 00 0F                               # 44: palette_set 0x0F000ABE
)");

TEST(CloObjectEffect, DecodesItsTextureEffectsInOrder) {
  Reader r(kObjectEffect);
  const CloObjectEffect effect = CloObjectEffect::read(r).value();
  EXPECT_EQ(r.pos(), 28u);
  EXPECT_EQ(effect.index, 9u);
  EXPECT_EQ(effect.model_id, 0x01004AA7u);
  EXPECT_EQ(effect.clo_texture_effects,
            (std::vector<CloTextureEffect>{{0x050003D5, 0x0500025F}, {0x050003D4, 0x0500025E}}));
}

TEST(ClothingTable, DecodesBothTables) {
  const auto bytes = base_effect_table();
  ASSERT_EQ(bytes.size(), 48u);
  Reader r(bytes);
  const ClothingTable table = ClothingTable::read(r).value();
  EXPECT_EQ(r.pos(), 48u);
  EXPECT_EQ(table.id, 0x10000001u);
  ASSERT_EQ(table.clothing_base_effects.size(), 1u);
  const auto& objects = table.clothing_base_effects.at(0x02001A18).clo_object_effects;
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0].model_id, 0x01004AA7u);
  EXPECT_TRUE(table.clothing_sub_pal_effects.empty());
  // The bucket counts are ignored.
  for (const std::uint16_t buckets : {0, 0xFFFF}) {
    // Bucket counts 0 and 0xFFFF must produce a table equal to the one read with 8, so the decoded
    // entries do not depend on that field.
    EXPECT_EQ(ClothingTable::unpack(base_effect_table(buckets)).value(), table);
  }

  const ClothingTable palettes = ClothingTable::unpack(kSubPalTable).value();
  EXPECT_TRUE(palettes.clothing_base_effects.empty());
  const CloSubPalEffect expected{0x06001234, {CloSubPalette{{{0, 24}, {72, 8}}, 0x0F000ABE}}};
  EXPECT_EQ(palettes.clothing_sub_pal_effects,
            (HashMap<std::uint32_t, CloSubPalEffect>{{3, expected}}));

  const ClothingTable empty =
      ClothingTable::unpack(hex("03 00 00 10 00 00 00 00 00 00 00 00")).value();
  EXPECT_EQ(empty, (ClothingTable{0x10000003, {}, {}}));
}

TEST(ClothingTable, RepeatedKeyKeepsTheLaterEffect) {
  // Two entries use key 0x02000001: the first has zero object effects and the second has one. The
  // map must keep only the second.
  const auto bytes = Bytes()
                         .u32(0x10000004)
                         .u16(2)
                         .u16(0)
                         .u32(0x02000001)
                         .u32(0)  // an empty effect
                         .u32(0x02000001)
                         .u32(1)
                         .raw(kObjectEffect)
                         .u16(0)
                         .u16(0)
                         .take();
  const ClothingTable table = ClothingTable::unpack(bytes).value();
  ASSERT_EQ(table.clothing_base_effects.size(), 1u);
  EXPECT_EQ(table.clothing_base_effects.at(0x02000001).clo_object_effects.size(), 1u);
}

TEST(ClothingTable, BigEndianIsRefusedBeforeReading) {
  const auto bytes = base_effect_table();
  Reader r(bytes);
  // Starting the reader at 4 lets the test check that the refusal reports that offset in its
  // message and leaves the position unchanged.
  r.seek(4);
  const auto result = ClothingTable::read(r, Endian::Big);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), RecordError::Kind::Assertion);
  EXPECT_EQ(result.error().to_string(), "ClothingTable is little-endian only at 0x4");
  EXPECT_EQ(r.pos(), 4u);
}

TEST(ClothingTable, CutShortCarriesThePathOfDeclaredParts) {
  const auto base = base_effect_table();
  const auto read = [](Reader& r) { return ClothingTable::read(r); };
  const std::string objects = "clo_object_effects in ClothingBaseEffect";
  const std::string textures = "clo_texture_effects in CloObjectEffect";
  struct Case {
    std::span<const std::uint8_t> bytes;
    std::size_t cut;
    std::vector<std::string> context;
  };
  // Offsets in base_effect_table: id 0-3, counts 4-7, key 8-11, object-effect count 12-15, index
  // 16, model id 20 and texture count 24. The first old texture is at 28, the second new texture
  // at 40, and the second table at 44. Table counts and keys fail with an empty path. Fields
  // inside an entry name themselves and then each enclosing list. In kSubPalTable the key is at
  // 12, icon 16, sub-palette count 20, range count 24, first range offset 28, second range colour
  // count 40 and palette set 44.
  const Case cases[] = {
      {base, 2, {}},   // id
      {base, 5, {}},   // entry count
      {base, 7, {}},   // bucket count
      {base, 10, {}},  // key
      {base, 14, {"num_clo_object_effects in ClothingBaseEffect"}},
      {base, 18, {"index in CloObjectEffect", objects}},
      {base, 22, {"model_id in CloObjectEffect", objects}},
      {base, 26, {"num_clo_texture_effects in CloObjectEffect", objects}},
      {base, 30, {"old_texture in CloTextureEffect", textures, objects}},
      {base, 42, {"new_texture in CloTextureEffect", textures, objects}},
      {base, 45, {}},          // second table count
      {kSubPalTable, 14, {}},  // key
      {kSubPalTable, 18, {"icon in CloSubPalEffect"}},
      {kSubPalTable, 22, {"num_clo_sub_palettes in CloSubPalEffect"}},
      {kSubPalTable, 26, {"num_ranges in CloSubPalette", "clo_sub_palettes in CloSubPalEffect"}},
      {kSubPalTable,
       30,
       {"offset in CloSubPaletteRange", "ranges in CloSubPalette",
        "clo_sub_palettes in CloSubPalEffect"}},
      {kSubPalTable,
       42,
       {"num_colors in CloSubPaletteRange", "ranges in CloSubPalette",
        "clo_sub_palettes in CloSubPalEffect"}},
      {kSubPalTable, 46, {"palette_set in CloSubPalette", "clo_sub_palettes in CloSubPalEffect"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    test::expect_cut_short(c.bytes, c.cut, read, c.context);
  }
}

TEST(ClothingTable, HugeListCountFailsWithoutReserving) {
  auto bytes = base_effect_table();
  Bytes patched;
  // Offset 24 holds the texture-effect count. Set to 0xFFFFFFFF, it makes the reader take both
  // real pairs at 28-43, then read the second table's four header bytes at 44 as a third
  // old_texture. It runs out at 48 on that pair's new_texture, so the error is an unexpected end
  // there rather than a failure on the count.
  patched.raw(bytes).put_u32_at(24, 0xFFFFFFFF);  // the object effect's texture effect count
  Reader r(patched.bytes());
  const auto result = ClothingTable::read(r);
  ASSERT_FALSE(result.has_value());
  test::expect_unexpected_end(
      result.error(), {"new_texture in CloTextureEffect", "clo_texture_effects in CloObjectEffect",
                       "clo_object_effects in ClothingBaseEffect"});
}

}  // namespace
}  // namespace quarnell::dat

#include "quarnell/dat/file_type/motion_table.hpp"

#include <gtest/gtest.h>

#include "quarnell/dat/archive/dat_database.hpp"
#include "support/bytes.hpp"
#include "support/data_locator.hpp"
#include "support/portal_records.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

// The 112-byte table: one style default, four cycles of the default style with one vector each,
// no modifiers, no links.
std::vector<std::uint8_t> four_cycle_table() {
  return test::hex(R"(
    01 00 00 09  3D 00 00 80                 # id, default_style
    01 00 00 00  3D 00 00 80  05 00 00 45    # one style default: 0x8000003D -> 0x45000005
    04 00 00 00                              # four cycles
    05 00 3D 00  00 00 01 00  00 00 80 3F 00 00 00 00 00 00 00 00   # velocity (1, 0, 0)
    07 00 3D 00  00 00 01 00  00 00 20 40 00 00 00 00 00 00 00 00   # velocity (2.5, 0, 0)
    0E 00 3D 00  00 00 02 00  00 00 00 00 00 00 00 00 00 00 C0 BF   # omega (0, 0, -1.5)
    0D 00 3D 00  00 00 02 00  00 00 00 00 00 00 00 00 00 00 C0 3F   # omega (0, 0, 1.5)
    00 00 00 00                              # no modifiers
    00 00 00 00                              # no link groups
  )");
}

// One motion data map entry as stored at a 4-aligned position: key, anim count, bitfield, flag
// byte, one padding byte, the animations, then the vectors the flag announces.
void add_entry(test::Bytes& b, std::uint32_t key, std::uint8_t anims, std::uint8_t flags,
               float marker = 1.0f) {
  b.u32(key).u8(anims).u8(0x5A).u8(flags).u8(0xEE);
  for (std::uint8_t i = 0; i < anims; ++i) b.u32(0x03000000u + i).u32(1).u32(2).u32(3);
  if (flags & 1) b.f32(marker).f32(0).f32(0);
  if (flags & 2) b.f32(0).f32(0).f32(marker);
}

RecordResult<MotionTable> decode(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return MotionTable::read(r);
}

TEST(MotionTable, DecodesTheFourCycleTableAndItsProfile) {
  const auto bytes = four_cycle_table();
  ASSERT_EQ(bytes.size(), 112u);
  Reader r(bytes);
  auto table = MotionTable::read(r);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(r.pos(), 112u);
  EXPECT_EQ(table->id, 0x09000001u);
  EXPECT_EQ(table->default_style, motion_command::NonCombat);
  EXPECT_EQ(table->style_defaults,
            (HashMap<std::uint32_t, std::uint32_t>{{0x8000003D, 0x45000005}}));
  EXPECT_EQ(table->cycles.size(), 4u);
  EXPECT_TRUE(table->modifiers.empty());
  EXPECT_TRUE(table->links.empty());
  const MotionData& walk = table->cycles.at(0x003D0005);
  EXPECT_TRUE(walk.anims.empty());
  EXPECT_EQ(walk.flags, 1);

  const MovementProfile profile = table->default_movement_profile();
  const MovementProfile expected{
      .cycle_05 = MotionCommandKinematics{Vector3{1, 0, 0}, std::nullopt},
      .cycle_07 = MotionCommandKinematics{Vector3{2.5f, 0, 0}, std::nullopt},
      .cycle_0e = MotionCommandKinematics{std::nullopt, Vector3{0, 0, -1.5f}},
      .cycle_0d = MotionCommandKinematics{std::nullopt, Vector3{0, 0, 1.5f}},
      .id = 0x09000001,
      .default_style = 0x8000003D};
  EXPECT_EQ(profile, expected);
}

TEST(MotionTable, SmallestTableHasFourEmptyMaps) {
  const auto bytes = test::Bytes().u32(0x09000002).u32(0).zeros(16).take();
  auto table = decode(bytes);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->id, 0x09000002u);
  EXPECT_TRUE(table->style_defaults.empty() && table->cycles.empty() && table->modifiers.empty() &&
              table->links.empty());
}

TEST(MotionTable, EntriesKeepAnimationsAndFlagBitsSelectTheVectors) {
  test::Bytes b;
  b.u32(0x09000003).u32(0x8000003D).u32(0);
  b.u32(3);                        // cycles
  add_entry(b, 1, 2, 0xFF);        // both vectors; flags 3
  add_entry(b, 2, 0, 0x04);        // no vector; flags 0
  add_entry(b, 1, 1, 0x02, 7.0f);  // replaces the first entry under key 1
  b.u32(0).u32(0);
  auto table = decode(b.take());
  ASSERT_TRUE(table) << table.error().to_string();
  ASSERT_EQ(table->cycles.size(), 2u);
  const MotionData& replaced = table->cycles.at(1);
  EXPECT_EQ(replaced.anims, (std::vector<AnimData>{{0x03000000, 1, 2, 3}}));
  EXPECT_EQ(replaced.bitfield, 0x5A);
  EXPECT_EQ(replaced.flags, 2);
  EXPECT_EQ(replaced.velocity, std::nullopt);
  EXPECT_EQ(replaced.omega, (Vector3{0, 0, 7.0f}));
  const MotionData& none = table->cycles.at(2);
  EXPECT_EQ(none.flags, 0);
  EXPECT_FALSE(none.velocity || none.omega);

  test::Bytes both;
  both.u32(0).u32(0).u32(0).u32(1);
  add_entry(both, 9, 2, 0xFF);
  both.u32(0).u32(0);
  auto table2 = decode(both.take());
  ASSERT_TRUE(table2);
  const MotionData& full = table2->cycles.at(9);
  EXPECT_EQ(full.flags, 3);
  EXPECT_EQ(full.anims.size(), 2u);
  EXPECT_EQ(full.anims[1], (AnimData{0x03000001, 1, 2, 3}));
  EXPECT_EQ(full.velocity, (Vector3{1, 0, 0}));
  EXPECT_EQ(full.omega, (Vector3{0, 0, 1}));
}

TEST(MotionTable, LinksAndModifiersAreReadAndARepeatedGroupReplacesTheWholeMap) {
  test::Bytes b;
  b.u32(0x09000004).u32(0x8000003D).u32(2);
  b.u32(0x8000003D).u32(1).u32(0x8000003D).u32(2);  // repeated style: later wins
  b.u32(0);                                         // cycles
  b.u32(1);
  add_entry(b, 0x003D0005, 0, 1);  // a modifier with the profile's key
  b.u32(2);                        // two link groups, same key
  b.u32(0x10).u32(2);
  add_entry(b, 0xA, 0, 0);
  add_entry(b, 0xB, 0, 0);
  b.u32(0x10).u32(1);
  add_entry(b, 0xC, 1, 0);
  auto table = decode(b.take());
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->style_defaults.at(0x8000003D), 2u);
  EXPECT_EQ(table->modifiers.size(), 1u);
  ASSERT_EQ(table->links.size(), 1u);
  const MotionDataMap& group = table->links.at(0x10);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_EQ(group.at(0xC).anims.size(), 1u);
  // The profile looks in the cycles only.
  EXPECT_EQ(table->default_movement_profile().cycle_05, std::nullopt);
}

TEST(MotionTable, ProfileIgnoresTheStylesUpperHalf) {
  auto bytes = four_cycle_table();
  bytes[7] = 0x00;  // default_style 0x0000003D
  auto table = decode(bytes);
  ASSERT_TRUE(table);
  const MovementProfile profile = table->default_movement_profile();
  EXPECT_EQ(profile.default_style, 0x3Du);
  EXPECT_TRUE(profile.cycle_05 && profile.cycle_07 && profile.cycle_0e && profile.cycle_0d);
}

TEST(MotionTable, PaddingCountsFromTheStartOfTheBuffer) {
  // The record starts at buffer offset 1; each entry's three bytes then end at a multiple of 4
  // (1 + 12 + 4 + 4 + 3 = 24) for the first entry, which so skips nothing.
  test::Bytes b;
  b.u8(0xFF);                              // not part of the record
  b.u32(0x09000005).u32(0).u32(0).u32(2);  // id, style, no defaults, two cycles
  b.u32(1).u8(0).u8(0).u8(1);              // ends at 24: no padding
  b.f32(1).f32(0).f32(0);                  // ends at 36
  b.u32(2).u8(0).u8(0).u8(0);              // ends at 43: one padding byte
  b.u8(0xEE);
  b.u32(0).u32(0);
  const auto bytes = b.take();
  Reader r(bytes, 1);
  auto table = MotionTable::read(r);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(r.pos(), bytes.size());
  EXPECT_EQ(table->cycles.at(1).velocity, (Vector3{1, 0, 0}));
  EXPECT_TRUE(table->cycles.contains(2));
}

TEST(MotionTable, TruncatedTablesFail) {
  test::Bytes b;
  b.u32(0x09000006).u32(0x8000003D).u32(1).u32(0x8000003D).u32(0x45000005);
  b.u32(1);
  add_entry(b, 0x003D0005, 1, 3);
  b.u32(0).u32(1).u32(0x10).u32(0);
  const auto bytes = b.take();
  ASSERT_TRUE(decode(bytes));
  // Entry at 24: key, three bytes at 28, padding 31, anim at 32, velocity at 48, omega at 60.
  struct Case {
    std::size_t cut;
    std::vector<std::string> context;
  };
  const Case cases[] = {
      {0, {}},
      {10, {}},
      {18, {}},
      {26, {}},
      {30, {}},
      {31, {}},  // the padding byte is skipped, never read: the first anim word is missing
      {40, {}},
      {50, {"x in Vector3"}},
      {70, {"z in Vector3"}},
      {72, {}},  // the modifier count
      {80, {}},  // the link group key
      {85, {}},  // the link group's map count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    test::expect_cut_short(bytes, c.cut, MotionTable::read, c.context);
  }
}

TEST(MotionTable, ImplausibleCountsFailWhenTheBytesRunOut) {
  for (std::size_t count_at : {8u, 12u, 16u, 20u}) {
    SCOPED_TRACE(count_at);
    auto bytes = test::Bytes().u32(1).u32(2).zeros(16).take();
    bytes[count_at] = bytes[count_at + 1] = bytes[count_at + 2] = bytes[count_at + 3] = 0xFF;
    auto table = decode(bytes);
    ASSERT_FALSE(table);
    test::expect_unexpected_end(table.error(), {});
  }
}

TEST(MotionCommandKinematics, DebugFormNamesTheFieldsInOrder) {
  EXPECT_EQ(
      debug_string(MotionCommandKinematics{Vector3{1, 0, 0}, std::nullopt}),
      "MotionCommandKinematics { velocity: Some(Vector3 { x: 1, y: 0, z: 0 }), omega: None }");
  EXPECT_EQ(debug_string(MotionCommandKinematics{}),
            "MotionCommandKinematics { velocity: None, omega: None }");
}

TEST(PortalData, EveryMotionTableDecodes) {
  QN_REQUIRE_PORTAL_DAT(path);
  const auto db = DatDatabase::open(path);
  ASSERT_TRUE(db) << db.error().to_string();
  test::expect_every_record_decodes(*db, 0x0900, decode);
  const auto bytes = db->get_file(0x09000202);
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  const auto table = decode(*bytes);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->default_style, motion_command::NonCombat);
  EXPECT_EQ(table->style_defaults, (HashMap<std::uint32_t, std::uint32_t>{
                                       {motion_command::NonCombat, motion_command::Off}}));
}

}  // namespace
}  // namespace quarnell::dat

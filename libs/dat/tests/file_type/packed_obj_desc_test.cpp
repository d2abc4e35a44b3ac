/*
 * Tests the packed identifier reader and the ObjDesc decoder that is built on it. A packed id
 * starts with a little-endian 16-bit word that is added to a base the caller gives. When that
 * word's top bit is set, its low 14 bits become the upper half of the id and a second 16-bit word
 * supplies the lower half. The ObjDesc tests feed hex byte strings through a Reader. They check
 * the decoded lists, the reader's final position (which shows the 4-byte alignment before and
 * after the lists), and the errors raised when data runs out or alignment overflows.
 */
#include "quarnell/dat/file_type/packed_obj_desc.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

TEST(PackedId, ShortAndLongForms) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t base;
    std::uint32_t id;
    std::uint64_t used;
  };
  // Long-form example: 01 80 02 00 reads 0x8001, then 0x0002; clearing bits 15 and 14 leaves
  // 0x0001, so 0x00010002 plus the base gives 0x05010002. In the largest case, 0x3FFFFFFF plus
  // 0x05000000 gives 0x44FFFFFF, which shows the base is added rather than ORed in.
  const Case cases[] = {
      {"two bytes", test::hex("34 12"), 0x05000000, 0x05001234, 2},
      {"four bytes", test::hex("01 80  02 00"), 0x05000000, 0x05010002, 4},
      {"bit 14 ignored", test::hex("01 C0  02 00"), 0x05000000, 0x05010002, 4},
      {"largest", test::hex("FF FF  FF FF"), 0x05000000, 0x44FFFFFF, 4},
      {"largest short", test::hex("FF 7F"), 0x01000000, 0x01007FFF, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(c.bytes);
    EXPECT_EQ(read_packed_id(r, c.base).value(), c.id);
    EXPECT_EQ(r.pos(), c.used);
  }
}

TEST(ObjDesc, EmptyDescriptionIsFourBytes) {
  // The first byte is ignored, and with all three counts zero no palette id is read, so the reader
  // stops at 4 without touching the 0x11.
  const auto bytes = test::hex("AA  00 00 00 | 11");  // ignored byte, three zero counts, next field
  Reader r(bytes);
  auto desc = ObjDesc::read(r);
  ASSERT_TRUE(desc);
  EXPECT_EQ(r.pos(), 4u);
  EXPECT_EQ(*desc, ObjDesc{});
}

TEST(ObjDesc, DecodesEveryListAndPadsAroundThem) {
  const auto bytes = test::hex(R"(
    FF 00 00                # the enclosing record's bytes: the description starts at 3 ...
    EE                      # ... and skips one byte to 4
    00  02 01 01            # ignored, 2 sub-palettes, 1 texture change, 1 part change
    45 00                   # palette 0x04000045
    10 00  03 00            # sub-palette 0x04000010, offset 3 * 8, count 0 = 2048
    01 80 00 01  01 FF      # sub-palette 0x04010100, offset 8, count 255 * 8
    07  34 12  01 80 02 00  # part 7: texture 0x05001234 becomes 0x05010002
    02  01 80 03 02         # part 2 is model 0x01010203
    EE EE EE                # padding to 32
  )");
  Reader r(bytes);
  // Starting at 3 shows that alignment counts from the buffer start: the decoder skips the EE byte
  // and reads its header at 4.
  r.seek(3);
  auto desc = ObjDesc::read(r);
  ASSERT_TRUE(desc) << desc.error().to_string();
  EXPECT_EQ(r.pos(), 32u);
  EXPECT_EQ(desc->palette_id, 0x04000045u);
  EXPECT_EQ(desc->subpalettes,
            (std::vector<SubPalette>{{0x04000010, 24, 2048}, {0x04010100, 8, 2040}}));
  EXPECT_EQ(desc->texture_changes, (std::vector<TextureMapChange>{{7, 0x05001234, 0x05010002}}));
  EXPECT_EQ(desc->anim_part_changes, (std::vector<AnimPartChange>{{2, 0x01010203}}));
}

TEST(ObjDesc, NoPaletteWithoutSubPalettes) {
  // With zero sub-palettes no palette id is read; the part change 05 20 00 ends at 7, and the
  // reader then skips one byte to the 4-aligned position 8.
  const auto bytes = test::hex("00  00 00 01  05 20 00  00 | 00 00 00 00");
  Reader r(bytes);
  auto desc = ObjDesc::read(r);
  ASSERT_TRUE(desc);
  EXPECT_EQ(r.pos(), 8u);
  EXPECT_FALSE(desc->palette_id.has_value());
  EXPECT_EQ(desc->anim_part_changes, (std::vector<AnimPartChange>{{5, 0x01000020}}));
  EXPECT_EQ(*desc, (ObjDesc{std::nullopt, {}, {}, {{5, 0x01000020}}}));
}

TEST(ObjDesc, FailsAtTheEndOfData) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"header cut", test::hex("00 01 00")},
      {"palette missing", test::hex("00 01 00 00")},
      {"sub-palette cut", test::hex("00 01 00 00  01 00  02 00 03")},
      {"texture change cut", test::hex("00 00 01 00  07 34 12 01 80")},
      {"part change cut", test::hex("00 00 00 02  01 01 00  02")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(c.bytes);
    auto desc = ObjDesc::read(r);
    ASSERT_FALSE(desc);
    // Every truncation reports the same Io error, whichever list the cut falls in.
    EXPECT_EQ(desc.error().kind(), RecordError::Kind::Io);
    EXPECT_EQ(desc.error().to_string(), "failed to fill whole buffer");
  }
}

TEST(ObjDesc, AlignmentPastTheLargestOffsetFails) {
  const std::vector<std::uint8_t> bytes;
  Reader r(bytes);
  // Aligning this position up to a multiple of four would pass UINT64_MAX, so the decoder fails on
  // that seek before it reads any byte.
  r.seek(UINT64_MAX - 1);
  auto desc = ObjDesc::read(r);
  ASSERT_FALSE(desc);
  EXPECT_EQ(desc.error().to_string(), "invalid seek to a negative or overflowing position");
}

}  // namespace
}  // namespace quarnell::dat

/*
 * Tests Palette and PaletteSet decoding and the splice helpers that copy colour ranges between
 * palettes. A Palette record is an id, a signed 32-bit colour count and that many 32-bit colours.
 * A PaletteSet record is an id, an unsigned count and that many palette ids. The failure tests
 * check the root error's kind and text and the one-element field path naming the field that
 * failed; for PaletteSet they also check that the reader returns to the record start. The splice
 * tests check that copies land at the same indices and that a refused range leaves the destination
 * unchanged.
 */
#include "quarnell/dat/file_type/palette.hpp"

#include <gtest/gtest.h>

#include "quarnell/dat/file_type/palette_set.hpp"
#include "support/bytes.hpp"
#include "support/field_path.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;

TEST(Palette, Unpacks) {
  // The trailing 9 lies past the three colours the count announces, and unpack still succeeds with
  // it present.
  const auto bytes =
      Bytes().u32(0x04001234).i32(3).u32(0xFFFFFFFF).u32(0xFFFF0000).u32(0xFF00FF00).u8(9).take();
  const Palette p = Palette::unpack(bytes).value();
  EXPECT_EQ(p.id, 0x04001234u);
  EXPECT_EQ(p.colors, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00}));
  EXPECT_TRUE(Palette::unpack(Bytes().u32(1).i32(0).take()).value().colors.empty());
}

TEST(Palette, Failures) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    RecordError::Kind kind;
    std::string message;
    std::string context;
  };
  // A count near INT32_MAX fails like a short list, by running out of bytes. A negative count
  // instead gives an Assertion error naming the count and its offset 0x4, just after the id.
  const Case cases[] = {
      {"3 bytes", hex("01 02 03"), RecordError::Kind::Io, "failed to fill whole buffer",
       "id in Palette"},
      {"count cut short", hex("01 00 00 04  02 00 00"), RecordError::Kind::Io,
       "failed to fill whole buffer", "colors in Palette"},
      {"one of two colours", Bytes().u32(1).i32(2).u32(5).take(), RecordError::Kind::Io,
       "failed to fill whole buffer", "colors in Palette"},
      {"a huge count", Bytes().u32(1).i32(0x7FFFFFFF).u32(5).take(), RecordError::Kind::Io,
       "failed to fill whole buffer", "colors in Palette"},
      {"a negative count", Bytes().u32(1).i32(-2).u32(5).take(), RecordError::Kind::Assertion,
       "count -2 out of range of usize at 0x4", "colors in Palette"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = Palette::unpack(c.bytes);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().root().kind(), c.kind);
    EXPECT_EQ(result.error().root().to_string(), c.message);
    EXPECT_EQ(test::field_path(result.error()), std::vector<std::string>{c.context});
  }
}

TEST(PaletteSet, ReadsIdentifiersInStoredOrder) {
  // The ids come back in stored order, not sorted: 0x040005F2 stays last.
  const auto bytes = hex("01 00 00 0f  04 00 00 00  f3 05 00 04  f4 05 00 04  f5 05 00 04  f2 05 00 04");
  Reader r(bytes);
  const PaletteSet set = PaletteSet::read(r).value();
  EXPECT_EQ(set.id, 0x0F000001u);
  EXPECT_EQ(set.palettes,
            (std::vector<std::uint32_t>{0x040005F3, 0x040005F4, 0x040005F5, 0x040005F2}));
  EXPECT_EQ(r.pos(), bytes.size());
}

TEST(PaletteSet, FailuresRewindToTheRecordStart) {
  // An all-ones count reads fine itself, so that failure is reported against palettes when the
  // list runs out.
  const std::pair<std::vector<std::uint8_t>, const char*> cases[] = {
      {hex("01 00 00"), "id"},
      {hex("01 00 00 0f  04 00 00"), "num_palettes"},
      {hex("01 00 00 0f  02 00 00 00  f3 05 00 04"), "palettes"},
      {hex("01 00 00 0f  ff ff ff ff"), "palettes"},
  };
  for (const auto& [bytes, field] : cases) {
    SCOPED_TRACE(field);
    Reader r(bytes);
    auto result = PaletteSet::read(r);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().root().to_string(), "failed to fill whole buffer");
    EXPECT_EQ(test::field_path(result.error()),
              std::vector<std::string>{std::string(field) + " in PaletteSet"});
    // After any failure the reader is back at 0 rather than left partway through the record.
    EXPECT_EQ(r.pos(), 0u);
  }
}

// Every palette built here shares id 0x04000001, so the splice tests compare colours alone and can
// check that the destination id is untouched.
Palette palette_of(std::vector<std::uint32_t> colors) { return {0x04000001, std::move(colors)}; }

TEST(Palette, SpliceCopiesARangeAtTheSamePositions) {
  Palette dest = palette_of({0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA, 0xAAAAAAAA});
  EXPECT_TRUE(splice(dest, palette_of({1, 2, 3, 4}), 0, 3));
  EXPECT_EQ(dest.colors, (std::vector<std::uint32_t>{1, 2, 3, 0xAAAAAAAA}));

  dest = palette_of(std::vector<std::uint32_t>(8, 0));
  // Offset 4 with count 2 copies source indices 4 and 5 into destination indices 4 and 5; the
  // destination's other six entries keep their zeros.
  EXPECT_TRUE(splice(dest, palette_of({0, 0, 0, 0, 0xFF000004, 0xFF000005}), 4, 2));
  EXPECT_EQ(dest.colors, (std::vector<std::uint32_t>{0, 0, 0, 0, 0xFF000004, 0xFF000005, 0, 0}));
  EXPECT_EQ(dest.id, 0x04000001u);
}

TEST(Palette, SpliceRefusesARangeThatDoesNotFitWhole) {
  struct Case {
    const char* name;
    std::size_t dest_size, source_size;
    std::uint64_t offset, count;
  };
  // The range must fit in both palettes: 2 + 3 = 5 exceeds a size of 4, and 2 + UINT64_MAX wraps
  // round to 1, which must still be refused.
  const Case cases[] = {
      {"past the destination", 4, 8, 2, 3},
      {"past the source", 8, 4, 2, 3},
      {"a sum that wraps", 8, 8, 2, UINT64_MAX},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Palette dest = palette_of(std::vector<std::uint32_t>(c.dest_size, 9));
    const Palette before = dest;
    EXPECT_FALSE(splice(dest, palette_of(std::vector<std::uint32_t>(c.source_size, 1)), c.offset, c.count));
    EXPECT_EQ(dest, before);
  }
  Palette dest = palette_of(std::vector<std::uint32_t>(8, 9));
  // splice_wire scales its offset by eight, so UINT64_MAX / 4 units lie far past the eight colours
  // and even a zero count is refused.
  EXPECT_FALSE(splice_wire(dest, dest, UINT64_MAX / 4, 0));
}

TEST(Palette, SpliceWireCountsInUnitsOfEight) {
  std::vector<std::uint32_t> ramp(2048);
  for (std::uint32_t i = 0; i < 2048; ++i) ramp[i] = i;
  Palette dest = palette_of(std::vector<std::uint32_t>(2048, 0));
  // Offset 8 and count 1, in units of eight, cover colours 64 to 71; every other entry must stay
  // zero.
  EXPECT_TRUE(splice_wire(dest, palette_of(ramp), 8, 1));
  for (std::uint32_t i = 0; i < 2048; ++i) {
    ASSERT_EQ(dest.colors[i], i >= 64 && i < 72 ? i : 0u) << i;
  }
}

}  // namespace
}  // namespace quarnell::dat

/*
 * Tests MediaDesc::read_le, which reads a type code, a repeated copy of it, then a payload chosen
 * by that type, and tests the MediaType code table. Each payload case is read once with one
 * trailing byte, to show exact consumption, and once one byte short, to show the io error. A
 * separate table covers the codes that are refused.
 */
#include "quarnell/dat/file_type/media_desc.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using M = MediaDesc;

TEST(MediaType, CodesConvertBothWaysAndNameTheType) {
  // Codes 0 to 12 each convert both ways, and 13 is refused.
  for (std::uint32_t code = 0; code <= 12; ++code) {
    SCOPED_TRACE(code);
    const auto type = media_type_from_code(code);
    ASSERT_TRUE(type);
    EXPECT_EQ(to_code(*type), code);
  }
  EXPECT_FALSE(media_type_from_code(13));
  EXPECT_EQ(type_name(MediaType::Undef), "Undef");
  EXPECT_EQ(type_name(MediaType::Stretch), "Stretch");
}

TEST(MediaDesc, DecodesEveryPayload) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stored;
    MediaDesc value;
  };
  // Every record starts with the same code twice. Movie reads a length-prefixed string and a flag
  // byte, with 2 read as true. Animation reads two words, then a count and that many further
  // words. Pause reads two little-endian floats, 0.5 and 1.0.
  const Case cases[] = {
      {"movie", Bytes().u32(1).u32(1).u8(3).ascii("abc").u8(2).take(), M{M::Movie{"abc", true}}},
      {"movie, flag clear", Bytes().u32(1).u32(1).u8(0).u8(0).take(), M{M::Movie{"", false}}},
      {"alpha", Bytes().u32(2).u32(2).u32(7).take(), M{M::Alpha{7}}},
      {"animation, no values", Bytes().u32(3).u32(3).u32(1).u32(2).u32(0).take(),
       M{M::Animation{1, 2, {}}}},
      {"animation", Bytes().u32(3).u32(3).u32(1).u32(2).u32(2).u32(8).u32(9).take(),
       M{M::Animation{1, 2, {8, 9}}}},
      {"cursor", Bytes().u32(4).u32(4).u32(1).u32(2).u32(3).take(), M{M::Cursor{1, 2, 3}}},
      {"image", hex("05 00 00 00  05 00 00 00  34 12 00 06  03 00 00 00"),
       M{M::Image{0x06001234, 3}}},
      {"jump", Bytes().u32(6).u32(6).u32(1).u32(2).take(), M{M::Jump{1, 2}}},
      {"message", Bytes().u32(7).u32(7).u32(1).u32(2).take(), M{M::Message{1, 2}}},
      {"pause", hex("08 00 00 00  08 00 00 00  00 00 00 3f  00 00 80 3f"), M{M::Pause{0.5f, 1.0f}}},
      {"sound", Bytes().u32(9).u32(9).u32(1).u32(2).take(), M{M::Sound{1, 2}}},
      {"state", Bytes().u32(10).u32(10).u32(1).u32(2).take(), M{M::State{1, 2}}},
      {"fade", Bytes().u32(11).u32(11).u32(1).u32(2).u32(3).take(), M{M::Fade{1, 2, 3}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stored = c.stored;
    stored.push_back(0xEE);  // the next description is left unread
    Reader r(stored);
    EXPECT_EQ(MediaDesc::read_le(r).value(), c.value);
    EXPECT_EQ(r.pos(), c.stored.size());

    // Cutting the last byte also covers payloads whose final field is a single byte, such as the
    // movie flag.
    Reader cut(std::span<const std::uint8_t>(c.stored).first(c.stored.size() - 1));
    auto short_read = MediaDesc::read_le(cut);
    ASSERT_FALSE(short_read);
    EXPECT_EQ(short_read.error().to_string(), "failed to fill whole buffer");
  }
}

TEST(MediaDesc, RefusesUnknownMismatchedAndUndocumentedTypes) {
  struct Case {
    const char* stored;
    std::string text;
  };
  // The offsets show where each check happens. An unknown code fails at 0x4, right after the first
  // word. The mismatch and the Undef and Stretch refusals fail at 0x8, after both words and before
  // any payload.
  const Case cases[] = {
      {"0d 00 00 00", "unknown MediaType 0x0000000D at 0x4"},
      {"08 00 00 00  05 00 00 00",
       "MediaDesc duplicate-type mismatch: _media_type=0x00000008 but Type=0x00000005 at 0x8"},
      {"00 00 00 00  00 00 00 00", "MediaDesc of type Undef has no documented wire layout at 0x8"},
      {"0c 00 00 00  0c 00 00 00",
       "MediaDesc of type Stretch has no documented wire layout at 0x8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    const auto stored = hex(c.stored);
    Reader r(stored);
    auto result = MediaDesc::read_le(r);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
    EXPECT_EQ(result.error().to_string(), c.text);
  }
}

}  // namespace
}  // namespace quarnell::dat

/*
 * Tests read_pstring_byte_compressed, which reads a compressed count as the length and then
 * exactly that many bytes. It decodes the bytes to UTF-8: UTF-16LE or UTF-16BE after the matching
 * two-byte mark, UTF-8 after a complete three-byte mark, and Windows-1252 otherwise. Short input
 * fails with an I/O error.
 */
#include "quarnell/dat/client_text.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/interface_fixtures.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;

TEST(ClientText, DecodesByTheByteOrderMarkRuleAndTakesExactlyItsBytes) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stored;
    std::string text;
  };
  // Worked lengths: a first byte below 0x80 is the length itself. "80 05" and "85 00" are two-byte
  // forms giving 5 and 0x500. "c0 00 05 00" is the four-byte form giving 5.
  const Case cases[] = {
      {"empty", hex("00"), ""},
      {"ascii", Bytes().u8(10).ascii("DefaultMap").take(), "DefaultMap"},
      {"ascii short", Bytes().u8(7).ascii("Invalid").take(), "Invalid"},
      {"one byte 1252", hex("01 e9"), "\xC3\xA9"},
      {"euro sign", hex("01 80"), "\xE2\x82\xAC"},
      {"bare UTF-16LE mark", hex("02 ff fe"), ""},
      {"bare UTF-16BE mark", hex("02 fe ff"), ""},
      {"bare UTF-8 mark", hex("03 ef bb bf"), ""},
      {"UTF-8 mark cut short is 1252", hex("02 ef bb"), "\xC3\xAF\xC2\xBB"},
      {"UTF-16LE", hex("04 ff fe 41 00"), "A"},
      {"UTF-16BE", hex("04 fe ff 00 41"), "A"},
      {"odd UTF-16 byte", hex("03 ff fe 41"), "\xEF\xBF\xBD"},
      {"second mark kept", hex("06 ef bb bf ef bb bf"), "\xEF\xBB\xBF"},
      {"zero bytes kept", hex("03 41 00 00"), std::string("A\0\0", 3)},
      {"two-byte length", Bytes().hex("80 05").ascii("Hello").take(), "Hello"},
      {"four-byte length", Bytes().hex("c0 00 05 00").ascii("Hello").take(), "Hello"},
      {"two-byte length 0x500", Bytes().hex("85 00").fill(0x500, 'a').take(),
       std::string(0x500, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto stored = c.stored;
    // A sentinel byte after each stored string shows that decoding never reads past the announced
    // length.
    stored.push_back(0x99);  // a following field stays unread
    Reader r(stored);
    EXPECT_EQ(read_pstring_byte_compressed(r).value(), c.text);
    // The position must land exactly on the sentinel, whatever the decoded text's length is.
    EXPECT_EQ(r.pos(), c.stored.size());
  }
}

// A length of 124 is below 0x80, so it is stored in a single byte.
TEST(ClientText, LongRecordText) {
  const auto stored = Bytes().u8(124).ascii(test::kGivenNamesText).take();
  Reader r(stored);
  EXPECT_EQ(read_pstring_byte_compressed(r).value(), test::kGivenNamesText);
}

TEST(ClientText, ShortLengthOrTextFails) {
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"empty input", {}},
      {"two-byte length cut", hex("80")},
      {"four-byte length cut", hex("c0 00 05")},
      {"text one byte short", Bytes().u8(10).ascii("DefaultMa").take()},
      {"largest length", hex("ff ff ff ff 41")},
  };
  // Each of these inputs is shorter than its length form or its announced text, and each fails the
  // same way. For example, "ff ff ff ff" announces the largest length but only one byte follows.
  for (const auto& [name, stored] : cases) {
    SCOPED_TRACE(name);
    Reader r(stored);
    auto result = read_pstring_byte_compressed(r);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), RecordError::Kind::Io);
    EXPECT_EQ(result.error().to_string(), "failed to fill whole buffer");
  }
}

}  // namespace
}  // namespace quarnell::dat

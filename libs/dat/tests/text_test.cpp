#include "quarnell/dat/text.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::hex;

TEST(TextDecoding, ByteOrderMarkRule) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"", ""},
      {"ef", "\xC3\xAF"},                          // one byte: Windows-1252
      {"ff", "\xC3\xBF"},
      {"ef bb", "\xC3\xAF\xC2\xBB"},               // a mark cut short is text
      {"ef bb bf 41", "A"},
      {"ef bb bf ef bb bf", "\xEF\xBB\xBF"},       // only the one leading mark is dropped
      {"ff fe 41 00 e9 00", "A\xC3\xA9"},
      {"fe ff 00 41 20 ac", "A\xE2\x82\xAC"},
      {"ff fe 41", "\xEF\xBF\xBD"},                // odd trailing byte
      {"ff fe 3d d8 00 de", "\xF0\x9F\x98\x80"},    // surrogate pair
      {"ff fe 3d d8 41 00", "\xEF\xBF\xBD" "A"},   // lead surrogate, then a plain unit
      {"ff fe 00 de", "\xEF\xBF\xBD"},             // lone trail surrogate
      {"ff fe 3d d8", "\xEF\xBF\xBD"},             // lead surrogate at the end
      {"48 69", "Hi"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(decode_text(hex(c.bytes)), c.text);
  }
}

TEST(TextDecoding, Windows1252AsWhatwgDefinesIt) {
  const std::pair<std::uint8_t, char32_t> cases[] = {
      {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
      {0x9D, 0x009D}, {0x9F, 0x0178}, {0x92, 0x2019}, {0xA0, 0x00A0}, {0xFF, 0x00FF},
  };
  for (const auto& [byte, code_point] : cases) {
    SCOPED_TRACE(int{byte});
    std::string expected;
    append_utf8(expected, code_point);
    const std::uint8_t b[] = {byte};
    EXPECT_EQ(decode_windows_1252(b), expected);
    EXPECT_EQ(encode_windows_1252(expected), std::vector<std::uint8_t>{byte});
  }
}

TEST(TextDecoding, MalformedUtf8BecomesReplacementPerMaximalSubpart) {
  struct Case {
    const char* bytes;
    const char* text;
  };
  const Case cases[] = {
      {"c3 a9", "\xC3\xA9"},
      {"80", "\xEF\xBF\xBD"},
      {"c3 41", "\xEF\xBF\xBD" "A"},                // the 41 starts over
      {"e2 82", "\xEF\xBF\xBD"},                    // truncated at the end: one replacement
      {"e0 80 80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong: each byte
      {"ed a0 80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
      {"f4 90 80 80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"f0 9f 98 80", "\xF0\x9F\x98\x80"},
      {"c0 af", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(decode_utf8(hex(c.bytes)), c.text);
  }
}

TEST(TextEncoding, UnencodableCharactersBecomeNumericReferences) {
  EXPECT_EQ(encode_windows_1252("A\xE2\x82\xAC\xC3\xA9"), hex("41 80 e9"));
  const std::string snowman_then_a = "\xE2\x98\x83" "a";
  const std::string expected = "&#9731;a";
  EXPECT_EQ(encode_windows_1252(snowman_then_a), std::vector<std::uint8_t>(expected.begin(), expected.end()));
  // U+0080 has no Windows-1252 byte: 0x80 is the euro sign.
  const std::string c1 = "\xC2\x80";
  const std::string reference = "&#128;";
  EXPECT_EQ(encode_windows_1252(c1), std::vector<std::uint8_t>(reference.begin(), reference.end()));
}

TEST(TextDecoding, Utf16CodeUnits) {
  const std::uint16_t units[] = {0x0048, 0xD83D, 0xDE00, 0xDC00, 0x0069};
  EXPECT_EQ(decode_utf16_units(units), "H\xF0\x9F\x98\x80\xEF\xBF\xBDi");
}

}  // namespace
}  // namespace quarnell::dat

#include "quarnell/dat/spell_text.hpp"

#include <gtest/gtest.h>

#include "quarnell/dat/codec.hpp"
#include "support/bytes.hpp"
#include "support/scrambled_text.hpp"

namespace quarnell::dat {
namespace {

TEST(ObfuscatedString, DecodesUnscrambledBytesAndStopsRightAfterThem) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> text;  // unscrambled bytes
    std::string expected;
  };
  const Case cases[] = {
      {"empty", {}, ""},
      {"five bytes, no padding", {'H', 'e', 'l', 'l', 'o'}, "Hello"},
      {"one byte is always Windows-1252", {0xFF}, "\u00FF"},
      {"trailing zeros stay", {'a', 0, 0}, std::string("a\0\0", 3)},
      {"Windows-1252 high bytes", {0x80, 0xE9}, "\u20AC\u00E9"},
      {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 0xC3, 0xA9}, "\u00E9"},
      {"UTF-16LE mark", {0xFF, 0xFE, 0xA9, 0x03}, "\u03A9"},
      {"UTF-16BE mark", {0xFE, 0xFF, 0x03, 0xA9}, "\u03A9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = test::scrambled_bytes(c.text);
    // The extra byte after the string lets the position check show that the reader stops at the
    // string's end and consumes nothing after it.
    bytes.push_back(0xAA);  // the next field
    Reader r(bytes);
    auto text = read_obfuscated_string(r);
    ASSERT_TRUE(text) << text.error().to_string();
    EXPECT_EQ(*text, c.expected);
    // Two count bytes plus the text: for "Hello" the reader ends at 7, just before the added byte.
    EXPECT_EQ(r.pos(), 2 + c.text.size());
  }
}

TEST(ObfuscatedString, StoredBytesHaveTheirHalvesExchanged) {
  // Count 2, then 0x14 and 0x24; exchanging the halves of 0x14 gives 0x41, 'A'.
  const auto bytes = test::hex("02 00  14 24");  // "AB"
  Reader r(bytes);
  EXPECT_EQ(read_obfuscated_string(r).value(), "AB");
}

TEST(ObfuscatedString, CountOfFFFFIsAPlainLengthWithoutEscape) {
  // A count of 0xFFFF followed by 65,535 bytes of 0x16, each of which becomes 0x61, 'a', so the
  // reader must end at 2 + 65,535.
  auto bytes = test::Bytes().u16(0xFFFF).fill(0xFFFF, 0x16).take();  // 65,535 scrambled 'a'
  Reader r(bytes);
  auto text = read_obfuscated_string(r);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, std::string(0xFFFF, 'a'));
  EXPECT_EQ(r.pos(), bytes.size());

  // Dropping the last byte leaves one byte too few, so the same count must now fail.
  bytes.pop_back();
  Reader short_reader(bytes);
  EXPECT_FALSE(read_obfuscated_string(short_reader));
}

TEST(ObfuscatedString, EndOfDataFailsAndLeavesThePosition) {
  // One byte cannot hold the count, and a count of 5 followed by only four bytes runs out inside
  // the text.
  for (const auto& bytes : {test::hex("05"), test::hex("05 00  16 16 16 16")}) {
    SCOPED_TRACE(bytes.size());
    Reader r(bytes);
    auto text = read_obfuscated_string(r);
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().kind(), RecordError::Kind::Io);
    EXPECT_EQ(text.error().to_string(), "failed to fill whole buffer");
  }
}

TEST(SpellbaseStringHash, KnownValuesDifferFromTheGeneralHash) {
  struct Case {
    std::string text;
    std::uint32_t hash;
  };
  const Case cases[] = {
      {"", 0},
      {"A", 65},
      {"\u00E9", 0x0FFFFF19},  // byte 0xE9 counts as -23 and the top nibble folds back
      {"WalkForward", 0x0D345A74},
      {"Sample Ward II", 0x05CF4619},
      {"\u03A9", 0x0286C6AB},  // outside Windows-1252: hashed as "&#937;"
      {"&#937;", 0x0286C6AB},
      {"Test Spell I", 0x0FC88819},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(spellbase_string_hash(c.text), c.hash);
  }
  // The general hash gives other values for the same texts, so the two functions cannot stand in
  // for each other.
  EXPECT_EQ(string_hash("WalkForward"), 8734526u);
  EXPECT_EQ(string_hash("Sample Ward II"), 0x0433C27Eu);
}

constexpr std::string_view kName = "Test Spell I";
constexpr std::string_view kDescription = "Raises a sample attribute by 10 points.";
// 0x0FC88819 + 0x01154C5E = 0x10DDD477; the cases below add to it and subtract from it with
// unsigned wraparound.
constexpr std::uint32_t kKey = 0x0FC88819 + 0x01154C5E;  // the hashes of kName and kDescription

TEST(DecryptSpellComponents, UnscramblesAgainstTheNameAndDescriptionKey) {
  const std::array<std::uint32_t, 8> words = {0x10DDD478, 0x10DDD47E, 0x10DDD498, 0x10DDD4A3,
                                              0x10DDD4A8, 0,          0,          0};
  // Each word minus the key is a component: 0x10DDD478 - 0x10DDD477 = 1 and 0x10DDD498 -
  // 0x10DDD477 = 33, while the three zero words add nothing.
  EXPECT_EQ(decrypt_spell_components(kName, kDescription, words),
            (std::vector<std::uint32_t>{1, 7, 33, 44, 49}));
  // Another text gives another key.
  EXPECT_NE(decrypt_spell_components("Test Spell II", kDescription, words),
            (std::vector<std::uint32_t>{1, 7, 33, 44, 49}));
}

TEST(DecryptSpellComponents, MapsEachUnscrambledValue) {
  struct Case {
    std::string name;
    std::uint32_t word;
    std::vector<std::uint32_t> expected;
  };
  // After subtracting the key only the low byte is kept, and a low byte of 0 is dropped: kKey +
  // 261 leaves 0x105, low byte 5, and kKey - 1 wraps to 0xFFFFFFFF, low byte 255.
  const Case cases[] = {
      {"zero word skipped before subtracting", 0, {}},
      {"word equal to the key gives 0, dropped", kKey, {}},
      {"198 passes", kKey + 198, {198}},
      {"199 passes", kKey + 199, {199}},
      {"261 keeps its low byte", kKey + 261, {5}},
      {"256 has a zero low byte, dropped", kKey + 256, {}},
      {"all ones", kKey - 1, {255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::array<std::uint32_t, 8> words = {c.word, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(decrypt_spell_components(kName, kDescription, words), c.expected);
  }
}

}  // namespace
}  // namespace quarnell::dat

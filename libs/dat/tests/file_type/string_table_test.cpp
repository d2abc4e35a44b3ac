// String tables and language strings.
#include <gtest/gtest.h>

#include "quarnell/dat/file_type/language_string.hpp"
#include "quarnell/dat/file_type/string_table.hpp"
#include "support/bytes.hpp"
#include "support/interface_fixtures.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;

// A text as a compressed unit count and its UTF-16LE units (ASCII only).
Bytes& utf16_text(Bytes& b, std::string_view ascii) {
  // One byte holds the count for the short texts these tests build.
  b.u8(static_cast<std::uint8_t>(ascii.size()));
  // Each ASCII character becomes one little-endian 16-bit unit. Casting through uint8_t keeps a
  // char with its high bit set from sign-extending into the high byte.
  for (char c : ascii) b.u16(static_cast<std::uint8_t>(c));
  return b;
}

std::vector<std::uint8_t> key_names_table() {
  Bytes b;
  b.hex("0a 00 00 23  01 00 00 00  00  02");  // id, language, ignored byte, two entries
  b.hex("d5 52 41 01").u32(0).u32(1);        // key, unknown_int, one text
  utf16_text(b, "Left Alt").u32(0).u8(0);    // no variables, flag
  b.hex("3c 83 cd 04").u32(0).u32(1);
  utf16_text(b, "Left Ctrl").u32(0).u8(0);
  return b.take();
}

TEST(StringTable, DecodesKeyNames) {
  const auto stored = key_names_table();
  // The total is 10 header bytes plus 34 for "Left Alt" and 36 for "Left Ctrl". "Left Alt" takes
  // 12 for key, unknown_int and text count, 1 + 8*2 for the text, 4 for the variable count and 1
  // for the flag; "Left Ctrl" has one more unit.
  ASSERT_EQ(stored.size(), 80u);
  Reader r(stored);
  const StringTable table = StringTable::read(r, Endian::Little).value();
  EXPECT_EQ(table.id, 0x2300000Au);
  EXPECT_EQ(table.language, 1u);
  ASSERT_EQ(table.entries.size(), 2u);
  // Keys are read little-endian, so the bytes d5 52 41 01 give 0x014152D5.
  EXPECT_EQ(table.entries.at(0x014152D5), (StringTableString{0, {"Left Alt"}, {}, false}));
  EXPECT_EQ(table.entries.at(0x04CD833C), (StringTableString{0, {"Left Ctrl"}, {}, false}));
  EXPECT_EQ(r.pos(), 80u);
}

TEST(StringTable, EntryTextsVariablesAndFlag) {
  Bytes b;
  b.u32(0x23000001).u32(2).u8(0xAB).u8(2);          // any ignored byte, two entries
  b.u32(1).u32(7).u32(4);                           // key 1, unknown_int 7, four texts:
  b.u8(0);                                          //   empty
  // The lone unit 0xD83D has no low surrogate after it and decodes to U+FFFD, whose UTF-8 form is
  // EF BF BD.
  b.hex("01  3d d8");                               //   an unpaired high surrogate
  // Units are read little-endian, so ff fe is 0xFEFF; it is kept and written as the three UTF-8
  // bytes EF BB BF rather than dropped.
  b.hex("02  ff fe 41 00");                         //   a byte-order mark stays a character
  b.hex("03  41 00 00 00 42 00");                   //   a zero unit stays
  // Variables are kept as read, 0xFFFFFFFF included, and a flag byte of 2 still reads as true.
  b.u32(2).u32(10).u32(0xFFFFFFFF).u8(2);           // two variables, flag set
  b.u32(2).u32(8).u32(0).u32(0).u8(0);              // key 2: nothing
  const auto stored = b.take();
  const auto table = StringTable::unpack(stored).value();
  const auto& entry = table.entries.at(1);
  EXPECT_EQ(entry.unknown_int, 7u);
  EXPECT_EQ(entry.strings, (std::vector<std::string>{"", "\xEF\xBF\xBD", "\xEF\xBB\xBF" "A",
                                                     std::string("A\0B", 3)}));
  EXPECT_EQ(entry.variables, (std::vector<std::uint32_t>{10, 0xFFFFFFFF}));
  EXPECT_TRUE(entry.is_var_name_table_worth_packing);
  EXPECT_EQ(table.entries.at(2), (StringTableString{8, {}, {}, false}));

  // The same key twice: the later entry replaces the earlier whole.
  auto repeated = stored;
  // Key 2's entry is the last 17 bytes (key, unknown_int, text count, variable count, flag).
  // Setting its low key byte to 1 makes it key 1, so it overwrites the first entry and only one
  // entry is left.
  repeated[stored.size() - 17] = 1;
  const auto replaced = StringTable::unpack(repeated).value();
  ASSERT_EQ(replaced.entries.size(), 1u);
  EXPECT_EQ(replaced.entries.at(1), (StringTableString{8, {}, {}, false}));
}

TEST(StringTable, Errors) {
  const auto table = key_names_table();
  struct Case {
    const char* name;
    std::size_t length;
  };
  // Each length cuts key_names_table at a known field. At 8 the cut falls before the ignored byte,
  // at 9 before the entry count, and at 30 inside the first text's units, which run from 23 to 38.
  // At 40 it falls inside the variable count at 39, and at 79 just before the last flag.
  const Case cases[] = {
      {"in the ignored byte", 8},
      {"in the entry count", 9},
      {"in a text's code units", 30},
      {"in the variable count", 40},
      {"in the flag", 79},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(std::span<const std::uint8_t>(table).first(c.length));
    auto result = StringTable::read(r, Endian::Little);
    ASSERT_FALSE(result);
    // Running out of bytes is reported as an Io error wherever the cut falls.
    EXPECT_EQ(result.error().kind(), RecordError::Kind::Io);
    EXPECT_EQ(result.error().to_string(), "failed to fill whole buffer");
  }
  Reader r(table);
  // Big-endian is refused at the start of the record, so the error points at offset 0.
  auto big = StringTable::read(r, Endian::Big);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind(), RecordError::Kind::Assertion);
  EXPECT_EQ(big.error().to_string(), "StringTable is little-endian only at 0x0");
}

TEST(StringTable, HugeCountsReserveOnlyWhatTheRecordHolds) {
  // Entry and unit counts near their limits, text and variable counts at 2^32 - 1, over a few
  // bytes.
  const std::vector<std::uint8_t> cases[] = {
      hex("01 00 00 23  00 00 00 00  00  ff ff ff ff"),
      hex("01 00 00 23  00 00 00 00  00  01  01 00 00 00  00 00 00 00  ff ff ff ff  00"),
      hex("01 00 00 23  00 00 00 00  00  01  01 00 00 00  00 00 00 00  01 00 00 00  ff ff ff ff"),
      hex("01 00 00 23  00 00 00 00  00  01  01 00 00 00  00 00 00 00  00 00 00 00  ff ff ff ff"),
  };
  // Each record declares, in turn, an entry count, a text count, a unit count or a variable count
  // far larger than its remaining bytes. Each must end with the same Io failure instead of
  // reserving room for that many items.
  for (const auto& stored : cases) {
    auto result = StringTable::unpack(stored);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "failed to fill whole buffer");
  }
}

TEST(LanguageString, DecodesItsText) {
  // Id 0x31000010 comes from 10 00 00 31. It is followed by the length byte 0x7c = 124 and the 124
  // ASCII bytes, making 129 in all.
  const auto stored = Bytes().hex("10 00 00 31  7c").ascii(test::kGivenNamesText).take();
  ASSERT_EQ(stored.size(), 129u);
  Reader r(stored);
  const LanguageString s = LanguageString::read(r, Endian::Little).value();
  EXPECT_EQ(s.id, 0x31000010u);
  EXPECT_EQ(s.value, test::kGivenNamesText);
  EXPECT_EQ(r.pos(), 129u);

  Reader big_reader(stored);
  auto big = LanguageString::read(big_reader, Endian::Big);
  ASSERT_FALSE(big);
  EXPECT_EQ(big.error().kind(), RecordError::Kind::Assertion);
  EXPECT_EQ(big.error().to_string(), "LanguageString is little-endian only at 0x0");

  // Dropping the last of the 129 bytes leaves the text one byte short, which fails as a whole
  // rather than yielding a shorter string.
  auto cut = LanguageString::unpack(std::span<const std::uint8_t>(stored).first(128));
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().to_string(), "failed to fill whole buffer");
}

}  // namespace
}  // namespace quarnell::dat

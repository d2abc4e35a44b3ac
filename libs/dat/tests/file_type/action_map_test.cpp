/*
 * Tests how ActionMap::read_le decodes a little-endian action map. The map is an id, a two-byte
 * header whose second byte counts the input maps, then each input map as a key, its own header and
 * 29-byte entries, then a string table id, a header and the conflicting maps with their signed
 * value counts. A repeated input-map key or entry key keeps only the later one. Truncation or a
 * negative count comes back as a RecordError whose kind and text are checked.
 */
#include "quarnell/dat/file_type/action_map.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;

TEST(ActionMap, DecodesTheEmptyMap) {
  for (const char* headers : {"00 00", "7f 00"}) {  // the first header byte is never checked
    SCOPED_TRACE(headers);
    const auto stored =
        Bytes().hex("00 00 00 26").hex(headers).hex("05 00 00 23").hex(headers).take();
    // Four id bytes, two header bytes, four string table id bytes and two more header bytes make
    // 12, with both counts zero.
    ASSERT_EQ(stored.size(), 12u);
    Reader r(stored);
    const ActionMap map = ActionMap::read_le(r).value();
    EXPECT_EQ(map.id, 0x26000000u);
    EXPECT_TRUE(map.input_maps.empty());
    EXPECT_EQ(map.string_table_id, 0x23000005u);
    EXPECT_TRUE(map.conflicting_maps.empty());
    EXPECT_EQ(r.pos(), 12u);
  }
}

// Writes one 29-byte entry: the key, the byte `first`, then six words first*10+1 to first*10+6.
// For first 2 this gives {2, 21, 22, 23, 24, 25, 26}.
Bytes& action_entry(Bytes& b, std::uint32_t key, std::uint8_t first) {
  b.u32(key).u8(first);
  for (std::uint32_t i = 1; i <= 6; ++i) b.u32(first * 10u + i);
  return b;
}

TEST(ActionMap, LaterKeysReplaceEarlierEntriesWhole) {
  Bytes b;
  b.u32(0x26000000).hex("00 03");
  b.u32(1).hex("00 02");  // input map 1: entry 5 twice, the later one stays
  action_entry(b, 5, 1);
  action_entry(b, 5, 2);
  b.u32(2).hex("00 01");  // input map 2 with entry 8, replaced whole below
  action_entry(b, 8, 3);
  b.u32(2).hex("00 01");
  action_entry(b, 9, 4);
  b.u32(0x23000005).hex("00 02");
  // Each conflicting map is a key, a word, a signed count and then that many words. Map 50 below
  // stores count 2 and so carries 52 and 53.
  b.u32(40).u32(41).i32(0);        // conflicting map 40: no values, 12 bytes
  b.u32(50).u32(51).i32(2).u32(52).u32(53);
  const auto stored = b.take();
  Reader r(stored);
  const ActionMap map = ActionMap::read_le(r).value();
  ASSERT_EQ(map.input_maps.size(), 2u);
  EXPECT_EQ(map.input_maps.at(1), (ActionMap::InputMap{{5, {2, 21, 22, 23, 24, 25, 26}}}));
  EXPECT_EQ(map.input_maps.at(2), (ActionMap::InputMap{{9, {4, 41, 42, 43, 44, 45, 46}}}));
  EXPECT_EQ(map.conflicting_maps.at(40), (ConflictingMapEntry{41, {}}));
  EXPECT_EQ(map.conflicting_maps.at(50), (ConflictingMapEntry{51, {52, 53}}));
  EXPECT_EQ(r.pos(), stored.size());
}

TEST(ActionMap, Errors) {
  Bytes with_entry;
  with_entry.u32(0x26000000).hex("00 01").u32(1).hex("00 01");
  action_entry(with_entry, 5, 1);
  auto inner_cut = with_entry.take();
  // 4+2+4+2+4+1+10 = 27 bytes: the entry's key and first byte, two whole words and two bytes of
  // the third.
  inner_cut.resize(4 + 2 + 4 + 2 + 4 + 1 + 10);  // inside the third word of the entry
  struct Case {
    const char* name;
    std::vector<std::uint8_t> stored;
    RecordError::Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {"cut inside an inner entry", inner_cut, RecordError::Kind::Io,
       "failed to fill whole buffer"},
      {"cut inside a header", hex("00 00 00 26 00"), RecordError::Kind::Io,
       "failed to fill whole buffer"},
      {"cut in conflicting values",
       Bytes().u32(1).hex("00 00").u32(2).hex("00 01").u32(3).u32(4).i32(2).u32(5).take(),
       RecordError::Kind::Io, "failed to fill whole buffer"},
      {"negative value count",
       Bytes().u32(1).hex("00 00").u32(2).hex("00 01").u32(3).u32(4).i32(-1).take(),
       RecordError::Kind::Assertion, "count -1 out of range of usize at 0x18"},
  };
  // In the negative-count case 0x18 = 24 is just past the count, which starts at 20 (4+2+4+2+4+4
  // bytes before it).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(c.stored);
    auto result = ActionMap::read_le(r);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), c.kind);
    EXPECT_EQ(result.error().to_string(), c.text);
  }
}

}  // namespace
}  // namespace quarnell::dat

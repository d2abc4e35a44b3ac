/*
 * Tests for unpacking terrain descriptions and terrain types from a Reader. The cases cover an
 * all-zero description, one type record with its padded name and counted values, and a full
 * description built by full_terrain and read back field by field in wire order. They also check
 * that every truncation fails and that huge counts fail at their first missing element. Each case
 * also checks the reader position, which shows exactly how many bytes a record consumes.
 */
#include "quarnell/dat/file_type/terrain_desc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "file_type/region_test_support.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::aligned_string;
using test::Bytes;
using test::expect_unexpected_end;

TEST(TerrainDesc, SevenZeroWordsAreAnEmptyDescription) {
  // The 28 zero bytes are seven zero words: the type count, the two unknown ints, three pair-list
  // counts and the record count. The trailing 0xee byte must stay unread, so the position stops at
  // 28.
  const auto bytes = Bytes().zeros(28).hex("ee").take();
  Reader r(bytes);
  EXPECT_EQ(TerrainDesc::unpack(r).value(), TerrainDesc{});
  EXPECT_EQ(r.pos(), 28u);
}

TEST(TerrainType, OccupiesPaddedNameWordAndCountedValues) {
  // No values gives 16 bytes: 8 for the name (2-byte length, 5 letters, 1 pad byte), 4 for the
  // word and 4 for the count. Two values add 8 bytes, for 24.
  const std::pair<std::vector<std::uint32_t>, std::uint64_t> cases[] = {{{}, 16}, {{7, 9}, 24}};
  for (const auto& [values, size] : cases) {
    SCOPED_TRACE(size);
    Bytes b;
    // The single zero byte pads the 7 bytes of length and name up to 8.
    b.u16(5).ascii("Grass").zeros(1).u32(0xABCD).u32(static_cast<std::uint32_t>(values.size()));
    for (auto v : values) b.u32(v);
    // The four 0xee bytes after the record must not be consumed, which the position check below
    // confirms.
    const auto bytes = b.hex("ee ee ee ee").take();
    Reader r(bytes);
    EXPECT_EQ(TerrainType::unpack(r).value(), (TerrainType{"Grass", 0xABCD, values}));
    EXPECT_EQ(r.pos(), size);
  }
}

// Two terrain types, both words, three pair lists of different lengths and three records, each
// value distinct so that a field read out of order shows.
std::vector<std::uint8_t> full_terrain() {
  Bytes b;
  b.u32(2);
  aligned_string(b, "Grassland").u32(1).u32(2).u32(10).u32(11);
  aligned_string(b, "Sand").u32(2).u32(0);
  b.u32(0x51).u32(0x52);                             // unknown_int_1, unknown_int_2
  b.u32(1).u32(0x61).u32(0x62);                      // pair_list_1
  b.u32(0);                                          // pair_list_2
  b.u32(2).u32(0x63).u32(0x64).u32(0x65).u32(0x66);  // pair_list_3
  b.u32(3);                                          // terrain_records
  // Record n (counting from 1) has lead word 0x1000*n followed by ten words lead+1 through
  // lead+10. Record 2 is therefore 0x3000 and 0x3001..0x300A, as checked below.
  for (std::uint32_t record = 0; record < 3; ++record) {
    b.u32(0x1000 * (record + 1));  // lead_word
    for (std::uint32_t w = 0; w < 10; ++w) b.u32(0x1000 * (record + 1) + w + 1);
  }
  return b.take();
}

TEST(TerrainDesc, ReadsEveryListInWireOrder) {
  const auto bytes = full_terrain();
  Reader r(bytes);
  const TerrainDesc terrain = TerrainDesc::unpack(r).value();
  EXPECT_EQ(terrain.terrain_types,
            (std::vector<TerrainType>{{"Grassland", 1, {10, 11}}, {"Sand", 2, {}}}));
  EXPECT_EQ(terrain.unknown_int_1, 0x51u);
  EXPECT_EQ(terrain.unknown_int_2, 0x52u);
  EXPECT_EQ(terrain.pair_list_1, (std::vector<TerrainPair>{{0x61, 0x62}}));
  EXPECT_TRUE(terrain.pair_list_2.empty());
  EXPECT_EQ(terrain.pair_list_3, (std::vector<TerrainPair>{{0x63, 0x64}, {0x65, 0x66}}));
  ASSERT_EQ(terrain.terrain_records.size(), 3u);
  EXPECT_EQ(terrain.terrain_records[2], (TerrainRecord{0x3000,
                                                       {0x3001, 0x3002, 0x3003, 0x3004, 0x3005,
                                                        0x3006, 0x3007, 0x3008, 0x3009, 0x300A}}));
  EXPECT_EQ(r.pos(), bytes.size());
}

TEST(TerrainDesc, EveryCutShortDescriptionFails) {
  const auto bytes = full_terrain();
  test::expect_every_cut_fails<TerrainDesc>(bytes);
}

// Each count is far larger than the bytes that follow. "values" is one type with an empty padded
// name, word 0 and a huge value count followed by one value. "pairs" gives half a pair after a
// count of 0x20000000. "records" skips five zero words and gives 40 bytes where one record needs
// 44.
TEST(TerrainDesc, ImplausibleCountsFailOnTheirFirstMissingElement) {
  const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
      {"terrain types", Bytes().u32(0xFFFFFFFF).u16(1).take()},
      {"values", Bytes().u32(1).u16(0).zeros(2).u32(0).u32(0xFFFFFFFF).u32(1).take()},
      {"pairs", Bytes().u32(0).u32(0).u32(0).u32(0x20000000).u32(1).take()},
      {"records", Bytes().u32(0).zeros(20).u32(0xFFFFFFFF).zeros(40).take()},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    Reader r(bytes);
    // Every case must report an unexpected end, not some other error.
    expect_unexpected_end(TerrainDesc::unpack(r));
  }
}

}  // namespace
}  // namespace quarnell::dat

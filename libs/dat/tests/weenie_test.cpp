/*
 * Tests Weenie::unpack on records built byte by byte. Each record is a twelve-byte header followed
 * by seven tables in a fixed order: ints, int64s, bools, floats, strings, data ids and instance
 * ids. Each table is a u16 count of keyed entries. The cases cover a string long enough to need a
 * wider length field and the padding after it, how entries land in the property store, and that
 * every truncation reports the same binary read error.
 */
#include "quarnell/dat/weenie.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using common::PropertyString;

// The header holds two recorded values and a zero; the tests expect the first two in unknown_1 and
// unknown_2.
test::Bytes header() { return std::move(test::Bytes().u32(0xAABBCCDD).u32(1).u32(0)); }

TEST(Weenie, LongNameIsFollowedByTablesReadFromTheRightPlace) {
  // A u16 length of 0xFFFF is followed by a u32 holding the real length, here 65536. After the
  // characters, the padding to four bytes must be skipped, or the data id count would be read from
  // the wrong place.
  const auto bytes = header()
                         .u16(0)
                         .u16(0)
                         .u16(0)
                         .u16(0)  // ints, int64s, bools, floats
                         .u16(1)
                         .u32(1)  // one string: the name
                         .u16(0xFFFF)
                         .u32(65536)
                         .fill(65536, 'X')
                         .align(4)
                         .u16(1)
                         .u32(2)
                         .u32(0x06000001)  // one data id
                         .u16(1)
                         .u32(8000)
                         .u32(0x50000001)  // one instance id
                         .take();
  auto weenie = Weenie::unpack(bytes);
  ASSERT_TRUE(weenie) << weenie.error().to_string();
  EXPECT_EQ(weenie->unknown_1, 0xAABBCCDDu);
  EXPECT_EQ(weenie->unknown_2, 1u);
  EXPECT_EQ(weenie->properties.strings.at(*PropertyString::from_repr(1)), std::string(65536, 'X'));
  EXPECT_EQ(weenie->properties.data_ids.size(), 1u);
  EXPECT_EQ(weenie->properties.instance_ids.size(), 1u);
}

TEST(Weenie, EveryTableFeedsTheStoreAndUnknownKeysAreSkipped) {
  // A later entry overwrites an earlier one with the same key, so 25 ends at 7. Keys the store
  // does not keep (391, bool 131, data id 62) are dropped, and a nonzero bool byte counts as true.
  // An empty string for key 1 removes the "Bob" set just before it.
  const auto bytes = header()
                         .u16(3)
                         .u32(391)
                         .i32(5)
                         .u32(25)
                         .i32(-3)
                         .u32(25)
                         .i32(7)  // 391 unknown; 25 twice
                         .u16(1)
                         .u32(4)
                         .u64(0x1122334455667788)
                         .u16(2)
                         .u32(1)
                         .u8(2)
                         .u32(131)
                         .u8(1)  // byte 2 is true
                         .u16(1)
                         .u32(5)
                         .f64(0.5)
                         .u16(2)
                         .u32(1)
                         .u16(3)
                         .ascii("Bob")
                         .align(4)
                         .u32(1)
                         .u16(0)
                         .align(4)  // name, then removed
                         .u16(1)
                         .u32(62)
                         .u32(9)  // unknown data id
                         .u16(0)
                         .hex("DE AD")  // not inspected
                         .take();
  auto weenie = Weenie::unpack(bytes);
  ASSERT_TRUE(weenie) << weenie.error().to_string();
  const common::WorldObjectProperties& p = weenie->properties;
  EXPECT_EQ(p.ints, (std::map<std::uint32_t, std::int32_t>{{25, 7}}));
  EXPECT_EQ(p.int64s.at(4), 0x1122334455667788);
  EXPECT_EQ(p.bools, (std::map<std::uint32_t, bool>{{1, true}}));
  EXPECT_EQ(p.floats.size(), 1u);
  EXPECT_TRUE(p.strings.empty());
  EXPECT_TRUE(p.data_ids.empty());
}

TEST(Weenie, ShortRecordsFailWithTheUnexpectedEnd) {
  const auto full = header().u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).take();
  // Twelve header bytes plus seven u16 counts make 26; with every count zero, the store stays
  // empty.
  ASSERT_EQ(full.size(), 26u);
  auto empty = Weenie::unpack(full);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->properties, common::WorldObjectProperties{});

  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
  };
  // The cuts fall inside the header, just before the first count, on the last count, inside an int
  // entry whose i32 has only two bytes, and inside a string whose length claims nine bytes but has
  // two.
  const Case cases[] = {
      {"eleven bytes", std::vector<std::uint8_t>(full.begin(), full.begin() + 11)},
      {"twelve bytes: no integer count",
       std::vector<std::uint8_t>(full.begin(), full.begin() + 12)},
      {"last count missing", std::vector<std::uint8_t>(full.begin(), full.end() - 1)},
      {"entry cut", header().u16(1).u32(1).u16(0).take()},
      {"string longer than the data",
       header().u16(0).u16(0).u16(0).u16(0).u16(1).u32(1).u16(9).ascii("ab").take()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto weenie = Weenie::unpack(c.bytes);
    ASSERT_FALSE(weenie);
    EXPECT_EQ(weenie.error().kind(), DatError::Kind::BinRead);
    // Every truncation, wherever it falls, surfaces as BinRead with this one message.
    EXPECT_EQ(weenie.error().to_string(), "Binary read error: failed to fill whole buffer");
  }
}

}  // namespace
}  // namespace quarnell::dat

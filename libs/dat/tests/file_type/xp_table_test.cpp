/*
 * Tests XpTable::read and level_for_xp. XpTable::read takes an id, four signed counts and one
 * unsigned count, and then six lists; level_for_xp maps an experience value to a level index. Each
 * stored count is one less than its list length. The unsigned level count sizes both the 64-bit
 * level experience list and the skill credit list. Failure cases check the root message, the field
 * path and that the Reader is back at 0.
 */
#include "quarnell/dat/file_type/xp_table.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/field_path.hpp"

namespace quarnell::dat {
namespace {

// The 80-byte table: five counts of 1, so two entries per list.
std::vector<std::uint8_t> two_rank_table() {
  // The layout is 4 id + 20 counts = 24, then four 32-bit lists of 2 entries (32), 2 level
  // experiences of 8 bytes (16) and 2 credits (8), giving 80.
  return test::Bytes()
      .u32(XpTable::FILE_ID)
      .i32(1)
      .i32(1)
      .i32(1)
      .i32(1)
      .u32(1)  // attribute, vital, trained, specialized, level counts
      .u32(0)
      .u32(1000)  // attribute thresholds
      .u32(0)
      .u32(500)  // vital
      .u32(0)
      .u32(2000)  // trained skill
      .u32(0)
      .u32(4000)  // specialized skill
      .u64(0)
      .u64(10000)  // character level experience
      .u32(10)
      .u32(20)  // skill credits
      .take();
}

TEST(XpTable, DecodesTheEightyByteRecord) {
  const auto bytes = two_rank_table();
  ASSERT_EQ(bytes.size(), 80u);
  Reader r(bytes);
  auto table = XpTable::read(r);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(r.pos(), 80u);
  EXPECT_EQ(table->id, 0x0E000018u);
  EXPECT_EQ(table->attribute_xp_list, (std::vector<std::uint32_t>{0, 1000}));
  EXPECT_EQ(table->vital_xp_list, (std::vector<std::uint32_t>{0, 500}));
  EXPECT_EQ(table->character_level_xp_list, (std::vector<std::uint64_t>{0, 10000}));
  EXPECT_EQ(table->character_level_skill_credit_list, (std::vector<std::uint32_t>{10, 20}));
  // The result is the index of the threshold reached. 1500 is below 2000, so it gives level 0,
  // while 2000 itself reaches level 1.
  EXPECT_EQ(level_for_xp(table->trained_skill_xp_list, 1500), 0u);
  EXPECT_EQ(level_for_xp(table->trained_skill_xp_list, 2000), 1u);
  EXPECT_EQ(level_for_xp(table->specialized_skill_xp_list, 3999), 0u);
  EXPECT_EQ(level_for_xp(table->specialized_skill_xp_list, 4000), 1u);
}

TEST(XpTable, CountsOfZeroAndMinusOneAndTheWrappedLevelCount) {
  // A count of 0 means one entry and -1 means none. The level count 0xFFFFFFFF plus one wraps to
  // 0, so both level lists are empty and only 8 list bytes follow the 24-byte head.
  const auto bytes = test::Bytes()
                         .u32(XpTable::FILE_ID)
                         .i32(0)
                         .i32(-1)
                         .i32(-1)
                         .i32(0)
                         .u32(0xFFFFFFFF)
                         .u32(7)  // the one attribute threshold
                         .u32(9)  // the one specialized threshold
                         .take();
  Reader r(bytes);
  auto table = XpTable::read(r);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(r.pos(), bytes.size());
  EXPECT_EQ(table->attribute_xp_list, std::vector<std::uint32_t>{7});
  EXPECT_TRUE(table->vital_xp_list.empty());
  EXPECT_TRUE(table->trained_skill_xp_list.empty());
  EXPECT_EQ(table->specialized_skill_xp_list, std::vector<std::uint32_t>{9});
  EXPECT_TRUE(table->character_level_xp_list.empty());
  EXPECT_TRUE(table->character_level_skill_credit_list.empty());
}

TEST(XpTable, FailuresNameTheFieldOrTheCountAndRewind) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string root;
    std::vector<std::string> path;
  };
  // Builds the 24-byte head with only the attribute and vital counts varied, so each case fails on
  // one of those two.
  auto header = [](std::int32_t attributes, std::int32_t vitals) {
    return test::Bytes().u32(XpTable::FILE_ID).i32(attributes).i32(vitals).i32(0).i32(0).u32(0);
  };
  // Cut points into the 80-byte table: 22 lands in level_count (20-24), 38 in the vital list
  // (32-40) and 70 in the level experience list (56-72).
  const auto whole = two_rank_table();
  // Count messages show the count plus one and the offset where that list starts. -2 becomes -1 at
  // 0x18, the end of the head. INT32_MAX plus one wraps to INT32_MIN. After one 4-byte attribute
  // entry, the vital list starts at 0x1c. Count errors carry no field path. A count of 2^30 fails
  // on the missing attribute bytes instead.
  const Case cases[] = {
      {"count -2", header(-2, 0).take(), "count -1 out of range of usize at 0x18", {}},
      {"count INT32_MAX",
       header(INT32_MAX, 0).take(),
       "count -2147483648 out of range of usize at 0x18",
       {}},
      {"bad later count after a good list",
       header(0, -5).u32(1).take(),
       "count -4 out of range of usize at 0x1c",
       {}},
      {"cut inside level_count",
       std::vector<std::uint8_t>(whole.begin(), whole.begin() + 22),
       "failed to fill whole buffer",
       {"level_count in XpTable"}},
      {"cut inside the vital list",
       std::vector<std::uint8_t>(whole.begin(), whole.begin() + 38),
       "failed to fill whole buffer",
       {"vital_xp_list in XpTable"}},
      {"cut inside the level experience",
       std::vector<std::uint8_t>(whole.begin(), whole.begin() + 70),
       "failed to fill whole buffer",
       {"character_level_xp_list in XpTable"}},
      {"huge count in a short record",
       header(1 << 30, 0).u32(1).take(),
       "failed to fill whole buffer",
       {"attribute_xp_list in XpTable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(c.bytes);
    auto table = XpTable::read(r);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().root().to_string(), c.root);
    EXPECT_EQ(test::field_path(table.error()), c.path);
    // Every failure, bad count or truncation, leaves the Reader at 0.
    EXPECT_EQ(r.pos(), 0u);
  }
}

// The function scans from the last threshold down and returns the first index whose threshold is
// at most xp, so the list need not be sorted. An empty list or an xp below all thresholds gives 0.
TEST(LevelForXp, ScansFromTheTop) {
  const std::vector<std::uint32_t> unordered = {0, 50, 20, 100};
  EXPECT_EQ(level_for_xp({}, 5), 0u);
  EXPECT_EQ(level_for_xp(std::vector<std::uint32_t>{10, 20}, 5), 0u);  // below every threshold
  EXPECT_EQ(level_for_xp(unordered, 30), 2u);  // the last entry at most 30, not the first
  // Even the largest xp stops at the last index, 3.
  EXPECT_EQ(level_for_xp(unordered, 0xFFFFFFFF), 3u);
}

}  // namespace
}  // namespace quarnell::dat

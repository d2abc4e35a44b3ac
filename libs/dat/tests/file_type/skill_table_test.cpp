/*
 * Tests SkillTable::read, which decodes a skill record into skill_base_hash, a map from skill id
 * to SkillBase. The record is a file id, a u16 entry count and a u16 bucket count, followed by
 * keyed entries. The helpers assemble these bytes with test::Bytes, and decode runs them through a
 * fresh Reader. The tests check four things: ten retired skills are present even when no entries
 * are stored, stored entries replace those rows, a later duplicate key wins, and a cut-short
 * buffer fails with a field path and leaves the reader at 0.
 */
#include "quarnell/dat/file_type/skill_table.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/field_path.hpp"

namespace quarnell::dat {
namespace {

// One stored entry: texts "Desc" and "Name" (each padded by two zero bytes), icon 100, costs 8 and
// 16, three codes of 1, a zero formula and bounds 0.0, 0.0, 1.0: 72 bytes after its key.
void add_entry(test::Bytes& b, std::uint32_t key, std::int32_t trained_cost = 8) {
  // Alignment is counted from the buffer start. The key ends at 12 after the 8-byte header, so
  // each text's 6 bytes are followed by 2 padding bytes. The entry is 92 bytes long, a multiple of
  // 4, so every later entry pads the same way.
  b.u32(key);
  b.u16(4).ascii("Desc").align(4);
  b.u16(4).ascii("Name").align(4);
  // In order: icon 100, then trained_cost (overridable so duplicates can be told apart),
  // specialized_cost 16, and three 1s.
  b.u32(100).i32(trained_cost).i32(16).i32(1).i32(1).i32(1);
  b.zeros(24);                   // formula
  b.f64(0.0).f64(0.0).f64(1.0);  // upper_bound, lower_bound, learn_mod
}

// The trailing u16 1 is the bucket count. The chained calls return a reference into the temporary,
// so std::move is needed to move it out instead of copying it.
test::Bytes table_header(std::uint16_t count) {
  return std::move(test::Bytes().u32(SkillTable::FILE_ID).u16(count).u16(1));
}

RecordResult<SkillTable> decode(const std::vector<std::uint8_t>& bytes) {
  Reader r(bytes);
  return SkillTable::read(r);
}

// The stored count is 0, yet the map still holds ten rows. They have fixed texts, a zero icon and
// zero costs, and formulas that vary by id, as rows 12 and 4 show.
TEST(SkillTable, EmptyTableHoldsTheTenRetiredSkills) {
  auto table = decode(table_header(0).take());
  ASSERT_TRUE(table);
  ASSERT_EQ(table->skill_base_hash.size(), 10u);
  const SkillBase& thrown = table->skill_base_hash.at(12);
  EXPECT_EQ(thrown.name, "Thrown Weapon");
  EXPECT_EQ(thrown.description, "Retired skill: Thrown Weapon");
  EXPECT_EQ(thrown.icon_id, 0u);
  EXPECT_EQ(thrown.trained_cost, 0);
  EXPECT_EQ(thrown.specialized_cost, 0);
  EXPECT_EQ(thrown.category, 1);
  EXPECT_EQ(thrown.chargen_use, 1);
  EXPECT_EQ(thrown.min_level, 1);
  EXPECT_EQ(thrown.formula, (SkillFormula{.w = 0, .x = 1, .y = 0, .z = 2, .attr1 = 4, .attr2 = 0}));
  EXPECT_EQ(thrown.upper_bound, 0.0);
  EXPECT_EQ(thrown.learn_mod, 0.0);
  EXPECT_EQ(table->skill_base_hash.at(4).formula,
            (SkillFormula{.w = 0, .x = 1, .y = 0, .z = 3, .attr1 = 3, .attr2 = 4}));
  // Ids 6, 7 and 8 are deliberately absent from the retired set.
  for (std::uint32_t id : {1, 2, 3, 4, 5, 9, 10, 11, 12, 13})
    EXPECT_TRUE(table->skill_base_hash.contains(id)) << id;
}

TEST(SkillTable, DecodesTheHundredByteRecord) {
  auto b = table_header(1);
  add_entry(b, 1);
  const auto bytes = b.take();
  // 8 header bytes plus 4 for the key plus 88 for the entry gives 100.
  ASSERT_EQ(bytes.size(), 100u);
  auto table = decode(bytes);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->id, 0x0E000004u);
  const SkillBase& entry = table->skill_base_hash.at(1);
  EXPECT_EQ(entry.name, "Name");
  EXPECT_EQ(entry.description, "Desc");
  EXPECT_EQ(entry.icon_id, 100u);
  EXPECT_EQ(entry.trained_cost, 8);
  EXPECT_EQ(entry.specialized_cost, 16);
  EXPECT_EQ(entry.learn_mod, 1.0);
  // A stored entry under key 1 does not remove the retired rows, so row 11 still decodes as
  // "Sword".
  EXPECT_EQ(table->skill_base_hash.at(11).name, "Sword");
}

TEST(SkillTable, StoredEntriesWinOverRetiredRowsAndLaterOverEarlier) {
  auto b = table_header(3);
  add_entry(b, 11, 5);
  add_entry(b, 40, 6);
  add_entry(b, 40, 7);
  auto table = decode(b.take());
  ASSERT_TRUE(table);
  // Ten retired rows plus the new key 40 gives 11. Key 11 replaces its retired row, and the second
  // key 40 replaces the first.
  EXPECT_EQ(table->skill_base_hash.size(), 11u);
  EXPECT_EQ(table->skill_base_hash.at(11).name, "Name");
  EXPECT_EQ(table->skill_base_hash.at(11).trained_cost, 5);
  EXPECT_EQ(table->skill_base_hash.at(40).trained_cost, 7);
}

// Offsets in the 100-byte record are as follows. The id sits at 0..4 and the bucket count at 6..8.
// The key sits at 8..12, and a cut there is reported only at the table level. The description runs
// 12..18 and the name's length 20..22. trained_cost is at 32..36. The formula starts at 52, so z
// is at 64..68. learn_mod is at 92..100.
TEST(SkillTable, FailuresNameTheFieldPathAndRewind) {
  auto b = table_header(1);
  add_entry(b, 1);
  const std::vector<std::uint8_t> whole = b.take();
  auto keep = [&](std::size_t n) {
    return std::vector<std::uint8_t>(whole.begin(), whole.begin() + n);
  };
  struct Case {
    std::string name;
    std::size_t keep;
    std::vector<std::string> path;
  };
  const Case cases[] = {
      {"inside id", 3, {"id in SkillTable"}},
      {"inside the bucket count", 7, {"skill_base_hash in SkillTable"}},
      {"inside a key", 10, {"skill_base_hash in SkillTable"}},
      {"inside the description", 15, {"description in SkillBase", "skill_base_hash in SkillTable"}},
      {"inside the name", 22, {"name in SkillBase", "skill_base_hash in SkillTable"}},
      {"inside trained_cost", 34, {"trained_cost in SkillBase", "skill_base_hash in SkillTable"}},
      {"inside the formula",
       66,
       {"z in SkillFormula", "formula in SkillBase", "skill_base_hash in SkillTable"}},
      {"inside learn_mod", 99, {"learn_mod in SkillBase", "skill_base_hash in SkillTable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = keep(c.keep);
    Reader r(bytes);
    auto table = SkillTable::read(r);
    ASSERT_FALSE(table);
    // Every cut surfaces as the same root I/O error, with one context frame per enclosing field.
    EXPECT_EQ(table.error().root().to_string(), "failed to fill whole buffer");
    EXPECT_EQ(test::field_path(table.error()), c.path);
    // On failure the reader is rewound to where the read started.
    EXPECT_EQ(r.pos(), 0u);
  }
}

}  // namespace
}  // namespace quarnell::dat

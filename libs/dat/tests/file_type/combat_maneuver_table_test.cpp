/*
 * Tests decoding of the combat maneuver table: an id and a u32 count, followed by that many
 * 20-byte maneuvers. Each maneuver holds a style, attack height, attack type, minimum skill level
 * and motion. table_with_count and add_maneuver build records with the Bytes builder. The tests
 * check a one-maneuver record, an empty record followed by extra bytes, and the field path
 * reported when bytes run out.
 */
#include "quarnell/dat/file_type/combat_maneuver_table.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

test::Bytes table_with_count(std::uint32_t count) {
  // The chained u32 calls return a builder reference, so std::move is needed to move the temporary
  // out rather than copy it.
  return std::move(test::Bytes().u32(0x30000000).u32(count));
}

void add_maneuver(test::Bytes& b, std::uint32_t motion = 0x10000068) {
  b.u32(0x8000003C).i32(1).i32(8).i32(0).u32(motion);
}

TEST(CombatManeuverTable, DecodesTheOneManeuverTable) {
  auto b = table_with_count(1);
  add_maneuver(b);
  const auto bytes = b.take();
  ASSERT_EQ(bytes.size(), 28u);
  Reader r(bytes);
  auto table = CombatManeuverTable::read(r);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(r.pos(), 28u);
  EXPECT_EQ(table->id, 0x30000000u);
  EXPECT_EQ(table->combat_maneuvers, (std::vector<CombatManeuver>{{.style = 0x8000003C,
                                                                   .attack_height = 1,
                                                                   .attack_type = 8,
                                                                   .min_skill_level = 0,
                                                                   .motion = 0x10000068}}));
}

TEST(CombatManeuverTable, EmptyTableIsEightBytesAndLaterBytesAreIgnored) {
  // A count of 0 means reading must stop after the 8-byte header, leaving the trailing 0xFFFFFFFF
  // unread.
  const auto bytes = table_with_count(0).u32(0xFFFFFFFF).take();
  Reader r(bytes);
  auto table = CombatManeuverTable::read(r);
  ASSERT_TRUE(table);
  EXPECT_TRUE(table->combat_maneuvers.empty());
  EXPECT_EQ(r.pos(), 8u);
}

TEST(CombatManeuverTable, ShortTablesNameTheFailingField) {
  auto b = table_with_count(2);
  add_maneuver(b);
  add_maneuver(b, 0x10000069);
  const auto bytes = b.take();
  struct Case {
    std::size_t cut;
    std::vector<std::string> context;
  };
  // The two maneuvers span 8-27 and 28-47. Cut 28 leaves the second maneuver's style wholly
  // missing, 38 falls in its attack_type at 36-39, and 47 in its motion at 44-47.
  const Case cases[] = {
      {2, {"id in CombatManeuverTable"}},
      {6, {"combat_maneuvers in CombatManeuverTable"}},
      {28, {"style in CombatManeuver", "combat_maneuvers in CombatManeuverTable"}},
      {38, {"attack_type in CombatManeuver", "combat_maneuvers in CombatManeuverTable"}},
      {47, {"motion in CombatManeuver", "combat_maneuvers in CombatManeuverTable"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    test::expect_cut_short(bytes, c.cut, CombatManeuverTable::read, c.context, 0);
  }
  // A count no bytes can hold fails the same way once they run out.
  auto huge = table_with_count(0xFFFFFFFF);
  add_maneuver(huge);
  const auto huge_bytes = huge.take();
  Reader r(huge_bytes);
  auto table = CombatManeuverTable::read(r);
  ASSERT_FALSE(table);
  test::expect_unexpected_end(
      table.error(), {"style in CombatManeuver", "combat_maneuvers in CombatManeuverTable"});
}

}  // namespace
}  // namespace quarnell::dat

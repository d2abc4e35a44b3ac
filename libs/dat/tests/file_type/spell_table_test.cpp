/*
 * Tests SpellTable::read. The spell section is FILE_ID, a u16 count and a u16 64, then u32-keyed
 * SpellBase records. Each record has scrambled names and descriptions aligned from the record
 * start, fixed fields, extras chosen by meta_spell_type, eight component words and trailing
 * fields. A spell-set section follows: a u16 count and a u16, then keyed SpellSets whose tiers are
 * keyed and hold an i32-counted list of spell ids. SpellSpec, add_spell and table_with build
 * records, and the caller must append the spell-set section. The SpellBase tests check
 * decrypt_components and rough_level against words scrambled with the key from
 * spellbase_string_hash. The Retail tests read the real table from a portal archive.
 */
#include "quarnell/dat/file_type/spell_table.hpp"

#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include "quarnell/dat/spell_text.hpp"
#include "support/bytes.hpp"
#include "support/data_locator.hpp"
#include "support/field_path.hpp"
#include "support/scrambled_text.hpp"

namespace quarnell::dat {
namespace {

// The component key is derived from these texts, so words_for and the decoded spell must use the
// same name and description.
constexpr std::string_view kName = "Test Spell I";
constexpr std::string_view kDescription = "Raises a sample attribute by 10 points.";

// The defaults describe a spell with meta_spell_type 0 and no extras bytes. mana_mod 0x77 is the
// last field, so reading it back shows the whole record was consumed.
struct SpellSpec {
  std::string name{kName};
  std::string description{kDescription};
  std::uint32_t bitfield = 0;
  std::uint32_t meta_spell_type = 0;
  std::array<std::uint32_t, 8> words{};
  std::uint32_t mana_mod = 0x77;
};

// Scrambled words for the given components under kName and kDescription.
std::array<std::uint32_t, 8> words_for(std::initializer_list<std::uint32_t> components) {
  // The u32 sum wraps on overflow. Each component is stored as its value plus this key, and unused
  // words stay 0.
  const std::uint32_t key = spellbase_string_hash(kName) + spellbase_string_hash(kDescription);
  std::array<std::uint32_t, 8> words{};
  std::size_t i = 0;
  for (std::uint32_t c : components) words[i++] = c + key;
  return words;
}

// Appends one spell; its texts align to 4 counted from the record's first byte.
void add_spell(test::Bytes& b, const SpellSpec& s) {
  b.raw(test::scrambled(s.name)).align(4);
  b.raw(test::scrambled(s.description)).align(4);
  b.u32(4)              // school
      .u32(0x0600138C)  // icon_id
      .u32(0x11)        // category
      .u32(s.bitfield)
      .u32(10)     // base_mana
      .f32(5.0f)   // base_range_constant
      .f32(1.0f)   // base_range_mod
      .u32(10)     // power
      .f32(0.5f)   // spell_economy_mod
      .u32(1)      // formula_version
      .f32(0.25f)  // component_loss
      .u32(s.meta_spell_type)
      .u32(99);  // meta_spell_id
  // Types 1 and 12 add 16 bytes (f64 + f32 + f32) and type 7 adds 8. Every other type adds
  // nothing. SpellTable::read must pick the same branch to stay in step.
  if (s.meta_spell_type == 1 || s.meta_spell_type == 12) {
    b.f64(30.0).f32(1.5f).f32(-666.0f);  // duration, degrade_modifier, degrade_limit
  } else if (s.meta_spell_type == 7) {
    b.f64(60.0);  // portal_lifetime
  }
  for (std::uint32_t w : s.words) b.u32(w);
  b.u32(1);      // caster_effect
  b.u32(2);      // target_effect
  b.u32(3);      // fizzle_effect
  b.f64(2.5);    // recovery_interval
  b.f32(0.75f);  // recovery_amount
  b.u32(4);      // display_order
  b.u32(5);      // non_component_target_type
  b.u32(s.mana_mod);
}

test::Bytes table_with(const std::vector<std::pair<std::uint32_t, SpellSpec>>& spells) {
  test::Bytes b;
  // The count is narrowed to u16. The spell-set section is not written here, so callers append it,
  // for example .u16(0).u16(0) for none.
  b.u32(SpellTable::FILE_ID).u16(static_cast<std::uint16_t>(spells.size())).u16(64);
  for (const auto& [id, spell] : spells) {
    b.u32(id);
    add_spell(b, spell);
  }
  return b;
}

RecordResult<SpellTable> decode(const std::vector<std::uint8_t>& bytes,
                                std::uint64_t* end = nullptr) {
  Reader r(bytes);
  auto table = SpellTable::read(r);
  // When end is given it receives the reader's final position, even after a failure.
  if (end != nullptr) *end = r.pos();
  return table;
}

TEST(SpellTable, EmptyTablesDecode) {
  // 12 bytes: the id, an empty spell section header and an empty spell-set section header.
  const auto bytes = test::hex("0E 00 00 0E  00 00 00 00  00 00 00 00");
  auto table = decode(bytes);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->id, SpellTable::FILE_ID);
  EXPECT_TRUE(table->spells.empty());
  EXPECT_TRUE(table->spell_sets.empty());
}

TEST(SpellTable, DecodesSpellsAndSpellSets) {
  SpellSpec spell;
  spell.words = words_for({1, 7, 33, 44, 49});
  spell.bitfield = SpellBase::SELF_TARGETED;
  auto b = table_with({{1, spell}});
  // The set section is a u16 count of 1, a u16 0 and the set key 5.
  b.u16(1).u16(0).u32(5);           // one spell set under 5
  b.u16(2).u16(0);                  //   two tiers
  // The tier key is 3 and the i32 count is 2, followed by two u32 spell ids.
  b.u32(3).i32(2).u32(10).u32(20);  //   tier 3: spells 10, 20
  b.u32(4).i32(0);                  //   tier 4: no spells
  const auto bytes = b.take();
  std::uint64_t end = 0;
  auto table = decode(bytes, &end);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(end, bytes.size());

  const SpellBase& s = table->spells.at(1);
  EXPECT_EQ(s.name, kName);
  EXPECT_EQ(s.description, kDescription);
  EXPECT_EQ(s.school, 4u);
  EXPECT_EQ(s.icon_id, 0x0600138Cu);
  EXPECT_EQ(s.base_mana, 10u);
  EXPECT_TRUE(s.self_targeted());
  EXPECT_EQ(s.component_loss, 0.25f);
  EXPECT_EQ(s.meta_spell_id, 99u);
  EXPECT_EQ(s.raw_components.size(), 8u);
  EXPECT_EQ(s.recovery_interval, 2.5);
  EXPECT_EQ(s.mana_mod, 0x77u);
  // The five components come back unscrambled from the eight stored words.
  EXPECT_EQ(s.decrypt_components(), (std::vector<std::uint32_t>{1, 7, 33, 44, 49}));
  EXPECT_EQ(s.rough_level(), 1u);

  const SpellSet& set = table->spell_sets.at(5);
  EXPECT_EQ(set.tiers.at(3).spells, (std::vector<std::uint32_t>{10, 20}));
  EXPECT_TRUE(set.tiers.at(4).spells.empty());
}

TEST(SpellTable, TextsAlignFromTheRecordStart) {
  // Each spell starts at 12. "Abcde" ends at 19 and one byte is skipped; "Ab" ends at 16 and
  // nothing is; the description is read at 20 or 16 and the rest follows.
  for (std::string name : {"Abcde", "Ab", "", "Abc"}) {
    SCOPED_TRACE(name);
    SpellSpec spell;
    spell.name = name;
    const auto bytes = table_with({{9, spell}}).u16(0).u16(0).take();
    auto table = decode(bytes);
    ASSERT_TRUE(table) << table.error().to_string();
    EXPECT_EQ(table->spells.at(9).name, name);
    EXPECT_EQ(table->spells.at(9).description, kDescription);
    EXPECT_EQ(table->spells.at(9).mana_mod, 0x77u);
  }
}

TEST(SpellTable, MetaSpellTypeChoosesTheExtras) {
  struct Case {
    std::uint32_t meta_spell_type;
    SpellExtras expected;
  };
  const Case cases[] = {
      {1, {SpellExtras::Enchantment{30.0, 1.5f, -666.0f}}},
      {12, {SpellExtras::Enchantment{30.0, 1.5f, -666.0f}}},
      {7, {SpellExtras::PortalSummon{60.0}}},
      {0, {SpellExtras::None{}}},
      {2, {SpellExtras::None{}}},
      {13, {SpellExtras::None{}}},
      {0xFFFFFFFF, {SpellExtras::None{}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.meta_spell_type);
    SpellSpec spell;
    spell.meta_spell_type = c.meta_spell_type;
    const auto bytes = table_with({{1, spell}}).u16(0).u16(0).take();
    std::uint64_t end = 0;
    auto table = decode(bytes, &end);
    ASSERT_TRUE(table) << table.error().to_string();
    EXPECT_EQ(table->spells.at(1).extras, c.expected);
    EXPECT_EQ(table->spells.at(1).mana_mod, 0x77u);
    // Ending at the buffer size shows that each case read exactly as many extras bytes as
    // add_spell wrote.
    EXPECT_EQ(end, bytes.size());
  }
}

TEST(SpellTable, RepeatedSpellIdKeepsTheLaterSpell) {
  SpellSpec first, second;
  first.mana_mod = 1;
  second.mana_mod = 2;
  // Both spells use id 6, and the later one (mana_mod 2) must be the one kept.
  const auto bytes = table_with({{6, first}, {6, second}}).u16(0).u16(0).take();
  auto table = decode(bytes);
  ASSERT_TRUE(table);
  ASSERT_EQ(table->spells.size(), 1u);
  EXPECT_EQ(table->spells.at(6).mana_mod, 2u);
}

TEST(SpellTable, FailuresNameTheFieldPathAndRewind) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    RecordError::Kind kind;
    std::string root;
    std::vector<std::string> path;
  };
  const auto empty_spells = test::Bytes().u32(SpellTable::FILE_ID).u16(0).u16(0);
  // Most cases end with the same I/O error. The negative tier count fails as an assertion instead.
  const Case cases[] = {
      {"cut after the spells count",
       test::Bytes().u32(SpellTable::FILE_ID).u16(1).take(),
       RecordError::Kind::Io,
       "failed to fill whole buffer",
       {"spells in SpellTable"}},
      {"cut inside a key",
       test::Bytes().u32(SpellTable::FILE_ID).u16(1).u16(0).u16(7).take(),
       RecordError::Kind::Io,
       "failed to fill whole buffer",
       {"spells in SpellTable"}},
      {"name longer than the data",
       test::Bytes().u32(SpellTable::FILE_ID).u16(1).u16(0).u32(1).u16(40).ascii("abc").take(),
       RecordError::Kind::Io,
       "failed to fill whole buffer",
       {"name in SpellBase", "spells in SpellTable"}},
      {"negative spell count",
       test::Bytes(empty_spells).u16(1).u16(0).u32(5).u16(1).u16(0).u32(3).i32(-1).take(),
       RecordError::Kind::Assertion,
       "count -1 out of range of usize at 0x1c",
       {"tiers in SpellSet", "spell_sets in SpellTable"}},
      {"spell list cut short",
       test::Bytes(empty_spells).u16(1).u16(0).u32(5).u16(1).u16(0).u32(3).i32(2).u32(10).take(),
       RecordError::Kind::Io,
       "failed to fill whole buffer",
       {"spells in SpellSetTiers", "tiers in SpellSet", "spell_sets in SpellTable"}},
      {"spell count cut short",
       test::Bytes(empty_spells).u16(1).u16(0).u32(5).u16(1).u16(0).u32(3).u16(0).take(),
       RecordError::Kind::Io,
       "failed to fill whole buffer",
       {"spell_count in SpellSetTiers", "tiers in SpellSet", "spell_sets in SpellTable"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(c.bytes);
    auto table = SpellTable::read(r);
    ASSERT_FALSE(table);
    EXPECT_EQ(table.error().root().kind(), c.kind);
    EXPECT_EQ(table.error().root().to_string(), c.root);
    EXPECT_EQ(test::field_path(table.error()), c.path);
    EXPECT_EQ(r.pos(), 0u);
  }
}

TEST(SpellTable, EnchantmentCutShortListsEveryVariant) {
  SpellSpec spell;
  spell.meta_spell_type = 12;
  auto bytes = table_with({{1, spell}}).take();
  // Keep everything up to two bytes into degrade_limit.
  const std::size_t extras_start = 12 + 16 + 44 + 52;  // key table, name, description, 13 fields
  // The 8 bytes of duration, the 4 of degrade_modifier and 2 of degrade_limit's 4 remain.
  bytes.resize(extras_start + 8 + 4 + 2);
  Reader r(bytes);
  auto table = SpellTable::read(r);
  ASSERT_FALSE(table);
  EXPECT_EQ(r.pos(), 0u);
  EXPECT_EQ(test::field_path(table.error()),
            (std::vector<std::string>{"extras in SpellBase", "spells in SpellTable"}));
  const RecordError& no_variant = table.error().root();
  ASSERT_EQ(no_variant.kind(), RecordError::Kind::NoVariant);
  // The variant error is reported at the start of the extras, not where the Enchantment read ran
  // out.
  EXPECT_EQ(no_variant.position(), extras_start);
  const auto& alternatives = no_variant.alternatives();
  // The three alternatives are listed in the order tried. Only Enchantment reached a read and
  // failed on I/O; the other two failed their meta_spell_type assertion at extras_start.
  ASSERT_EQ(alternatives.size(), 3u);
  EXPECT_EQ(alternatives[0].name, "Enchantment");
  EXPECT_EQ(alternatives[0].error.root().to_string(), "failed to fill whole buffer");
  EXPECT_EQ(test::field_path(alternatives[0].error),
            (std::vector<std::string>{"degrade_limit in SpellExtras::Enchantment"}));
  EXPECT_EQ(alternatives[1].name, "PortalSummon");
  EXPECT_EQ(alternatives[1].error.to_string(),
            fmt::format("assertion failed: `meta_spell_type == 7` at 0x{:x}", extras_start));
  EXPECT_EQ(alternatives[2].name, "None");
  EXPECT_EQ(alternatives[2].error.to_string(),
            fmt::format("assertion failed: `meta_spell_type != 1 && meta_spell_type != 12 && "
                        "meta_spell_type != 7` at 0x{:x}",
                        extras_start));
}

TEST(SpellBase, RoughLevelFollowsTheFirstComponent) {
  struct Case {
    std::vector<std::uint32_t> components;
    std::uint32_t level;
  };
  // Only the first component matters: {1, 7} gives 1 but {7, 1} gives 0. The empty case gives 0.
  // The values 111 and 198 both give 0 even though neighbours like 110 and 192 do not.
  const Case cases[] = {
      {{}, 0},    {{1, 7}, 1}, {{4, 2}, 4}, {{5}, 5},    {{6}, 6},   {{110}, 6},
      {{112}, 7}, {{192}, 7},  {{193}, 8},  {{7, 1}, 0}, {{111}, 0}, {{198}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.components.empty() ? 0 : c.components.front());
    SpellBase spell;
    spell.name = kName;
    spell.description = kDescription;
    // All eight words are zeroed first, and only the leading ones are set to component plus key.
    spell.raw_components.assign(8, 0);
    const std::uint32_t key = spellbase_string_hash(kName) + spellbase_string_hash(kDescription);
    for (std::size_t i = 0; i < c.components.size(); ++i)
      spell.raw_components[i] = c.components[i] + key;
    EXPECT_EQ(spell.rough_level(), c.level);
  }
}

TEST(SpellBase, ComponentWordsArePaddedOrCutToEight) {
  SpellBase spell;
  spell.name = kName;
  spell.description = kDescription;
  const auto words = words_for({1, 7, 33, 44, 49, 50, 51, 52});
  // With three stored words, exactly those three decrypt.
  spell.raw_components.assign(words.begin(), words.begin() + 3);
  EXPECT_EQ(spell.decrypt_components(), (std::vector<std::uint32_t>{1, 7, 33}));
  spell.raw_components.assign(words.begin(), words.end());
  // Beyond eight words the extra ones are dropped, so nine stored words still yield eight
  // components.
  spell.raw_components.push_back(words[0]);  // a ninth word is ignored
  EXPECT_EQ(spell.decrypt_components(), (std::vector<std::uint32_t>{1, 7, 33, 44, 49, 50, 51, 52}));
  spell.raw_components.clear();
  EXPECT_TRUE(spell.decrypt_components().empty());
}

// ------------------------------------------------------------------ the retail spell table

RecordResult<SpellTable> read_spell_table(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  return SpellTable::read(reader);
}

TEST(SpellTableRetail, HoldsOverAThousandSpellsWithKnownComponents) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  const auto table = test::decode_record(archive, SpellTable::FILE_ID, read_spell_table);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_GT(table->spells.size(), 1000u);
  // Offenders are collected as "spell:component" strings so one failure reports them all.
  std::vector<std::string> out_of_range;
  for (const auto& [id, spell] : table->spells) {
    for (std::uint32_t component : spell.decrypt_components()) {
      if (component < 1 || component > 198) {
        out_of_range.push_back(fmt::format("{}:{}", id, component));
      }
    }
  }
  EXPECT_TRUE(out_of_range.empty()) << "spell:component " << fmt::format("{}", out_of_range);
}

TEST(SpellTableRetail, FirstSpellsDecodeToTheirSchoolsComponentsAndLevels) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  const auto table = test::decode_record(archive, SpellTable::FILE_ID, read_spell_table);
  ASSERT_TRUE(table) << table.error().to_string();
  const auto spell = [&](std::uint32_t id) -> const SpellBase& { return table->spells.at(id); };
  // All ids are checked for presence first, so the spell lambda's at() cannot throw in the
  // expectations below.
  for (std::uint32_t id : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 157u}) {
    ASSERT_TRUE(table->spells.contains(id)) << id;
  }

  EXPECT_EQ(spell(1).icon_id, 0x0600138Cu);
  EXPECT_EQ(spell(1).base_mana, 10u);
  EXPECT_FALSE(spell(1).self_targeted());
  EXPECT_TRUE(spell(2).self_targeted());
  const auto components_157 = spell(157).decrypt_components();
  ASSERT_FALSE(components_157.empty());
  EXPECT_EQ(components_157.front(), 4u);
  EXPECT_EQ(spell(157).rough_level(), 4u);

  struct Expected {
    std::uint32_t id;
    std::uint32_t school;
    std::vector<std::uint32_t> components;
  };
  // Each listed spell pairs its school with its decrypted components. All of them start with
  // component 1, so each must have rough level 1.
  const Expected first_spells[] = {
      {1, 4, {1, 7, 33, 44, 49}}, {2, 4, {1, 7, 33, 44, 60}}, {3, 4, {1, 8, 33, 44, 50}},
      {4, 4, {1, 8, 33, 44, 60}}, {5, 2, {1, 7, 26, 41, 51}}, {6, 2, {1, 7, 26, 41, 61}},
      {7, 2, {1, 8, 26, 41, 52}},
  };
  for (const auto& e : first_spells) {
    SCOPED_TRACE(e.id);
    EXPECT_EQ(spell(e.id).school, e.school);
    EXPECT_EQ(spell(e.id).decrypt_components(), e.components);
    EXPECT_EQ(spell(e.id).rough_level(), 1u);
  }
}

}  // namespace
}  // namespace quarnell::dat

// The skill table (portal record 0x0E000004): one SkillBase per skill. The ten retired weapon
// skills are filled in under their ids wherever the stored table lacks them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include "quarnell/dat/hash_map.hpp"

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/well_known_ids.hpp"

namespace quarnell::dat {

// The attribute formula of a skill, stored unchanged.
struct SkillFormula {
  std::int32_t w = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::int32_t attr1 = 0;
  std::int32_t attr2 = 0;

  static RecordResult<SkillFormula> read(Reader& reader);
  friend bool operator==(const SkillFormula&, const SkillFormula&) = default;
};

// One skill; its id is the key it is stored under.
struct SkillBase {
  std::string description;
  std::string name;
  std::uint32_t icon_id = 0;
  std::int32_t trained_cost = 0;
  std::int32_t specialized_cost = 0;
  std::int32_t category = 0;
  std::int32_t chargen_use = 0;
  std::int32_t min_level = 0;
  SkillFormula formula;
  double upper_bound = 0;
  double lower_bound = 0;
  double learn_mod = 0;

  static RecordResult<SkillBase> read(Reader& reader);
  friend bool operator==(const SkillBase&, const SkillBase&) = default;
};

struct SkillTable {
  static constexpr std::uint32_t FILE_ID = well_known_ids::SKILL_TABLE;

  std::uint32_t id = 0;  // as stored, not checked against FILE_ID
  HashMap<std::uint32_t, SkillBase> skill_base_hash;

  // Reads from a reader whose position 0 is the record's first byte: the texts align to 4 from it.
  static RecordResult<SkillTable> read(Reader& reader);
};

// A weapon skill the game retired; the table supplies it when the record does not.
struct RetiredSkill {
  std::uint32_t skill_id;
  std::string_view name;
  std::int32_t attr1;
  std::int32_t attr2;
  std::int32_t z;

  SkillBase to_skill_base() const;
};

inline constexpr RetiredSkill RETIRED_SKILLS[] = {
    {1, "Axe", 1, 4, 3},
    {2, "Bow", 4, 0, 2},
    {3, "Crossbow", 4, 0, 2},
    {4, "Dagger", 3, 4, 3},
    {5, "Mace", 1, 4, 3},
    {9, "Spear", 1, 4, 3},
    {10, "Staff", 1, 4, 3},
    {11, "Sword", 1, 4, 3},
    {12, "Thrown Weapon", 4, 0, 2},
    {13, "Unarmed Combat", 1, 4, 3},
};

}  // namespace quarnell::dat

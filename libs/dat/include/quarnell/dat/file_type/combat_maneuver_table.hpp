// The combat maneuver table (portal records 0x30xxxxxx): the attack maneuvers of combat, each with
// its combat style, attack height and type, minimum skill level and the motion that performs it.
#pragma once

#include <cstdint>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// 20 bytes, each field copied unchanged.
struct CombatManeuver {
  std::uint32_t style = 0;  // a combat style, such as 0x8000003C
  std::int32_t attack_height = 0;
  std::int32_t attack_type = 0;
  std::int32_t min_skill_level = 0;
  std::uint32_t motion = 0;  // a motion command, such as 0x10000068

  static RecordResult<CombatManeuver> read(Reader& reader);
  friend bool operator==(const CombatManeuver&, const CombatManeuver&) = default;
};

// Layout: id, u32 count, then the maneuvers. Declared field by field; the count belongs to
// `combat_maneuvers` and is not kept.
struct CombatManeuverTable {
  std::uint32_t id = 0;  // as stored
  std::vector<CombatManeuver> combat_maneuvers;

  static RecordResult<CombatManeuverTable> read(Reader& reader);
  friend bool operator==(const CombatManeuverTable&, const CombatManeuverTable&) = default;
};

}  // namespace quarnell::dat

/*
 * Decodes a combat maneuver table: an id followed by a u32-counted list of maneuvers. Each
 * maneuver is five 4-byte fields read in stored order through Fields, which is given the record's
 * name. QN_TRY returns the error of the first failed read.
 */
#include "quarnell/dat/file_type/combat_maneuver_table.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

namespace {
// Stored size of one maneuver: five 4-byte fields, 5 x 4 = 20.
constexpr std::uint64_t kManeuverSize = 20;
}  // namespace

RecordResult<CombatManeuver> CombatManeuver::read(Reader& r) {
  Fields f(r, "CombatManeuver");
  CombatManeuver v;
  v.style = QN_TRY(f("style", [&] { return r.u32(); }));
  v.attack_height = QN_TRY(f("attack_height", [&] { return r.i32(); }));
  v.attack_type = QN_TRY(f("attack_type", [&] { return r.i32(); }));
  v.min_skill_level = QN_TRY(f("min_skill_level", [&] { return r.i32(); }));
  v.motion = QN_TRY(f("motion", [&] { return r.u32(); }));
  return v;
}

RecordResult<CombatManeuverTable> CombatManeuverTable::read(Reader& r) {
  Fields f(r, "CombatManeuverTable");
  CombatManeuverTable v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  v.combat_maneuvers = QN_TRY(f("combat_maneuvers", [&] {
    return read_u32_counted(r, CombatManeuver::read, kManeuverSize);
  }));
  return v;
}

}  // namespace quarnell::dat

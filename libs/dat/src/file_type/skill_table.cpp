/*
 * Reads the skill table: a u32 id and a keyed table of skill rows. Each row holds two strings, an
 * icon, costs and levels, a six-value i32 formula and three f64 bounds. After the stored rows are
 * read, every RETIRED_SKILLS entry whose id is absent is added through to_skill_base, so lookups
 * also find those ids.
 */
#include "quarnell/dat/file_type/skill_table.hpp"

#include <fmt/format.h>

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

// Six i32 fields in wire order w, x, y, z, attr1, attr2, 24 bytes.
RecordResult<SkillFormula> SkillFormula::read(Reader& r) {
  Fields f(r, "SkillFormula");
  SkillFormula v;
  v.w = QN_TRY(f("w", [&] { return r.i32(); }));
  v.x = QN_TRY(f("x", [&] { return r.i32(); }));
  v.y = QN_TRY(f("y", [&] { return r.i32(); }));
  v.z = QN_TRY(f("z", [&] { return r.i32(); }));
  v.attr1 = QN_TRY(f("attr1", [&] { return r.i32(); }));
  v.attr2 = QN_TRY(f("attr2", [&] { return r.i32(); }));
  return v;
}

RecordResult<SkillBase> SkillBase::read(Reader& r) {
  Fields f(r, "SkillBase");
  SkillBase v;
  // The description comes before the name on the wire.
  v.description = QN_TRY(f("description", [&] { return read_pstring_char(r); }));
  v.name = QN_TRY(f("name", [&] { return read_pstring_char(r); }));
  v.icon_id = QN_TRY(f("icon_id", [&] { return r.u32(); }));
  v.trained_cost = QN_TRY(f("trained_cost", [&] { return r.i32(); }));
  v.specialized_cost = QN_TRY(f("specialized_cost", [&] { return r.i32(); }));
  v.category = QN_TRY(f("category", [&] { return r.i32(); }));
  v.chargen_use = QN_TRY(f("chargen_use", [&] { return r.i32(); }));
  v.min_level = QN_TRY(f("min_level", [&] { return r.i32(); }));
  v.formula = QN_TRY(f("formula", [&] { return SkillFormula::read(r); }));
  v.upper_bound = QN_TRY(f("upper_bound", [&] { return r.f64(); }));
  v.lower_bound = QN_TRY(f("lower_bound", [&] { return r.f64(); }));
  v.learn_mod = QN_TRY(f("learn_mod", [&] { return r.f64(); }));
  return v;
}

// Builds a row for a retired entry. The description is the name with a fixed prefix. Category,
// chargen_use and min_level are 1, and the formula keeps the entry's z and attributes with w = 0,
// x = 1 and y = 0. Fields not set here, such as costs, icon and bounds, keep SkillBase's defaults.
SkillBase RetiredSkill::to_skill_base() const {
  SkillBase v;
  v.description = fmt::format("Retired skill: {}", name);
  v.name = std::string(name);
  v.category = 1;
  v.chargen_use = 1;
  v.min_level = 1;
  v.formula = SkillFormula{.w = 0, .x = 1, .y = 0, .z = z, .attr1 = attr1, .attr2 = attr2};
  return v;
}

RecordResult<SkillTable> SkillTable::read(Reader& r) {
  Fields f(r, "SkillTable");
  SkillTable v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  v.skill_base_hash =
      QN_TRY(f("skill_base_hash", [&] { return read_keyed_table(r, read_u32, SkillBase::read); }));
  // Stored rows win over the retired ones.
  for (const RetiredSkill& retired : RETIRED_SKILLS) {
    // If the file holds id 5 and a retired entry also has id 5, the row from the file stays and
    // the retired one is skipped.
    if (!v.skill_base_hash.contains(retired.skill_id)) {
      v.skill_base_hash.emplace(retired.skill_id, retired.to_skill_base());
    }
  }
  return v;
}

}  // namespace quarnell::dat

/*
 * Reads the spell table: a u32 id, a keyed table of spells and a keyed table of spell sets, where
 * each set is a keyed table of tiers with signed spell counts. The layout of a spell's extras
 * depends on its meta_spell_type, which is read just before them: types 1 and 12 carry enchantment
 * fields, 7 carries a portal lifetime, and all other types carry nothing. SpellExtras::read tries
 * the three variants from one start position and reports every variant's error when none fits.
 * decrypt_components and rough_level work on a spell already read: its eight component words are
 * decoded with its name and description.
 */
#include "quarnell/dat/file_type/spell_table.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"
#include "quarnell/dat/spell_text.hpp"

namespace quarnell::dat {

namespace {

// Types 1 and 12 both select the enchantment layout.
bool is_enchantment(std::uint32_t meta_spell_type) {
  return meta_spell_type == 1 || meta_spell_type == 12;
}
bool is_portal_summon(std::uint32_t meta_spell_type) { return meta_spell_type == 7; }

RecordResult<SpellExtras::Enchantment> read_enchantment(Reader& r, std::uint32_t meta_spell_type,
                                                        std::uint64_t start) {
  // The type is checked before any byte is read, so a mismatch fails at start without moving the
  // reader.
  if (!is_enchantment(meta_spell_type)) {
    return std::unexpected(RecordError::assertion(
        start, "assertion failed: `meta_spell_type == 1 || meta_spell_type == 12`"));
  }
  Fields f(r, "SpellExtras::Enchantment");
  SpellExtras::Enchantment v;
  // An f64 duration, then two floats, 16 bytes.
  v.duration = QN_TRY(f("duration", [&] { return r.f64(); }));
  v.degrade_modifier = QN_TRY(f("degrade_modifier", [&] { return r.f32(); }));
  v.degrade_limit = QN_TRY(f("degrade_limit", [&] { return r.f32(); }));
  return v;
}

RecordResult<SpellExtras::PortalSummon> read_portal_summon(Reader& r, std::uint32_t meta_spell_type,
                                                           std::uint64_t start) {
  if (!is_portal_summon(meta_spell_type)) {
    return std::unexpected(
        RecordError::assertion(start, "assertion failed: `meta_spell_type == 7`"));
  }
  Fields f(r, "SpellExtras::PortalSummon");
  SpellExtras::PortalSummon v;
  v.portal_lifetime = QN_TRY(f("portal_lifetime", [&] { return r.f64(); }));
  return v;
}

// Reads no bytes; it accepts only a type that neither of the other variants accepts.
RecordResult<SpellExtras::None> read_none(std::uint32_t meta_spell_type, std::uint64_t start) {
  if (is_enchantment(meta_spell_type) || is_portal_summon(meta_spell_type)) {
    return std::unexpected(
        RecordError::assertion(start,
                               "assertion failed: `meta_spell_type != 1 && meta_spell_type != 12 "
                               "&& meta_spell_type != 7`"));
  }
  return SpellExtras::None{};
}

}  // namespace

// The guards split the types so that at most one variant passes its type check. The others still
// record their assertions. For example, type 1 with too few bytes gives three failures: the read
// error from Enchantment and the assertions from PortalSummon and None.
RecordResult<SpellExtras> SpellExtras::read(Reader& r, std::uint32_t meta_spell_type) {
  const std::uint64_t start = r.pos();
  std::vector<RecordError::Alternative> failures;
  // Each variant starts at `start`; a failed one leaves the reader there for the next.
  auto attempt = [&](std::string_view name, auto result) -> std::optional<SpellExtras> {
    if (result.has_value()) return SpellExtras{std::move(*result)};
    // Rewinds even after a variant has consumed bytes before failing, so each attempt begins at
    // start.
    r.seek(start);
    failures.push_back({std::string(name), std::move(result).error()});
    return std::nullopt;
  };
  if (auto v = attempt("Enchantment", read_enchantment(r, meta_spell_type, start))) return *v;
  if (auto v = attempt("PortalSummon", read_portal_summon(r, meta_spell_type, start))) return *v;
  if (auto v = attempt("None", read_none(meta_spell_type, start))) return *v;
  // Reached only when all three attempts fail; failures holds one entry per variant, in the order
  // they were tried.
  return std::unexpected(RecordError::no_variant(start, std::move(failures)));
}

RecordResult<SpellBase> SpellBase::read(Reader& r) {
  Fields f(r, "SpellBase");
  SpellBase v;
  v.name = QN_TRY(f("name", [&] { return read_obfuscated_string(r); }));
  QN_TRY_VOID(f("_align1", [&] { return r.align(4); }));
  v.description = QN_TRY(f("description", [&] { return read_obfuscated_string(r); }));
  QN_TRY_VOID(f("_align2", [&] { return r.align(4); }));
  v.school = QN_TRY(f("school", [&] { return r.u32(); }));
  v.icon_id = QN_TRY(f("icon_id", [&] { return r.u32(); }));
  v.category = QN_TRY(f("category", [&] { return r.u32(); }));
  v.bitfield = QN_TRY(f("bitfield", [&] { return r.u32(); }));
  v.base_mana = QN_TRY(f("base_mana", [&] { return r.u32(); }));
  v.base_range_constant = QN_TRY(f("base_range_constant", [&] { return r.f32(); }));
  v.base_range_mod = QN_TRY(f("base_range_mod", [&] { return r.f32(); }));
  v.power = QN_TRY(f("power", [&] { return r.u32(); }));
  v.spell_economy_mod = QN_TRY(f("spell_economy_mod", [&] { return r.f32(); }));
  v.formula_version = QN_TRY(f("formula_version", [&] { return r.u32(); }));
  v.component_loss = QN_TRY(f("component_loss", [&] { return r.f32(); }));
  v.meta_spell_type = QN_TRY(f("meta_spell_type", [&] { return r.u32(); }));
  v.meta_spell_id = QN_TRY(f("meta_spell_id", [&] { return r.u32(); }));
  // extras depends on meta_spell_type, which is read just above, so these fields must stay in this
  // order.
  v.extras = QN_TRY(f("extras", [&] { return SpellExtras::read(r, v.meta_spell_type); }));
  // Eight u32 words with no stored count.
  v.raw_components = QN_TRY(
      f("raw_components", [&] { return read_counted(r, 8, read_u32); }));
  v.caster_effect = QN_TRY(f("caster_effect", [&] { return r.u32(); }));
  v.target_effect = QN_TRY(f("target_effect", [&] { return r.u32(); }));
  v.fizzle_effect = QN_TRY(f("fizzle_effect", [&] { return r.u32(); }));
  v.recovery_interval = QN_TRY(f("recovery_interval", [&] { return r.f64(); }));
  v.recovery_amount = QN_TRY(f("recovery_amount", [&] { return r.f32(); }));
  v.display_order = QN_TRY(f("display_order", [&] { return r.u32(); }));
  v.non_component_target_type = QN_TRY(f("non_component_target_type", [&] { return r.u32(); }));
  v.mana_mod = QN_TRY(f("mana_mod", [&] { return r.u32(); }));
  return v;
}

// Copies up to eight stored words into a zero-filled array, so a shorter list leaves the remaining
// words zero and extra words are ignored. The decoder is also given the name and description.
std::vector<std::uint32_t> SpellBase::decrypt_components() const {
  std::array<std::uint32_t, 8> words{};
  std::copy_n(raw_components.begin(), std::min(raw_components.size(), words.size()), words.begin());
  return decrypt_spell_components(name, description, words);
}

// Maps the first decoded component to a level: 1 to 5 pass through, 6 and 110 give 6, 112 and 192
// give 7, and 193 gives 8. An empty list or any other value gives 0, so a first component of 110
// yields 6.
std::uint32_t SpellBase::rough_level() const {
  const std::vector<std::uint32_t> components = decrypt_components();
  if (components.empty()) return 0;
  switch (const std::uint32_t first = components.front()) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      return first;
    case 6:
    case 110:
      return 6;
    case 112:
    case 192:
      return 7;
    case 193:
      return 8;
    default:
      return 0;
  }
}

RecordResult<SpellSetTiers> SpellSetTiers::read(Reader& r) {
  Fields f(r, "SpellSetTiers");
  SpellSetTiers v;
  v.spell_count = QN_TRY(f("spell_count", [&] { return r.i32(); }));
  // A negative count is reported without this part's 'spells' line; the enclosing parts rewind.
  const std::uint64_t count = QN_TRY(count_from_signed(v.spell_count, r.pos()));
  v.spells = QN_TRY(
      f("spells", [&] { return read_counted(r, count, read_u32); }));
  return v;
}

RecordResult<SpellSet> SpellSet::read(Reader& r) {
  Fields f(r, "SpellSet");
  SpellSet v;
  // Each tier table is keyed by a u32.
  v.tiers = QN_TRY(f("tiers", [&] { return read_keyed_table(r, read_u32, SpellSetTiers::read); }));
  return v;
}

RecordResult<SpellTable> SpellTable::read(Reader& r) {
  Fields f(r, "SpellTable");
  SpellTable v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  // The spell sets table follows the spells table directly, with nothing between them.
  v.spells = QN_TRY(f("spells", [&] {
    return read_keyed_table(
        r, read_u32, SpellBase::read);
  }));
  v.spell_sets =
      QN_TRY(f("spell_sets", [&] { return read_keyed_table(r, read_u32, SpellSet::read); }));
  return v;
}

}  // namespace quarnell::dat

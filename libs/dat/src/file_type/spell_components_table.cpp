/*
 * Reads the spell components table: a u32 id and a keyed table of components. Each component reads
 * its name and its text through the spell_text string reader, each followed by a step to the next
 * four-byte boundary. Between the two strings come category, icon, type, gesture and time, and a
 * final float closes the component.
 */
#include "quarnell/dat/file_type/spell_components_table.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"
#include "quarnell/dat/spell_text.hpp"

namespace quarnell::dat {

RecordResult<SpellComponent> SpellComponent::read(Reader& r) {
  Fields f(r, "SpellComponent");
  SpellComponent v;
  v.name = QN_TRY(f("name", [&] { return read_obfuscated_string(r); }));
  // The string has a variable length, so this step lets category start on a four-byte boundary; it
  // goes through f like a field.
  QN_TRY_VOID(f("_align1", [&] { return r.align(4); }));
  v.category = QN_TRY(f("category", [&] { return r.u32(); }));
  v.icon_did = QN_TRY(f("icon_did", [&] { return r.u32(); }));
  v.ty = QN_TRY(f("ty", [&] { return r.u32(); }));
  v.gesture = QN_TRY(f("gesture", [&] { return r.u32(); }));
  v.time = QN_TRY(f("time", [&] { return r.f32(); }));
  v.text = QN_TRY(f("text", [&] { return read_obfuscated_string(r); }));
  // The same alignment rule applies after the second string, before cdm.
  QN_TRY_VOID(f("_align2", [&] { return r.align(4); }));
  v.cdm = QN_TRY(f("cdm", [&] { return r.f32(); }));
  return v;
}

RecordResult<SpellComponentsTable> SpellComponentsTable::read(Reader& r) {
  Fields f(r, "SpellComponentsTable");
  SpellComponentsTable v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  v.components =
      QN_TRY(f("components", [&] { return read_keyed_table(r, read_u32, SpellComponent::read); }));
  return v;
}

}  // namespace quarnell::dat

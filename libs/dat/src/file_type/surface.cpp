/*
 * Decodes surface records from bytes and renders a surface-type bit set as readable text.
 * Surface::unpack wraps the bytes in a Reader and hands it to Surface::read. That reads the type
 * word first, because the type decides whether TextureRefs::read or a single colour word comes
 * next. Each field is read inside a Fields frame named after its record, and QN_TRY hands the
 * first failure back to the caller.
 */
#include "quarnell/dat/file_type/surface.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

// Names are joined in the table's order, separated by " | ". Bits that are not in the table are
// ignored, so 0, or a value with only unlisted bits, gives an empty string. For example, bits
// holding Base1Image and Alpha give "Base1Image | Alpha".
std::string surface_type_names(std::uint32_t bits) {
  static constexpr std::array<std::pair<std::uint32_t, std::string_view>, 13> kNames{{
      {surface_type::Base1Solid, "Base1Solid"},
      {surface_type::Base1Image, "Base1Image"},
      {surface_type::Base1ClipMap, "Base1ClipMap"},
      {surface_type::Translucent, "Translucent"},
      {surface_type::Diffuse, "Diffuse"},
      {surface_type::Luminous, "Luminous"},
      {surface_type::Alpha, "Alpha"},
      {surface_type::InvAlpha, "InvAlpha"},
      {surface_type::Additive, "Additive"},
      {surface_type::Detail, "Detail"},
      {surface_type::Gouraud, "Gouraud"},
      {surface_type::Stippled, "Stippled"},
      {surface_type::Perspective, "Perspective"},
  }};
  std::string out;
  for (const auto& [bit, name] : kNames) {
    if ((bits & bit) == 0) continue;
    if (!out.empty()) out += " | ";
    out += name;
  }
  return out;
}

RecordResult<TextureRefs> TextureRefs::read(Reader& r) {
  Fields f(r, "TextureRefs");
  TextureRefs v;
  v.orig_texture_id = QN_TRY(f("orig_texture_id", [&] { return r.u32(); }));
  v.orig_palette_id = QN_TRY(f("orig_palette_id", [&] { return r.u32(); }));
  return v;
}

RecordResult<Surface> Surface::read(Reader& r) {
  Fields f(r, "Surface");
  Surface v;
  v.surface_type = QN_TRY(f("surface_type", [&] { return r.u32(); }));
  // The type word chooses the layout: a textured surface stores two ids and any other stores one
  // packed colour word, never both. The three floats follow in either case, so the field left
  // unread keeps its default.
  if (is_textured(v.surface_type)) {
    v.texture_refs = QN_TRY(f("texture_refs", [&] { return TextureRefs::read(r); }));
  } else {
    v.color_value = QN_TRY(f("color_value", [&] { return r.u32(); }));
  }
  v.translucency = QN_TRY(f("translucency", [&] { return r.f32(); }));
  v.luminosity = QN_TRY(f("luminosity", [&] { return r.f32(); }));
  v.diffuse = QN_TRY(f("diffuse", [&] { return r.f32(); }));
  return v;
}

RecordResult<Surface> Surface::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r);
}

}  // namespace quarnell::dat

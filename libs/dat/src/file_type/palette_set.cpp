/*
 * Reads a PaletteSet: an id, a u32 count, and that many u32 palette ids, each field read through
 * Fields under its name; unpack reads one from a byte span.
 */
#include "quarnell/dat/file_type/palette_set.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

RecordResult<PaletteSet> PaletteSet::read(Reader& r) {
  Fields f(r, "PaletteSet");
  PaletteSet v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  const std::uint32_t num_palettes = QN_TRY(f("num_palettes", [&] { return r.u32(); }));
  v.palettes = QN_TRY(f("palettes", [&] {
    return read_counted(r, num_palettes, read_u32);
  }));
  return v;
}

RecordResult<PaletteSet> PaletteSet::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r);
}

}  // namespace quarnell::dat

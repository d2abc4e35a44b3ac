/*
 * Reads palettes as an id and a counted list of u32 colours, and copies ranges of colours from one
 * palette into the same positions of another, either by colour index or in the stored units of 8
 * colours.
 */
#include "quarnell/dat/file_type/palette.hpp"

#include <algorithm>

#include "quarnell/dat/fields.hpp"
#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

RecordResult<Palette> Palette::read(Reader& r) {
  Fields f(r, "Palette");
  Palette v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  v.colors = QN_TRY(f("colors", [&] {
    // The colour count is read as an i32 by read_i32_counted.
    return read_i32_counted(r, read_u32);
  }));
  return v;
}

RecordResult<Palette> Palette::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r);
}

// Copies colours offset to offset + count - 1 into the same positions; false if the range goes
// past the end of either palette, in which case nothing is copied. With 16 colours in each, offset
// 8 and count 8 succeed, while count 9 fails.
bool splice(Palette& destination, const Palette& source, std::uint64_t offset, std::uint64_t count) {
  // offset + count is formed without wrapping: a sum past 64 bits fits neither palette.
  if (count > UINT64_MAX - offset) return false;
  const std::uint64_t end = offset + count;
  // The destination is never resized, so the range has to fit in both palettes.
  if (end > destination.colors.size() || end > source.colors.size()) return false;
  std::copy(source.colors.begin() + static_cast<std::ptrdiff_t>(offset),
            source.colors.begin() + static_cast<std::ptrdiff_t>(end),
            destination.colors.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

bool splice_wire(Palette& destination, const Palette& source, std::uint64_t offset,
                 std::uint64_t count) {
  constexpr std::uint64_t kColoursPerUnit = 8;
  // Wire values count units of 8 colours, and the multiplication is refused if it would wrap;
  // offset 2 and count 1 copy colours 16 to 23.
  if (offset > UINT64_MAX / kColoursPerUnit || count > UINT64_MAX / kColoursPerUnit) return false;
  return splice(destination, source, offset * kColoursPerUnit, count * kColoursPerUnit);
}

}  // namespace quarnell::dat

// Palette records (portal identifiers 0x04xxxxxx): a list of colours 0xAARRGGBB that the palettised
// texture formats index, and the splice that overlays a range of one palette onto another.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Stored: id (u32), colour count (i32), then the colours (u32 each). Bytes after the last colour
// are ignored.
struct Palette {
  std::uint32_t id = 0;
  std::vector<std::uint32_t> colors;  // 0xAARRGGBB: alpha in the top byte, then red, green, blue

  static RecordResult<Palette> read(Reader& reader);
  static RecordResult<Palette> unpack(std::span<const std::uint8_t> bytes);

  friend bool operator==(const Palette&, const Palette&) = default;
};

// Copies source colours offset .. offset + count - 1 onto the destination's colours at the same
// positions. A range that does not fit both palettes is refused whole: nothing is copied and the
// result is false.
bool splice(Palette& destination, const Palette& source, std::uint64_t offset, std::uint64_t count);
// splice with the offset and the count in units of 8 colours, as records store them.
bool splice_wire(Palette& destination, const Palette& source, std::uint64_t offset,
                 std::uint64_t count);

}  // namespace quarnell::dat

// Palette set records (portal identifiers 0x0Fxxxxxx): a list of palette identifiers.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Stored: id (u32), num_palettes (u32), then that many palette identifiers (u32 each).
struct PaletteSet {
  std::uint32_t id = 0;
  std::vector<std::uint32_t> palettes;  // in stored order

  static RecordResult<PaletteSet> read(Reader& reader);
  static RecordResult<PaletteSet> unpack(std::span<const std::uint8_t> bytes);

  friend bool operator==(const PaletteSet&, const PaletteSet&) = default;
};

}  // namespace quarnell::dat

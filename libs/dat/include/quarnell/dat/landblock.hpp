// The cell landblock record: one 192 m square of the world as a 9 x 9 grid of vertex heights and
// terrain words, with the per-vertex accessors and the terrain word fields.
//
// Record layout (little-endian, 251 bytes; anything after them is ignored):
//   0    u32        id           0xXXYYFFFF for the landblock at XX, YY
//   4    u32        has_objects  flag word, kept whole
//   8    81 x u16   terrain      one terrain word per vertex
//   170  81 x u8    height       one height byte per vertex
//
// Vertex (x, y), x and y in 0..8, is element x * 9 + y of both lists: x runs east (the XX axis), y
// runs north (the YY axis), (0, 0) is the south-west corner and neighbouring vertices are 24 m apart.
//
// Terrain word: bits 0-1 road value (0 = no road), bits 2-6 terrain type code, bits 7-10 unused,
// bits 11-15 scenery index.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Vertices along one side of a landblock.
inline constexpr std::size_t LANDBLOCK_SIDE = 9;
inline constexpr std::size_t LANDBLOCK_VERTICES = LANDBLOCK_SIDE * LANDBLOCK_SIDE;

// One value per landblock vertex, indexed [x][y].
template <class T>
using LandblockGrid = std::array<std::array<T, LANDBLOCK_SIDE>, LANDBLOCK_SIDE>;

struct CellLandblock {
  static constexpr std::size_t RECORD_SIZE = 251;

  std::uint32_t id = 0;
  std::uint32_t has_objects = 0;
  std::array<std::uint16_t, LANDBLOCK_VERTICES> terrain{};
  std::array<std::uint8_t, LANDBLOCK_VERTICES> height{};

  // Declared field by field: a failing field adds "While parsing field '{field}' in CellLandblock".
  static RecordResult<CellLandblock> read(Reader& reader);
  static RecordResult<CellLandblock> unpack(std::span<const std::uint8_t> bytes);

  // The terrain word of vertex (x, y); 0 outside the grid.
  std::uint16_t terrain_at(std::uint32_t x, std::uint32_t y) const;
  // The height byte of vertex (x, y); 0 outside the grid, like terrain_at.
  std::uint8_t height_at(std::uint32_t x, std::uint32_t y) const;

  friend bool operator==(const CellLandblock&, const CellLandblock&) = default;
};

constexpr std::uint8_t terrain_road(std::uint16_t word) { return static_cast<std::uint8_t>(word & 3u); }
constexpr std::uint8_t terrain_type(std::uint16_t word) {
  return static_cast<std::uint8_t>((word >> 2) & 0x1Fu);
}
constexpr std::uint8_t terrain_scenery(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 11); }

// The per-vertex inputs of the terrain mesh, indexed [x][y]: heights as height byte times
// `metres_per_step` (the retail scale is 2.0), terrain type codes and road values.
LandblockGrid<float> height_grid(const CellLandblock& landblock, float metres_per_step);
LandblockGrid<std::uint8_t> terrain_type_grid(const CellLandblock& landblock);
LandblockGrid<std::uint8_t> terrain_road_grid(const CellLandblock& landblock);

}  // namespace quarnell::dat

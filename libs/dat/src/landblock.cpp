/*
 * Reads a landblock's per-vertex terrain words and height bytes, and gives access to them by grid
 * coordinates. Both arrays are flat, and vertex (x, y) sits at x * LANDBLOCK_SIDE + y. The
 * accessors and the grid builders all use that one mapping through vertex_index. Coordinates
 * outside the grid read as 0 instead of failing. The grid builders turn the flat arrays into
 * LandblockGrid values indexed [x][y]: heights in metres, terrain types or road values.
 */
#include "quarnell/dat/landblock.hpp"

#include <algorithm>

#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {
namespace {

constexpr bool in_grid(std::uint32_t x, std::uint32_t y) {
  return x < LANDBLOCK_SIDE && y < LANDBLOCK_SIDE;
}
// x is the major index. For example, (2, 3) lands at 2 * LANDBLOCK_SIDE + 3.
constexpr std::size_t vertex_index(std::uint32_t x, std::uint32_t y) {
  return std::size_t{x} * LANDBLOCK_SIDE + y;
}

template <class T, class Convert>
LandblockGrid<T> grid_of(Convert&& convert) {
  LandblockGrid<T> grid{};
  for (std::uint32_t x = 0; x < LANDBLOCK_SIDE; ++x) {
    // grid[x][y] is filled from the flat entry at vertex_index(x, y), so the grid keeps the same
    // x-major layout.
    for (std::uint32_t y = 0; y < LANDBLOCK_SIDE; ++y) grid[x][y] = convert(vertex_index(x, y));
  }
  return grid;
}

}  // namespace

RecordResult<CellLandblock> CellLandblock::read(Reader& r) {
  Fields f(r, "CellLandblock");
  CellLandblock v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  v.has_objects = QN_TRY(f("has_objects", [&] { return r.u32(); }));
  // A run of numbers: a short one fails as a fixed-width value does.
  QN_TRY_VOID(f("terrain", [&]() -> RecordResult<void> {
    // Each word is its own u16 read, so a short stream fails at the first missing word, inside the
    // terrain frame.
    for (auto& word : v.terrain) word = QN_TRY(r.u16());
    return {};
  }));
  // The heights are read as one block of bytes, whose shortage the reader words differently.
  const auto heights = QN_TRY(f("height", [&] { return r.counted_bytes(LANDBLOCK_VERTICES); }));
  // counted_bytes takes exactly LANDBLOCK_VERTICES bytes, so the copy fills height completely.
  std::copy(heights.begin(), heights.end(), v.height.begin());
  return v;
}

RecordResult<CellLandblock> CellLandblock::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r);
}

std::uint16_t CellLandblock::terrain_at(std::uint32_t x, std::uint32_t y) const {
  // A coordinate outside the grid gives 0, which cannot be told apart from a stored 0.
  return in_grid(x, y) ? terrain[vertex_index(x, y)] : std::uint16_t{0};
}

std::uint8_t CellLandblock::height_at(std::uint32_t x, std::uint32_t y) const {
  return in_grid(x, y) ? height[vertex_index(x, y)] : std::uint8_t{0};
}

LandblockGrid<float> height_grid(const CellLandblock& landblock, float metres_per_step) {
  // The height bytes are scaled linearly. For example, a stored 10 at 2.0 metres per step gives
  // 20.0.
  return grid_of<float>([&](std::size_t i) { return metres_per_step * static_cast<float>(landblock.height[i]); });
}

LandblockGrid<std::uint8_t> terrain_type_grid(const CellLandblock& landblock) {
  return grid_of<std::uint8_t>([&](std::size_t i) { return terrain_type(landblock.terrain[i]); });
}

LandblockGrid<std::uint8_t> terrain_road_grid(const CellLandblock& landblock) {
  return grid_of<std::uint8_t>([&](std::size_t i) { return terrain_road(landblock.terrain[i]); });
}

}  // namespace quarnell::dat

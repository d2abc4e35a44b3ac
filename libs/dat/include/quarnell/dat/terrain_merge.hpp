// Terrain texture merge: which base terrain, terrain overlays and road overlays a 24 m cell is drawn
// from, with the alpha map and rotation of each overlay, chosen by the client's fixed rule on the
// cell's palette code and a pseudo-random value derived from it.
//
// Palette code (`pcode`, u32):
//   bits 0-4 / 5-9 / 10-14 / 15-19   terrain code of corner 3 / 2 / 1 / 0
//   bits 20-21 / 22-23 / 24-25 / 26-27   road value of corner 3 / 2 / 1 / 0
//   bits 28-31 unused
// Corners run around the cell in index order: corners i and i + 1, and 3 and 0, share a side.
// Corner masks are 4-bit sets with bit i for corner i.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "quarnell/dat/landblock.hpp"

namespace quarnell::dat {

// The base code of a cell that is road at every corner.
inline constexpr std::uint8_t ROAD_TYPE = 32;

// The number of quarter turns (one corner onward each) applied to an alpha map's corner mask.
enum class AlphaRotation : std::uint8_t { Rot0 = 0, Rot90 = 1, Rot180 = 2, Rot270 = 3 };
// The variant name: "Rot0", "Rot90", "Rot180" or "Rot270".
std::string_view debug_string(AlphaRotation rotation);

// Alpha-map codes (corner masks) of the maps an overlay may use. A `corner` entry at position p is
// alpha map p, a `side` entry alpha map p + 4, a `road` entry alpha map p + 5.
struct TexMergeTables {
  std::vector<std::uint32_t> corner;  // single-corner overlays
  std::vector<std::uint32_t> side;    // two-corner overlays
  std::vector<std::uint32_t> road;

  static TexMergeTables retail();
};

struct TerrainOverlay {
  std::size_t alpha_index = 0;
  std::uint32_t tcode = 0;  // the corner mask it covers
  std::uint8_t terrain = 0;
  AlphaRotation rotation = AlphaRotation::Rot0;
  friend bool operator==(const TerrainOverlay&, const TerrainOverlay&) = default;
};

struct RoadOverlay {
  std::uint32_t code = 0;        // the road's corner mask
  std::int32_t alpha_index = 0;  // -1 when no road map fits
  AlphaRotation rotation = AlphaRotation::Rot0;
  friend bool operator==(const RoadOverlay&, const RoadOverlay&) = default;
};

struct TextureMergeInfo {
  std::vector<TerrainOverlay> overlays;  // at most 3
  std::vector<RoadOverlay> roads;        // at most 2
  std::array<std::uint8_t, 4> corners{};  // terrain codes of corners 0 to 3
  bool all_road = false;
  std::uint8_t base = 0;  // ROAD_TYPE when all_road
  friend bool operator==(const TextureMergeInfo&, const TextureMergeInfo&) = default;
};

// Terrain codes of corners 0, 1, 2, 3.
std::array<std::uint8_t, 4> terrain_codes(std::uint32_t pcode);
// The corner road mask: bit i set when corner i's road value is non-zero.
std::uint32_t road_mask(std::uint32_t pcode);
// Builds a pcode; each code is cut to its 5 bits and each road value to its 2.
std::uint32_t pack_pcode(const std::array<std::uint8_t, 4>& terrains, const std::array<std::uint8_t, 4>& roads);

// The cell's pseudo-random value in [0, 1).
double merge_prng(std::uint32_t pcode);

struct TerrainPick {
  std::uint8_t terrain = 0;
  std::uint32_t tcode = 0;
  friend bool operator==(const TerrainPick&, const TerrainPick&) = default;
};
struct TerrainChoice {
  std::uint8_t base = 0;
  std::vector<TerrainPick> overlays;  // at most 3
  friend bool operator==(const TerrainChoice&, const TerrainChoice&) = default;
};
// The base terrain and the overlays over it, in drawing order.
TerrainChoice get_terrain(std::uint32_t pcode);

struct RoadCodes {
  std::uint32_t first = 0;   // 0: none
  std::uint32_t second = 0;  // 0: none
  bool all_road = false;
  friend bool operator==(const RoadCodes&, const RoadCodes&) = default;
};
// The road overlays of a road mask; a three-corner road becomes the two sides meeting at its middle
// corner.
RoadCodes road_codes(std::uint32_t road_mask);

struct AlphaChoice {
  AlphaRotation rotation = AlphaRotation::Rot0;
  std::size_t alpha_index = 0;
  friend bool operator==(const AlphaChoice&, const AlphaChoice&) = default;
};
// Picks position floor(len * prng) of `table` (0 when out of range) and the least rotation that turns
// its code into `mask`; nothing for an empty table or when no rotation fits.
std::optional<AlphaChoice> find_terrain_alpha(std::uint32_t mask, std::span<const std::uint32_t> table,
                                              std::size_t base_index, double prng);

// The merge plan of a cell; absent when a terrain overlay finds no alpha map.
std::optional<TextureMergeInfo> texture_merge_info(std::uint32_t pcode, const TexMergeTables& tables);

// The 24-byte merge record: six slots of code, alpha map, rotation, valid flag (empty slots zero):
// the base, up to three terrain overlays, up to two roads that have an alpha map.
std::array<std::uint8_t, 24> pack_merge_record(const TextureMergeInfo& info);

// The pcode of the landblock cell whose south-west vertex is (x, y), x and y in 0..7. Corner 0 is
// that vertex and the others follow it anticlockwise seen from above: south-east (x + 1, y),
// north-east (x + 1, y + 1), north-west (x, y + 1).
std::uint32_t landblock_cell_pcode(const CellLandblock& landblock, std::uint32_t x, std::uint32_t y);

}  // namespace quarnell::dat

// Terrain noise and the subdivision mesh of a landblock.
//
// The mesh has n x n sub-cells per 24 m cell and combines two surfaces: the collision surface (the
// bilinear interpolation of the 9 x 9 height samples) and a smoother visual surface (bicubic
// Catmull-Rom, which may read edge strips of loaded neighbour landblocks). The visual surface and the
// terrain noise together stay within 0.3 m of the collision surface. Triangle diagonals follow the
// client's per-cell split rule.
//
// Every float step is single precision, one operation at a time in the order written; integer
// hashing wraps. The results match the game client's bit for bit, so do not reorder expressions.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/landblock.hpp"

namespace quarnell::dat {

// ------------------------------------------------------------------------------------------ noise

// Bound of every noise displacement, in metres.
inline constexpr float NOISE_AMPLITUDE_MAX_M = 0.3f;

// Value noise on a 2 m lattice at world position (x, y) in metres, scaled by `scale` and clamped to
// +-NOISE_AMPLITUDE_MAX_M; +0.0 for a scale of zero or below. Pure: the same arguments give the same
// bits everywhere.
float noise_displacement_m(std::uint64_t seed, float x, float y, float scale);

// The noise amplitude of a terrain type code; 0 for the codes that get no noise (water, lava, ...)
// and for every code above 31.
float category_noise_scale(std::uint8_t code);

// ----------------------------------------------------------------------------------------- mesh

// Edge strips of the four neighbour landblocks; an absent strip falls back to reflecting this
// landblock's own samples.
//   east   [i][y] at i * 9 + y: the east neighbour's columns x = 1, 2, standing for x = 9 + i
//   west   [i][y] at i * 9 + y: the west neighbour's columns x = 6, 7, standing for x = -2 + i
//   north  [x][j] at x * 2 + j: the north neighbour's rows y = 1, 2, standing for y = 9 + j
//   south  [x][j] at x * 2 + j: the south neighbour's rows y = 6, 7, standing for y = -2 + j
struct NeighbourEdges {
  using Strip = std::array<float, 18>;
  std::optional<Strip> east;
  std::optional<Strip> west;
  std::optional<Strip> north;
  std::optional<Strip> south;
};

// Vertex (r, c), r and c in 0..W-1, is vertex number r * W + c; r steps east and varies slowest.
struct SubdividedLandblock {
  std::vector<float> positions;     // x, y, z per vertex, metres local to the landblock
  std::vector<float> normals;       // unit normal per vertex
  std::vector<std::uint8_t> codes;  // terrain code of the nearest sample
  std::vector<std::uint8_t> roads;  // road value of the nearest sample
  std::vector<std::uint32_t> indices;  // two triangles per sub-cell, clockwise seen from above
  std::uint32_t vertex_count = 0;   // W * W
  std::uint32_t grid_size = 0;      // W = 8n + 1
  float min_z = 0.0f;
  float max_z = 0.0f;
};

// The largest subdivision factor whose vertex numbers fit in 32 bits.
inline constexpr std::uint32_t MAX_SUBDIV_FACTOR = 8191;

// Builds the mesh of one landblock. `landblock_id` carries the landblock's x coordinate in its top
// byte and its y coordinate in the next; the whole identifier takes part in the noise seed.
// Refuses a factor of 0 ("subdiv_factor must be >= 1"), one above MAX_SUBDIV_FACTOR, and a mesh
// whose lists cannot be allocated.
DatResult<SubdividedLandblock> subdivide_landblock(const LandblockGrid<float>& heights,
                                                   const NeighbourEdges& neighbours,
                                                   std::uint32_t subdiv_factor,
                                                   const LandblockGrid<std::uint8_t>& codes,
                                                   const LandblockGrid<std::uint8_t>& roads,
                                                   std::uint32_t landblock_id, std::uint64_t seed);

// Reflects a sample index about the grid's edge samples without repeating them (-1 -> 1, 9 -> 7),
// limited to 0..8.
std::uint32_t mirror_clamp(std::int32_t i);

// One sample of the visual surface's 4 x 4 patch: the grid inside 0..8, a present neighbour strip
// just outside an edge, the reflected grid otherwise.
float sample_height(const LandblockGrid<float>& heights, const NeighbourEdges& neighbours, std::int32_t x,
                    std::int32_t y);

// The split decision value in [0, 1) of the 24 m cell at global cell coordinates (gx, gy): at 0.5
// or more the cell's diagonal runs south-west to north-east, otherwise south-east to north-west.
double cell_split_value(std::uint32_t gx, std::uint32_t gy);

}  // namespace quarnell::dat

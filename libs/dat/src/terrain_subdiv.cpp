#include "quarnell/dat/terrain_subdiv.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <limits>
#include <new>

#include "client_arith.hpp"

namespace quarnell::dat {
namespace {

using client_arith::saturating_i32;
using client_arith::widen_bits;

// SplitMix64's increment and finaliser multipliers, combined by the noise hash in its own way.
constexpr std::uint64_t K1 = 0x9E3779B97F4A7C15;
constexpr std::uint64_t K2 = 0xBF58476D1CE4E5B9;
constexpr std::uint64_t K3 = 0x94D049BB133111EB;

constexpr std::array<float, 32> kCategoryNoiseScale = {
    1.0f, 0.8f, 0.3f, 0.8f, 0.5f, 1.0f, 1.0f, 1.0f, 1.0f, 0.8f, 0.5f, 0.5f, 0.5f, 1.0f, 1.0f, 0.3f,
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.8f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.3f, 0.8f, 0.8f, 1.0f, 1.0f,
};

// Raised to at least -0.3 first, then lowered to at most 0.3 (a NaN passes through unchanged).
float clamp_to_band(float value) {
  value = value < -NOISE_AMPLITUDE_MAX_M ? -NOISE_AMPLITUDE_MAX_M : value;
  return value > NOISE_AMPLITUDE_MAX_M ? NOISE_AMPLITUDE_MAX_M : value;
}

// ------------------------------------------------------------------------------------------ noise

float fade(float f) { return (((f * 6.0f) + -15.0f) * f + 10.0f) * ((f * f) * f); }

// One axis of the noise lattice at a coordinate in metres: the faded fraction inside the 2 m cell
// and the cell's lower and upper lattice coordinates, widened to 64 bits.
struct NoiseLattice {
  float fade = 0.0f;
  std::uint64_t lo = 0;
  std::uint64_t hi = 0;
};

NoiseLattice noise_lattice(float coord_m) {
  const float p = coord_m * 0.5f;
  const std::int32_t cell = saturating_i32(std::floor(p));
  const float frac = p - static_cast<float>(cell);
  const std::uint32_t bits = static_cast<std::uint32_t>(cell);
  return {fade(frac), widen_bits(cell), std::uint64_t{bits + 1u}};  // the next cell wraps at 32 bits
}

// The x half of a corner's hash (h1), which depends on x and the spread seed only; a mesh computes
// it once per row.
struct NoiseRow {
  float fade = 0.0f;
  std::uint64_t h1_lo = 0;
  std::uint64_t h1_hi = 0;
};

std::uint64_t hash_x(std::uint64_t spread_seed, std::uint64_t cx) {
  return std::rotl((cx * K2) ^ spread_seed, 31) * K3;
}

NoiseRow noise_row(std::uint64_t spread_seed, float x_m) {
  const NoiseLattice x = noise_lattice(x_m);
  return {x.fade, hash_x(spread_seed, x.lo), hash_x(spread_seed, x.hi)};
}

// The y half: the lattice coordinates multiplied by K1, once per column.
NoiseLattice noise_column(float y_m) {
  NoiseLattice y = noise_lattice(y_m);
  y.lo *= K1;
  y.hi *= K1;
  return y;
}

// The value in [-1, 1) of the lattice corner whose x half is h1 and whose y coordinate times K1 is
// `cy_k1`.
float corner_value(std::uint64_t h1, std::uint64_t cy_k1) {
  const std::uint64_t h2 = std::rotl(h1 ^ cy_k1, 31) * K2;
  const std::uint64_t h3 = (h2 ^ (h2 >> 27)) * K3;
  const auto h4 = static_cast<std::uint32_t>(h3 ^ (h3 >> 31));
  const float q = static_cast<float>(h4 >> 8);  // 24 bits: exact in single precision
  return ((q * 0x1p-24f) * 2.0f) - 1.0f;
}

float blend_noise(const NoiseRow& row, const NoiseLattice& column, float scale) {
  const float w00 = corner_value(row.h1_lo, column.lo);
  const float w10 = corner_value(row.h1_hi, column.lo);
  const float w01 = corner_value(row.h1_lo, column.hi);
  const float w11 = corner_value(row.h1_hi, column.hi);
  const float a = (w10 - w00) * row.fade + w00;
  const float b = (w11 - w01) * row.fade + w01;
  const float n = (b - a) * column.fade + a;
  return clamp_to_band((scale * n) * NOISE_AMPLITUDE_MAX_M);
}

// ----------------------------------------------------------------------------------------- mesh

// Catmull-Rom through p1 (t = 0) and p2 (t = 1), with t2 = t * t and t3 = t * t2 given.
float catmull_rom(float p0, float p1, float p2, float p3, float t, float t2, float t3) {
  const float a3 = ((p1 * 3.0f - p0) - p2 * 3.0f) + p3;
  const float a2 = ((p1 * -5.0f + (p0 + p0)) + p2 * 4.0f) - p3;
  const float inner = a2 * t2 + a3 * t3;
  const float lin = (p2 - p0) * t + inner;
  return ((p1 + p1) + lin) * 0.5f;
}

// Nearest sample index of a grid coordinate: halves round away from zero, negatives give 0, the
// result is at most 8.
std::uint32_t nearest_sample(float u) {
  const float rounded = std::round(u);
  if (!(rounded > 0.0f)) return 0;
  if (rounded >= 8.0f) return 8;
  return static_cast<std::uint32_t>(rounded);
}

// Everything about one grid line (a row r or a column c) that does not depend on the other axis:
// the mesh computes it once per line.
struct MeshLine {
  float pos_m = 0.0f;       // r * step, the local coordinate
  std::int32_t cell = 0;    // collision cell 0..7
  float frac = 0.0f;        // position inside the collision cell, 0..1
  std::int32_t spline = 0;  // first spline sample floor(u), not clamped
  float t = 0.0f, t2 = 0.0f, t3 = 0.0f;
  std::uint32_t nearest = 0;  // nearest sample, for the code and road
};

MeshLine mesh_line(std::uint32_t i, float inv, float step) {
  MeshLine line;
  const float u = inv * static_cast<float>(i);
  line.pos_m = static_cast<float>(i) * step;
  const float uc = std::clamp(u, 0.0f, 8.0f);
  line.cell = std::clamp(saturating_i32(std::floor(uc)), 0, 7);
  line.frac = uc - static_cast<float>(line.cell);
  line.spline = saturating_i32(std::floor(u));
  line.t = u - static_cast<float>(line.spline);
  line.t2 = line.t * line.t;
  line.t3 = line.t * line.t2;
  line.nearest = nearest_sample(u);
  return line;
}

float bilinear(const LandblockGrid<float>& h, const MeshLine& row, const MeshLine& col) {
  const auto cx = static_cast<std::size_t>(row.cell);
  const auto cy = static_cast<std::size_t>(col.cell);
  const float fx = row.frac;
  const float fy = col.frac;
  const float a = h[cx][cy] * (1.0f - fx);
  const float b = h[cx + 1][cy] * fx;
  const float c = h[cx][cy + 1] * (1.0f - fx);
  const float d = h[cx + 1][cy + 1] * fx;
  return d * fy + (c * fy + (b * (1.0f - fy) + a * (1.0f - fy)));
}

// The visual surface reads samples -1..10 on both axes (and -2 never); this table holds
// sample_height for -2..10 so that a vertex reads its 4 x 4 patch without the rules.
constexpr std::int32_t kPatchFirst = -2;
constexpr std::size_t kPatchSide = 13;
using SampleTable = std::array<std::array<float, kPatchSide>, kPatchSide>;

SampleTable sample_table(const LandblockGrid<float>& heights, const NeighbourEdges& neighbours) {
  SampleTable table{};
  for (std::size_t x = 0; x < kPatchSide; ++x) {
    for (std::size_t y = 0; y < kPatchSide; ++y) {
      table[x][y] = sample_height(heights, neighbours, static_cast<std::int32_t>(x) + kPatchFirst,
                                  static_cast<std::int32_t>(y) + kPatchFirst);
    }
  }
  return table;
}

float visual_height(const SampleTable& samples, const MeshLine& row, const MeshLine& col) {
  // Spline bases lie in 0..8, so the patch spans -1..10 and stays inside the table.
  assert(row.spline >= 0 && row.spline <= 8 && col.spline >= 0 && col.spline <= 8);
  const auto x0 = static_cast<std::size_t>(row.spline - 1 - kPatchFirst);
  const auto y0 = static_cast<std::size_t>(col.spline - 1 - kPatchFirst);
  std::array<float, 4> q{};
  for (std::size_t j = 0; j < 4; ++j) {
    const std::size_t y = y0 + j;
    q[j] = catmull_rom(samples[x0][y], samples[x0 + 1][y], samples[x0 + 2][y], samples[x0 + 3][y], row.t,
                       row.t2, row.t3);
  }
  return catmull_rom(q[0], q[1], q[2], q[3], col.t, col.t2, col.t3);
}

// The triangle diagonals of the 8 x 8 cells of a landblock, true for south-west to north-east.
using SplitTable = std::array<std::array<bool, 8>, 8>;

SplitTable split_table(std::uint32_t lbx, std::uint32_t lby) {
  SplitTable table{};
  for (std::uint32_t x = 0; x < 8; ++x) {
    for (std::uint32_t y = 0; y < 8; ++y) table[x][y] = cell_split_value(x + 8 * lbx, y + 8 * lby) >= 0.5;
  }
  return table;
}

DatError factor_error(std::string message) { return DatError::other(std::move(message)); }

}  // namespace

float noise_displacement_m(std::uint64_t seed, float x, float y, float scale) {
  if (!(scale > 0.0f)) return 0.0f;
  const std::uint64_t spread_seed = seed * K1;
  return blend_noise(noise_row(spread_seed, x), noise_column(y), scale);
}

float category_noise_scale(std::uint8_t code) {
  return code < kCategoryNoiseScale.size() ? kCategoryNoiseScale[code] : 0.0f;
}

std::uint32_t mirror_clamp(std::int32_t i) {
  const std::int64_t wide = i;
  const std::int64_t m = wide < 0 ? -wide : (wide > 8 ? 16 - wide : wide);
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(m, 0, 8));
}

float sample_height(const LandblockGrid<float>& heights, const NeighbourEdges& neighbours, std::int32_t x,
                    std::int32_t y) {
  const auto in_grid = [](std::int32_t i) { return i >= 0 && i <= 8; };
  const auto at = [](std::int32_t i) { return static_cast<std::size_t>(i); };
  if (in_grid(x) && in_grid(y)) return heights[at(x)][at(y)];
  if (in_grid(y)) {
    if ((x == 9 || x == 10) && neighbours.east) return (*neighbours.east)[at(x - 9) * 9 + at(y)];
    if ((x == -2 || x == -1) && neighbours.west) return (*neighbours.west)[at(x + 2) * 9 + at(y)];
  }
  if (in_grid(x)) {
    if ((y == 9 || y == 10) && neighbours.north) return (*neighbours.north)[at(x) * 2 + at(y - 9)];
    if ((y == -2 || y == -1) && neighbours.south) return (*neighbours.south)[at(x) * 2 + at(y + 2)];
  }
  return heights[mirror_clamp(x)][mirror_clamp(y)];
}

double cell_split_value(std::uint32_t gx, std::uint32_t gy) {
  const std::uint32_t p = gx * 0x0CCAC033u + 0x6C1AC587u;
  const std::uint32_t q = gx * 0xBDE41C43u + 0xAE6470DBu;
  return client_arith::unit_from_u32(gy * p + q);
}

DatResult<SubdividedLandblock> subdivide_landblock(const LandblockGrid<float>& heights,
                                                   const NeighbourEdges& neighbours,
                                                   std::uint32_t subdiv_factor,
                                                   const LandblockGrid<std::uint8_t>& codes,
                                                   const LandblockGrid<std::uint8_t>& roads,
                                                   std::uint32_t landblock_id, std::uint64_t seed) {
  const std::uint32_t n = subdiv_factor;
  if (n == 0) return std::unexpected(factor_error("subdiv_factor must be >= 1"));
  if (n > MAX_SUBDIV_FACTOR) {
    return std::unexpected(factor_error(fmt::format(
        "subdiv_factor {} is too large: vertex numbers are 32-bit, so it must be <= {}", n, MAX_SUBDIV_FACTOR)));
  }
  const std::uint32_t w = 8 * n + 1;
  const std::size_t vertices = std::size_t{w} * w;
  const std::size_t sub_cells = std::size_t{w - 1} * (w - 1);

  SubdividedLandblock mesh;
  mesh.grid_size = w;
  mesh.vertex_count = static_cast<std::uint32_t>(vertices);
  try {
    mesh.positions.resize(3 * vertices);
    mesh.normals.resize(3 * vertices);
    mesh.codes.resize(vertices);
    mesh.roads.resize(vertices);
    mesh.indices.resize(6 * sub_cells);
  } catch (const std::bad_alloc&) {
    return std::unexpected(factor_error(
        fmt::format("subdiv_factor {}: the mesh of {} vertices cannot be allocated", n, vertices)));
  }

  const float inv = 1.0f / static_cast<float>(n);
  const float step = 24.0f / static_cast<float>(n);
  const std::uint32_t lbx = landblock_id >> 24;
  const std::uint32_t lby = (landblock_id >> 16) & 0xFFu;
  const auto ox = static_cast<float>(lbx * 192);
  const auto oy = static_cast<float>(lby * 192);
  const std::uint64_t noise_seed = seed * K1 + std::uint64_t{landblock_id};
  const std::uint64_t spread_seed = noise_seed * K1;
  const bool smooth = n != 1;

  // Columns share everything that depends on c alone.
  std::vector<MeshLine> columns(w);
  std::vector<NoiseLattice> noise_columns(w);
  for (std::uint32_t c = 0; c < w; ++c) {
    columns[c] = mesh_line(c, inv, step);
    noise_columns[c] = noise_column(columns[c].pos_m + oy);
  }
  const SampleTable samples = sample_table(heights, neighbours);

  float min_z = std::numeric_limits<float>::infinity();
  float max_z = -std::numeric_limits<float>::infinity();
  for (std::uint32_t r = 0; r < w; ++r) {
    const MeshLine row = mesh_line(r, inv, step);
    const NoiseRow noise = noise_row(spread_seed, row.pos_m + ox);
    for (std::uint32_t c = 0; c < w; ++c) {
      const MeshLine& col = columns[c];
      const std::size_t v = std::size_t{r} * w + c;
      const float bil = bilinear(heights, row, col);
      const float vis = smooth ? visual_height(samples, row, col) : heights[r][c];
      const float off = clamp_to_band(vis - bil);

      const std::uint8_t code = codes[row.nearest][col.nearest];
      mesh.codes[v] = code;
      mesh.roads[v] = roads[row.nearest][col.nearest];

      const float scale = category_noise_scale(code);
      const float nz = smooth && scale != 0.0f ? blend_noise(noise, noise_columns[c], scale) : 0.0f;
      const float nz_kept = clamp_to_band(nz + off) - off;
      const float base = bil + off;
      const float z = base + nz_kept;
      min_z = std::min(z, min_z);
      max_z = std::max(z, max_z);
      mesh.positions[3 * v] = row.pos_m;
      mesh.positions[3 * v + 1] = col.pos_m;
      mesh.positions[3 * v + 2] = z;
    }
  }
  mesh.min_z = min_z;
  mesh.max_z = max_z;

  const auto z_at = [&](std::uint32_t r, std::uint32_t c) { return mesh.positions[3 * (std::size_t{r} * w + c) + 2]; };
  for (std::uint32_t r = 0; r < w; ++r) {
    const std::uint32_t r_lo = r == 0 ? 0 : r - 1;
    const std::uint32_t r_hi = std::min(r + 1, w - 1);
    const float dx = static_cast<float>(r_hi - r_lo) * step;
    for (std::uint32_t c = 0; c < w; ++c) {
      const std::uint32_t c_lo = c == 0 ? 0 : c - 1;
      const std::uint32_t c_hi = std::min(c + 1, w - 1);
      const float dy = static_cast<float>(c_hi - c_lo) * step;
      const float zx = z_at(r_hi, c) - z_at(r_lo, c);
      const float zy = z_at(r, c_hi) - z_at(r, c_lo);
      const float nx = -zx * dy;
      const float ny = -zy * dx;
      const float nz = dy * dx;
      const float len = std::sqrt((ny * ny + nx * nx) + nz * nz);
      const float divisor = std::max(len, 1e-6f);
      const std::size_t v = std::size_t{r} * w + c;
      mesh.normals[3 * v] = nx / divisor;
      mesh.normals[3 * v + 1] = ny / divisor;
      mesh.normals[3 * v + 2] = nz / divisor;
    }
  }

  const SplitTable splits = split_table(lbx, lby);
  std::size_t out = 0;
  for (std::uint32_t a = 0; a + 1 < w; ++a) {
    for (std::uint32_t k = 0; k + 1 < w; ++k) {
      const std::uint32_t i00 = a * w + k;  // south-west
      const std::uint32_t i01 = i00 + 1;    // north-west
      const std::uint32_t i10 = i00 + w;    // south-east
      const std::uint32_t i11 = i10 + 1;    // north-east
      const std::array<std::uint32_t, 6> triangles =
          splits[a / n][k / n] ? std::array<std::uint32_t, 6>{i01, i11, i00, i11, i10, i00}
                               : std::array<std::uint32_t, 6>{i00, i01, i10, i10, i01, i11};
      std::copy(triangles.begin(), triangles.end(), mesh.indices.begin() + static_cast<std::ptrdiff_t>(out));
      out += 6;
    }
  }
  return mesh;
}

}  // namespace quarnell::dat

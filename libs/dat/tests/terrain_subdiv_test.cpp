/*
 * Tests the landblock terrain subdivision: the seeded noise displacement, the per-category noise
 * scales, the cell diagonal split, mirror clamping of sample indices, sampling from neighbour
 * strips, and the subdivided mesh built from all of them. Helpers build uniform, formula-driven or
 * random 9×9 height grids, then run subdivide_landblock with a uniform terrain code and all-zero
 * roads. reference_noise and bilinear_reference recompute the noise and the bilinear collision
 * surface on their own, so mesh values can be checked bit for bit or within the ±0.3 noise band.
 * Vertex heights are read from the flat positions array, three floats per vertex in row-major
 * order, with rows following the grid's first index. One test runs on a landblock loaded through
 * the test cell-archive support and skips when that returns nothing.
 */
#include "quarnell/dat/terrain_subdiv.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

#include "support/cell_archive.hpp"

namespace quarnell::dat {
namespace {

// Its two high bytes act as landblock coordinates: the tests multiply them by 8 to get global cell
// coordinates and by 192 to get world position.
constexpr std::uint32_t kLandblock = 0xA9B40000;
constexpr std::uint64_t kSeed = 0xC0FFEE;
constexpr std::uint8_t kWater = 16;
constexpr std::uint8_t kStone = 0;
constexpr std::uint8_t kSnow = 15;

// Bit patterns let tests tell -0.0 from +0.0 and demand exact equality rather than a tolerance.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Fills every column, so all 81 entries of the 9×9 grid hold the same value.
template <class T>
LandblockGrid<T> grid(T value) {
  LandblockGrid<T> g{};
  for (auto& column : g) column.fill(value);
  return g;
}

// Calls f(x, y) for g[x][y]; the outer index is the first coordinate, which becomes the mesh row.
template <class F>
LandblockGrid<float> heights_from(F&& f) {
  LandblockGrid<float> g{};
  for (int x = 0; x < 9; ++x) {
    for (int y = 0; y < 9; ++y) g[x][y] = f(static_cast<float>(x), static_cast<float>(y));
  }
  return g;
}

// A fixed seed makes the heights repeatable across runs, with each value drawn from [0, 120).
LandblockGrid<float> random_heights(std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<float> dist(0.0f, 120.0f);
  return heights_from([&](float, float) { return dist(gen); });
}

// Every vertex gets the same terrain code and road value 0, so noise depends only on the chosen
// category. A failed subdivision is reported with its error text.
SubdividedLandblock mesh_of(const LandblockGrid<float>& heights, std::uint32_t n, std::uint8_t code,
                            std::uint64_t seed = kSeed, const NeighbourEdges& neighbours = {},
                            std::uint32_t landblock_id = kLandblock) {
  auto mesh = subdivide_landblock(heights, neighbours, n, grid(code), grid<std::uint8_t>(0), landblock_id, seed);
  EXPECT_TRUE(mesh) << mesh.error().to_string();
  return std::move(mesh).value();
}

// Row r and column c index a grid_size-wide row-major vertex array; each vertex holds x, y, z, so
// z sits at offset 2.
float z_of(const SubdividedLandblock& m, std::uint32_t r, std::uint32_t c) {
  return m.positions[3 * (std::size_t{r} * m.grid_size + c) + 2];
}

// The collision surface, computed independently in double precision.
double bilinear_reference(const LandblockGrid<float>& h, double u, double v) {
  // Clamping the cell index to 7 lets u = 8 use cell 7 with fx = 1, which returns the edge sample
  // h[8] without reading past the grid.
  const int cx = std::min(static_cast<int>(u), 7);
  const int cy = std::min(static_cast<int>(v), 7);
  const double fx = u - cx;
  const double fy = v - cy;
  return h[cx][cy] * (1 - fx) * (1 - fy) + h[cx + 1][cy] * fx * (1 - fy) + h[cx][cy + 1] * (1 - fx) * fy +
         h[cx + 1][cy + 1] * fx * fy;
}

// The noise written straight from its definition, one call per position with no shared row work,
// to hold the mesh's and the function's shortcuts to the same bits.
float reference_noise(std::uint64_t seed, float x, float y, float scale) {
  constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15, k2 = 0xBF58476D1CE4E5B9, k3 = 0x94D049BB133111EB;
  // Zero, negative and -infinity scales all return +0.0, which the NoScaleGivesPositiveZero test
  // checks by bit pattern.
  if (scale <= 0.0f) return 0.0f;
  // Halving puts lattice points two world units apart; for example x = 123 gives px = 61.5, midway
  // between lattice points 61 and 62.
  const float px = x * 0.5f, py = y * 0.5f;
  const auto ix = static_cast<std::int32_t>(std::floor(px)), iy = static_cast<std::int32_t>(std::floor(py));
  const float fx = px - static_cast<float>(ix), fy = py - static_cast<float>(iy);
  // This is the quintic 6f^5 - 15f^4 + 10f^3, written in this exact operation order so the float
  // rounding matches bit for bit.
  const auto fade = [](float f) { return (((f * 6) + (-15)) * f + 10) * ((f * f) * f); };
  const float ux = fade(fx), uy = fade(fy);
  const std::uint64_t s = seed * k1;
  const auto value = [&](std::int32_t cx, std::int32_t cy) {
    const std::uint64_t x64 = static_cast<std::uint32_t>(cx), y64 = static_cast<std::uint32_t>(cy);
    const std::uint64_t h1 = std::rotl(x64 * k2 ^ s, 31) * k3;
    const std::uint64_t h2 = std::rotl(h1 ^ (y64 * k1), 31) * k2;
    const std::uint64_t h3 = (h2 ^ (h2 >> 27)) * k3;
    const auto h4 = static_cast<std::uint32_t>(h3 ^ (h3 >> 31));
    // The top 24 bits of h4 become q, and q / 2^24 * 2 - 1 lies in [-1, 1).
    const float q = static_cast<float>(h4 >> 8);
    return q * (1.0f / 16777216.0f) * 2.0f - 1.0f;
  };
  // Stepping through uint32 lets INT32_MAX move to the next cell without signed overflow.
  const auto next = [](std::int32_t i) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(i) + 1u); };
  const float w00 = value(ix, iy), w10 = value(next(ix), iy), w01 = value(ix, next(iy)),
              w11 = value(next(ix), next(iy));
  const float a = (w10 - w00) * ux + w00;
  const float b = (w11 - w01) * ux + w01;
  const float n = (b - a) * uy + a;
  // With |n| < 1, any scale up to 1 stays under 0.3 and only the clamp-free product matters.
  // Larger scales, such as the 10 in WorkedExampleSeed42, hit the ±0.3 limit.
  return std::min(std::max((scale * n) * 0.3f, -0.3f), 0.3f);
}

// ------------------------------------------------------------------------------------------ noise

TEST(TerrainNoise, NoScaleGivesPositiveZero) {
  for (const float scale : {0.0f, -0.0f, -1.0f, -std::numeric_limits<float>::infinity()}) {
    EXPECT_EQ(bits(noise_displacement_m(42, 100.0f, 200.0f, scale)), 0u) << scale;
  }
}

TEST(TerrainNoise, WorkedExampleSeed42) {
  // (122, 456) is the lattice point (61, 228), whose h4 is 0x86EE071A: the value is
  // 0x86EE07 / 2^23 - 1 = 454151 / 2^23, scaled by 0.3 and nothing else.
  const float corner = 454151.0f / 8388608.0f;
  // At a lattice point fx = fy = 0, so the fade weights are 0 and the result is w00 alone.
  EXPECT_EQ(bits(noise_displacement_m(42, 122.0f, 456.0f, 1.0f)), bits((1.0f * corner) * 0.3f));
  EXPECT_EQ(bits(noise_displacement_m(42, 122.0f, 456.0f, 0.5f)), bits((0.5f * corner) * 0.3f));

  // x = 123 is halfway between two lattice columns, so this value blends two corner hashes.
  const float mid = noise_displacement_m(42, 123.0f, 456.0f, 1.0f);
  EXPECT_NEAR(mid, -0.0933527f, 1e-7f);
  EXPECT_EQ(bits(mid), bits(reference_noise(42, 123.0f, 456.0f, 1.0f)));
  // Amplitudes above 1 are clamped to the band.
  EXPECT_EQ(noise_displacement_m(42, 123.0f, 456.0f, 10.0f), -NOISE_AMPLITUDE_MAX_M);
}

TEST(TerrainNoise, MatchesItsDefinitionBitForBit) {
  // Negative coordinates take the floor (cell -1 hashes as 0xFFFFFFFF); large ones saturate.
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<float> coord(-3000.0f, 50000.0f);
  // The first seven iterations pair fixed[i] with fixed[6 - i]. For example, i = 0 tests (-0.5,
  // 49152), so each fixed value appears once as x and once as y.
  const float fixed[] = {-0.5f, -2.0f, -1e-3f, 0.0f, 1.999f, 2.0f, 49152.0f};
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t seed = gen();
    const float x = i < 7 ? fixed[i] : coord(gen);
    const float y = i < 7 ? fixed[6 - i] : coord(gen);
    // Every third case uses full scale and the rest use 0.8, so both the unscaled and the scaled
    // product paths are compared.
    const float scale = (i % 3 == 0) ? 1.0f : 0.8f;
    ASSERT_EQ(bits(noise_displacement_m(seed, x, y, scale)), bits(reference_noise(seed, x, y, scale)))
        << seed << " " << x << " " << y;
  }
}

TEST(TerrainNoise, CategoryScales) {
  for (const std::uint8_t code : {16, 17, 18, 19, 20, 22, 23, 32, 200, 255}) {
    EXPECT_EQ(category_noise_scale(code), 0.0f) << int{code};
  }
  EXPECT_EQ(category_noise_scale(kStone), 1.0f);
  EXPECT_EQ(category_noise_scale(kSnow), 0.3f);
  EXPECT_EQ(category_noise_scale(21), 0.8f);
  EXPECT_EQ(category_noise_scale(27), 0.3f);
  EXPECT_EQ(category_noise_scale(31), 1.0f);
  // Neither scale reaches the clamp, so snow noise is exactly 0.3 of stone noise up to float
  // rounding.
  for (const float x : {3.0f, 17.5f, 100.25f}) {
    const float stone = noise_displacement_m(9, x, 11.0f, category_noise_scale(kStone));
    const float snow = noise_displacement_m(9, x, 11.0f, category_noise_scale(kSnow));
    EXPECT_NEAR(snow, 0.3f * stone, 1e-7f);
  }
}

// ------------------------------------------------------------------------------------------- mesh

TEST(TerrainMesh, SizesFollowTheFactor) {
  struct Case {
    std::uint32_t n, grid, vertices, floats, indices;
  };
  // Each case is a grid of 8n + 1 and (8n + 1)^2 vertices with three floats each, plus 8n × 8n
  // quads of two triangles. For n = 2 that gives 17, 289, 867 and 16 × 16 × 6 = 1536 indices.
  const Case cases[] = {
      {1, 9, 81, 243, 384}, {2, 17, 289, 867, 1536}, {4, 33, 1089, 3267, 6144}, {8, 65, 4225, 12675, 24576}};
  const auto heights = random_heights(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const auto m = mesh_of(heights, c.n, kStone);
    EXPECT_EQ(m.grid_size, c.grid);
    EXPECT_EQ(m.vertex_count, c.vertices);
    EXPECT_EQ(m.positions.size(), c.floats);
    EXPECT_EQ(m.normals.size(), c.floats);
    EXPECT_EQ(m.codes.size(), c.vertices);
    EXPECT_EQ(m.roads.size(), c.vertices);
    EXPECT_EQ(m.indices.size(), c.indices);
    for (const std::uint32_t i : m.indices) ASSERT_LT(i, c.vertices);
  }
}

TEST(TerrainMesh, RefusesFactorsOutsideTheVertexRange) {
  struct Case {
    std::uint32_t n;
    std::string text;
  };
  // The limit follows from the vertex count: n = 8191 gives (65529)^2 = 4,294,049,841 vertices,
  // under 2^32, while n = 8192 gives 65537^2, which is over it.
  const Case cases[] = {
      {0, "Other error: subdiv_factor must be >= 1"},
      {8192, "Other error: subdiv_factor 8192 is too large: vertex numbers are 32-bit, so it must be <= 8191"},
      {0xFFFFFFFF,
       "Other error: subdiv_factor 4294967295 is too large: vertex numbers are 32-bit, so it must be <= 8191"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const auto m = subdivide_landblock(grid(0.0f), {}, c.n, grid<std::uint8_t>(0), grid<std::uint8_t>(0), kLandblock, 1);
    ASSERT_FALSE(m);
    EXPECT_EQ(m.error().kind(), DatError::Kind::Other);
    EXPECT_EQ(m.error().to_string(), c.text);
  }
}

TEST(TerrainMesh, FactorOneReproducesTheSamples) {
  const auto heights = heights_from([](float x, float y) { return x + y; });
  const auto m = mesh_of(heights, 1, 1);
  // At n = 1 the vertices are the samples themselves, 24 units apart in x and y, and heights x + y
  // run from 0 up to 16.
  for (std::uint32_t x = 0; x < 9; ++x) {
    for (std::uint32_t y = 0; y < 9; ++y) {
      const std::size_t v = x * 9 + y;
      EXPECT_NEAR(m.positions[3 * v + 2], static_cast<float>(x + y), 1e-6f);
      EXPECT_EQ(m.positions[3 * v], 24.0f * static_cast<float>(x));
      EXPECT_EQ(m.positions[3 * v + 1], 24.0f * static_cast<float>(y));
    }
  }
  EXPECT_EQ(m.min_z, 0.0f);
  EXPECT_EQ(m.max_z, 16.0f);
}

TEST(TerrainMesh, DiagonalsFollowTheCellSplitRule) {
  // Cell (0, 0) of landblock A9B4 runs south-west to north-east.
  const auto m = mesh_of(grid(0.0f), 1, kStone);
  // At n = 1, vertex 0 is (0, 0), 1 is (0, 1), 9 is (1, 0) and 10 is (1, 1). The two triangles
  // share the 0–10 diagonal.
  EXPECT_EQ(std::vector<std::uint32_t>(m.indices.begin(), m.indices.begin() + 6),
            (std::vector<std::uint32_t>{1, 10, 0, 10, 9, 0}));

  int south_west_to_north_east = 0;
  for (std::uint32_t x = 0; x < 8; ++x) {
    // Global cell coordinates are the landblock byte times 8 plus the local cell. Values of 0.5 or
    // more pick the south-west to north-east diagonal, and 40 of the 64 cells do.
    for (std::uint32_t y = 0; y < 8; ++y) south_west_to_north_east += cell_split_value(0xA9 * 8 + x, 0xB4 * 8 + y) >= 0.5;
  }
  EXPECT_EQ(south_west_to_north_east, 40);

  // All n x n sub-cells of a cell share its diagonal: the first index of a sub-cell's first
  // triangle is its north-west corner exactly when the cell runs south-west to north-east.
  const std::uint32_t n = 3;
  const auto fine = mesh_of(grid(0.0f), n, kStone);
  const std::uint32_t w = fine.grid_size;
  for (std::uint32_t a = 0; a < w - 1; ++a) {
    for (std::uint32_t k = 0; k < w - 1; ++k) {
      // Sub-cell (a, k) owns six consecutive indices, with rows of w - 1 sub-cells. For n = 3, w =
      // 25, and sub-cell row 4 belongs to cell row 4 / 3 = 1.
      const std::uint32_t first = fine.indices[6 * (std::size_t{a} * (w - 1) + k)];
      const bool rising = cell_split_value(0xA9 * 8 + a / n, 0xB4 * 8 + k / n) >= 0.5;
      ASSERT_EQ(first, a * w + k + (rising ? 1 : 0)) << a << "," << k;
    }
  }
}

TEST(TerrainMesh, CellSplitValueUsesTheClientScaleAndWraps) {
  // gx = 0 leaves Q = 0xAE6470DB for gy = 0, scaled by a factor slightly below 2^-32.
  const double scale = std::bit_cast<double>(std::uint64_t{0x3DEFFFFFF79322D5});
  EXPECT_EQ(cell_split_value(0, 0), 2925818075.0 * scale);
  EXPECT_LT(cell_split_value(0, 0), 2925818075.0 / 4294967296.0);
  // gx = 1, gy = 1: P + Q wraps at 32 bits.
  EXPECT_EQ(cell_split_value(1, 1),
            static_cast<double>(static_cast<std::uint32_t>(0x0CCAC033u + 0x6C1AC587u + 0xBDE41C43u + 0xAE6470DBu)) *
                scale);
  // The largest inputs still stay below 1.0, so the 0.5 threshold always splits the range [0, 1).
  EXPECT_LT(cell_split_value(0xFFFFFFFF, 0xFFFFFFFF), 1.0);
}

TEST(TerrainMesh, EveryTriangleIsClockwiseFromAbove) {
  const auto m = mesh_of(random_heights(3), 2, kStone);
  for (std::size_t t = 0; t < m.indices.size(); t += 3) {
    const auto p = [&](std::size_t k) {
      const std::size_t v = m.indices[t + k];
      return std::pair{m.positions[3 * v], m.positions[3 * v + 1]};
    };
    const auto [ax, ay] = p(0);
    const auto [bx, by] = p(1);
    const auto [cx, cy] = p(2);
    // The z part of the cross product of the two edges is negative only for clockwise winding in
    // the x–y plane.
    ASSERT_LT((bx - ax) * (cy - ay) - (by - ay) * (cx - ax), 0.0f) << "triangle " << t / 3;
  }
}

TEST(TerrainMesh, WaterGetsNoNoise) {
  const auto m = mesh_of(grid(50.0f), 4, kWater);
  for (std::size_t v = 0; v < m.vertex_count; ++v) ASSERT_EQ(m.positions[3 * v + 2], 50.0f);
  EXPECT_EQ(m.min_z, 50.0f);
  EXPECT_EQ(m.max_z, 50.0f);

  const auto flat = mesh_of(grid(5.0f), 4, kWater, 1);
  // This is the centre vertex, row 16 and column 16 of the 33-wide grid at n = 4, well away from
  // every edge.
  const std::size_t v = 16 * 33 + 16;
  EXPECT_NEAR(flat.normals[3 * v], 0.0f, 1e-5f);
  EXPECT_NEAR(flat.normals[3 * v + 1], 0.0f, 1e-5f);
  EXPECT_NEAR(flat.normals[3 * v + 2], 1.0f, 1e-5f);
}

TEST(TerrainMesh, NoiseStaysInsideTheBandAndScalesWithTheTerrain) {
  const auto stone = mesh_of(grid(0.0f), 4, kStone);
  const auto snow = mesh_of(grid(0.0f), 4, kSnow);
  float stone_peak = 0.0f, snow_peak = 0.0f;
  bool above = false, below = false;
  for (std::size_t v = 0; v < stone.vertex_count; ++v) {
    const float z = stone.positions[3 * v + 2];
    // 0.30001 allows float rounding just above the 0.3 clamp. The above and below flags require
    // noise of both signs.
    ASSERT_LE(std::fabs(z), 0.30001f);
    above |= z > 0.05f;
    below |= z < -0.05f;
    stone_peak = std::max(stone_peak, std::fabs(z));
    snow_peak = std::max(snow_peak, std::fabs(snow.positions[3 * v + 2]));
  }
  EXPECT_TRUE(above);
  EXPECT_TRUE(below);
  EXPECT_LT(snow_peak, stone_peak);
  EXPECT_NEAR(snow_peak, 0.3f * stone_peak, 0.05f * stone_peak);
}

TEST(TerrainMesh, EveryVertexStaysNearTheCollisionSurface) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    const auto heights = random_heights(seed);
    const auto m = mesh_of(heights, 4, kStone, seed);
    for (std::uint32_t r = 0; r < m.grid_size; ++r) {
      for (std::uint32_t c = 0; c < m.grid_size; ++c) {
        // With n = 4, fine row r maps to sample coordinate r / 4. The 0.3001 tolerance is the
        // noise band plus rounding.
        ASSERT_NEAR(z_of(m, r, c), bilinear_reference(heights, r / 4.0, c / 4.0), 0.3001) << r << "," << c;
      }
    }
  }
}

TEST(TerrainMesh, ControlVerticesOfAPlaneKeepTheirSamples) {
  const auto heights = heights_from([](float x, float y) { return 11.0f * x + 7.0f * y; });
  // Water adds no noise, so only the smoothing could move the control vertices, which sit at every
  // fourth row and column.
  const auto m = mesh_of(heights, 4, kWater, 1);
  for (std::uint32_t x = 0; x < 9; ++x) {
    for (std::uint32_t y = 0; y < 9; ++y) EXPECT_NEAR(z_of(m, 4 * x, 4 * y), heights[x][y], 1e-4f);
  }
}

TEST(TerrainMesh, EastStripBendsTheVisualSurfaceWithinTheBand) {
  NeighbourEdges east;
  east.east.emplace();
  east.east->fill(50.0f);
  const auto with_strip = mesh_of(grid(10.0f), 4, kWater, 1, east);
  const auto without = mesh_of(grid(10.0f), 4, kWater, 1);
  // The spline toward the higher neighbour dips 2.5 m below the collision surface at u = 7.5 and is
  // held at the band's edge.
  EXPECT_NEAR(z_of(with_strip, 30, 16), 9.7f, 0.05f);
  // Row 32 is the edge sample itself, which keeps its height exactly.
  EXPECT_EQ(z_of(with_strip, 32, 16), 10.0f);
  // With no strip, the reflected samples of a flat grid stay flat, so every vertex is exactly 10.
  for (std::size_t v = 0; v < without.vertex_count; ++v) ASSERT_EQ(without.positions[3 * v + 2], 10.0f);
  EXPECT_GT(std::fabs(z_of(with_strip, 30, 16) - z_of(without, 30, 16)), 0.25f);
}

TEST(TerrainMesh, SteepGridStaysFiniteNearTheEdge) {
  const auto heights = heights_from([](float x, float y) { return x * x + y; });
  const auto m = mesh_of(heights, 4, kWater, 1);
  // Row 31 is u = 7.75, where the smoothing reaches reflected samples beyond the edge. The heights
  // themselves peak at 64 + 8 = 72.
  const std::uint32_t r = m.grid_size - 2;
  for (std::uint32_t c = 0; c < m.grid_size; ++c) {
    const float z = z_of(m, r, c);
    ASSERT_TRUE(std::isfinite(z));
    ASSERT_GT(z, -1.0f);
    ASSERT_LT(z, 200.0f);
  }
}

TEST(TerrainMesh, CodesAndRoadsComeFromTheNearestSample) {
  LandblockGrid<std::uint8_t> codes{}, roads{};
  for (std::uint8_t x = 0; x < 9; ++x) {
    for (std::uint8_t y = 0; y < 9; ++y) {
      // x * 9 + y gives each of the 81 samples a distinct code, so any wrong nearest sample shows
      // up.
      codes[x][y] = static_cast<std::uint8_t>(x * 9 + y);
      roads[x][y] = static_cast<std::uint8_t>((x + 2 * y) % 4);
    }
  }
  const auto m = subdivide_landblock(grid(0.0f), {}, 4, codes, roads, kLandblock, 1).value();
  // u = 0.25 rounds down, u = 0.5 rounds away from zero, u = 8 is the last sample.
  const struct {
    std::uint32_t r, c, x, y;
  } cases[] = {{1, 1, 0, 0}, {2, 2, 1, 1}, {2, 1, 1, 0}, {6, 3, 2, 1}, {32, 32, 8, 8}, {31, 0, 8, 0}};
  for (const auto& c : cases) {
    const std::size_t v = c.r * 33 + c.c;
    EXPECT_EQ(m.codes[v], codes[c.x][c.y]) << c.r << "," << c.c;
    EXPECT_EQ(m.roads[v], roads[c.x][c.y]) << c.r << "," << c.c;
  }
}

TEST(TerrainMesh, LowIdentifierBytesChangeOnlyTheNoise) {
  const auto heights = random_heights(4);
  // The two identifiers share their high bytes, so the cell diagonals match. Only the noise seed,
  // which adds the whole identifier, differs.
  const auto a = mesh_of(heights, 2, kStone, kSeed, {}, 0xA9B40000);
  const auto b = mesh_of(heights, 2, kStone, kSeed, {}, 0xA9B4FFFF);
  EXPECT_EQ(a.indices, b.indices);
  EXPECT_NE(a.positions, b.positions);
}

TEST(TerrainMesh, SameArgumentsGiveTheSameBits) {
  const auto heights = random_heights(5);
  NeighbourEdges edges;
  edges.north.emplace();
  edges.north->fill(33.0f);
  const auto a = mesh_of(heights, 3, kStone, 77, edges);
  const auto b = mesh_of(heights, 3, kStone, 77, edges);
  const auto as_bits = [](const std::vector<float>& v) {
    std::vector<std::uint32_t> out;
    for (const float f : v) out.push_back(bits(f));
    return out;
  };
  EXPECT_EQ(as_bits(a.positions), as_bits(b.positions));
  EXPECT_EQ(as_bits(a.normals), as_bits(b.normals));
  EXPECT_EQ(a.codes, b.codes);
  EXPECT_EQ(a.roads, b.roads);
  EXPECT_EQ(a.indices, b.indices);

  // Every noisy vertex of a flat stone mesh is the noise function's own value at its world
  // position, seeded by the landblock: the mesh's per-row shortcuts change no bit.
  const std::uint64_t mesh_seed = 77 * 0x9E3779B97F4A7C15ull + kLandblock;
  const auto flat = mesh_of(grid(0.0f), 3, kStone, 77);
  for (std::uint32_t r = 0; r < flat.grid_size; ++r) {
    for (std::uint32_t c = 0; c < flat.grid_size; ++c) {
      // At n = 3 each fine step is 24 / 3 = 8 units, and one landblock spans 8 × 24 = 192 units.
      const float x = static_cast<float>(r) * 8.0f + 0xA9 * 192.0f;
      const float y = static_cast<float>(c) * 8.0f + 0xB4 * 192.0f;
      // Adding to 0.0f copies the mesh's base-height sum, which turns a -0.0 noise value into
      // +0.0.
      ASSERT_EQ(bits(z_of(flat, r, c)), bits(0.0f + reference_noise(mesh_seed, x, y, 1.0f))) << r << "," << c;
    }
  }
}

TEST(TerrainMesh, MirrorClampReflectsAboutTheEdgeSamples) {
  // The cases fit one reflection about 0 or 8 followed by a clamp to [0, 8]. For example, -9
  // reflects to 9 and clamps to 8, 17 reflects to -1 and clamps to 0, and the int32 extremes land
  // on the far edges.
  const std::pair<std::int32_t, std::uint32_t> cases[] = {
      {-1, 1}, {-2, 2}, {0, 0}, {8, 8}, {9, 7}, {10, 6}, {-9, 8}, {17, 0},
      {std::numeric_limits<std::int32_t>::min(), 8}, {std::numeric_limits<std::int32_t>::max(), 0}};
  for (const auto& [in, out] : cases) EXPECT_EQ(mirror_clamp(in), out) << in;
}

TEST(TerrainMesh, SampleHeightUsesPresentStripsAndReflectsOtherwise) {
  // Height 100x + y encodes the sample each lookup came from; for example, 702 is sample (7, 2).
  const auto heights = heights_from([](float x, float y) { return 100.0f * x + y; });
  NeighbourEdges edges;
  edges.east.emplace();
  edges.west.emplace();
  edges.north.emplace();
  edges.south.emplace();
  // Each strip holds two rows of nine. East and west are stored depth-major, so east (10, 2) reads
  // index (10 - 9) * 9 + 2 = 11. North and south are stored along-major, so north (4, 10) reads 4
  // * 2 + 1 = 9.
  for (int i = 0; i < 18; ++i) {
    (*edges.east)[i] = 1000.0f + i;
    (*edges.west)[i] = 2000.0f + i;
    (*edges.north)[i] = 3000.0f + i;
    (*edges.south)[i] = 4000.0f + i;
  }
  const struct {
    std::int32_t x, y;
    float with_strips, without;
  } cases[] = {
      {3, 4, 304, 304},
      {9, 2, 1002, 702},      // east [0][2]
      {10, 2, 1011, 602},     // east [1][2]
      {-1, 5, 2014, 105},     // west [1][5]
      {-2, 5, 2005, 205},     // west [0][5]
      {4, 9, 3008, 407},      // north [4][0]
      {4, 10, 3009, 406},     // north [4][1]
      {6, -1, 4013, 601},     // south [6][1]
      {6, -2, 4012, 602},     // south [6][0]
      {9, 9, 707, 707},       // a corner outside both ranges always reflects
      {-1, 10, 106, 106},
  };
  for (const auto& c : cases) {
    // Without strips, coordinates past the edges mirror inward; for example, x = 10 reflects to 6,
    // giving 602.
    EXPECT_EQ(sample_height(heights, edges, c.x, c.y), c.with_strips) << c.x << "," << c.y;
    EXPECT_EQ(sample_height(heights, {}, c.x, c.y), c.without) << c.x << "," << c.y;
  }
}

TEST(TerrainMeshRetail, LandblockA9B4) {
  const auto retail = test::retail_cell_landblock("TerrainMeshRetail.LandblockA9B4", 0xA9B4FFFF);
  ASSERT_TRUE(retail) << retail.error().to_string();
  // An error from the loader fails the test, while an empty result only skips it.
  if (!*retail) GTEST_SKIP() << "no retail cell archive";
  const CellLandblock* lb = &**retail;
  const auto heights = height_grid(*lb, 2.0f);
  const auto m = subdivide_landblock(heights, {}, 4, terrain_type_grid(*lb), terrain_road_grid(*lb), lb->id, kSeed);
  ASSERT_TRUE(m) << m.error().to_string();
  EXPECT_EQ(m->grid_size, 33u);
  EXPECT_EQ(m->positions.size(), 3267u);
  EXPECT_EQ(m->normals.size(), 3267u);
  EXPECT_GT(m->max_z - m->min_z, 1.0f);
  for (std::uint32_t x = 0; x < 9; ++x) {
    // 0.31 is the 0.3 noise band plus slack, since stone and other codes here can displace the
    // control vertices.
    for (std::uint32_t y = 0; y < 9; ++y) EXPECT_NEAR(z_of(*m, 4 * x, 4 * y), heights[x][y], 0.31f);
  }
}

}  // namespace
}  // namespace quarnell::dat

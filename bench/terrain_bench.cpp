// Terrain: the subdivision mesh and the merge plans of one landblock, each beside a plain pass over
// the same data so the figures read as ratios:
//   TerrainMesh/n       subdivide_landblock at factor n (bilinear + spline + noise + normals + indices)
//   PlainBilinear/n     only the bilinear height of the same (8n + 1)^2 vertices, written as positions
//   MergePlans          pcode, plan and 24-byte record of all 64 cells
//   PlainPcodes         the 64 cells' pcodes alone
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "quarnell/dat/landblock.hpp"
#include "quarnell/dat/terrain_merge.hpp"
#include "quarnell/dat/terrain_subdiv.hpp"

using namespace quarnell::dat;

namespace {

// A landblock with varied heights, a mix of noisy and quiet terrain and some roads.
CellLandblock sample_landblock() {
  std::mt19937 gen(0xA9B4);
  CellLandblock lb;
  lb.id = 0xA9B4FFFF;
  const std::uint8_t types[] = {0, 1, 2, 3, 4, 5, 9, 13, 15, 16, 21, 27};
  for (std::size_t i = 0; i < LANDBLOCK_VERTICES; ++i) {
    const std::uint8_t type = types[gen() % std::size(types)];
    const std::uint8_t road = gen() % 5 == 0 ? 1 : 0;
    lb.terrain[i] = static_cast<std::uint16_t>(type << 2 | road);
    lb.height[i] = static_cast<std::uint8_t>(60 + gen() % 40);
  }
  return lb;
}

const CellLandblock kLandblock = sample_landblock();

void TerrainMesh(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto heights = height_grid(kLandblock, 2.0f);
  const auto codes = terrain_type_grid(kLandblock);
  const auto roads = terrain_road_grid(kLandblock);
  for (auto _ : state) {
    auto mesh = subdivide_landblock(heights, {}, n, codes, roads, kLandblock.id, 0xC0FFEE);
    benchmark::DoNotOptimize(mesh);
  }
  const std::int64_t w = 8 * n + 1;
  state.SetItemsProcessed(state.iterations() * w * w);
}
BENCHMARK(TerrainMesh)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

void PlainBilinear(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  const auto heights = height_grid(kLandblock, 2.0f);
  const std::uint32_t w = 8 * n + 1;
  const float inv = 1.0f / static_cast<float>(n);
  const float step = 24.0f / static_cast<float>(n);
  for (auto _ : state) {
    std::vector<float> positions(3 * std::size_t{w} * w);
    for (std::uint32_t r = 0; r < w; ++r) {
      const float u = inv * static_cast<float>(r);
      const std::uint32_t cx = std::min(r / n, 7u);
      const float fx = u - static_cast<float>(cx);
      for (std::uint32_t c = 0; c < w; ++c) {
        const float v = inv * static_cast<float>(c);
        const std::uint32_t cy = std::min(c / n, 7u);
        const float fy = v - static_cast<float>(cy);
        const float south = heights[cx][cy] * (1.0f - fx) + heights[cx + 1][cy] * fx;
        const float north = heights[cx][cy + 1] * (1.0f - fx) + heights[cx + 1][cy + 1] * fx;
        const std::size_t i = 3 * (std::size_t{r} * w + c);
        positions[i] = static_cast<float>(r) * step;
        positions[i + 1] = static_cast<float>(c) * step;
        positions[i + 2] = south * (1.0f - fy) + north * fy;
      }
    }
    benchmark::DoNotOptimize(positions.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{w} * w);
}
BENCHMARK(PlainBilinear)->Arg(1)->Arg(2)->Arg(4)->Arg(8);

void MergePlans(benchmark::State& state) {
  const TexMergeTables tables = TexMergeTables::retail();
  for (auto _ : state) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      for (std::uint32_t y = 0; y < 8; ++y) {
        const auto plan = texture_merge_info(landblock_cell_pcode(kLandblock, x, y), tables);
        auto record = pack_merge_record(*plan);
        benchmark::DoNotOptimize(record);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(MergePlans);

void PlainPcodes(benchmark::State& state) {
  for (auto _ : state) {
    for (std::uint32_t x = 0; x < 8; ++x) {
      for (std::uint32_t y = 0; y < 8; ++y) {
        auto pcode = landblock_cell_pcode(kLandblock, x, y);
        benchmark::DoNotOptimize(pcode);
      }
    }
  }
  state.SetItemsProcessed(state.iterations() * 64);
}
BENCHMARK(PlainPcodes);

}  // namespace

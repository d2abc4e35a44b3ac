// Landblock records, terrain meshes and texture merge plans on arbitrary bytes. Decoding must fail
// cleanly or succeed; a mesh must have its promised sizes, in-range indices and, for decoded
// heights, stay within the 0.3 m band around the samples; the retail tables must give every cell a
// plan.
//
// Input: a landblock record, then (after its 251 bytes) a byte choosing the subdivision factor and
// an 8-byte noise seed. The same bytes are also read as float heights, codes, roads and neighbour
// strips for a second mesh, and as small merge tables followed by palette codes and prng values;
// whatever is missing takes a default.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quarnell/dat/landblock.hpp"
#include "quarnell/dat/terrain_merge.hpp"
#include "quarnell/dat/terrain_subdiv.hpp"
#include "support/fuzz_checks.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

using fuzz::require;

void check_shape(const SubdividedLandblock& m, std::uint32_t n) {
  const std::size_t w = 8 * std::size_t{n} + 1;
  require(m.grid_size == w && m.vertex_count == w * w);
  require(m.positions.size() == 3 * w * w && m.normals.size() == 3 * w * w);
  require(m.codes.size() == w * w && m.roads.size() == w * w);
  require(m.indices.size() == 6 * (w - 1) * (w - 1));
  for (const std::uint32_t i : m.indices) require(i < m.vertex_count);
}

void check_plan(const std::optional<TextureMergeInfo>& plan) {
  if (!plan) return;
  require(plan->overlays.size() <= 3 && plan->roads.size() <= 2);
  const auto record = pack_merge_record(*plan);
  require(record[0] == plan->base && record[3] == 0xFF);
}

void landblock_path(std::span<const std::uint8_t> bytes) {
  const auto landblock = CellLandblock::unpack(bytes);
  if (!landblock) return;
  Reader tail(bytes.subspan(CellLandblock::RECORD_SIZE));
  const std::uint32_t n = tail.u8().value_or(1) % 4 + 1;
  const std::uint64_t seed = tail.u64().value_or(0);

  const auto heights = height_grid(*landblock, 2.0f);
  const auto mesh = subdivide_landblock(heights, {}, n, terrain_type_grid(*landblock),
                                        terrain_road_grid(*landblock), landblock->id, seed);
  require(mesh.has_value());
  check_shape(*mesh, n);
  const auto lowest = static_cast<float>(*std::min_element(landblock->height.begin(), landblock->height.end()));
  const auto highest = static_cast<float>(*std::max_element(landblock->height.begin(), landblock->height.end()));
  for (std::size_t v = 0; v < mesh->vertex_count; ++v) {
    const float z = mesh->positions[3 * v + 2];
    require(z >= 2.0f * lowest - 0.31f && z <= 2.0f * highest + 0.31f);
    require(z >= mesh->min_z && z <= mesh->max_z);
    const float len = std::hypot(mesh->normals[3 * v], mesh->normals[3 * v + 1], mesh->normals[3 * v + 2]);
    require(std::fabs(len - 1.0f) < 1e-4f);
  }

  const TexMergeTables retail = TexMergeTables::retail();
  for (std::uint32_t x = 0; x < 8; ++x) {
    for (std::uint32_t y = 0; y < 8; ++y) {
      const auto plan = texture_merge_info(landblock_cell_pcode(*landblock, x, y), retail);
      require(plan.has_value());
      check_plan(plan);
    }
  }
}

// Any float heights (NaN and infinities included), codes and roads of any value, neighbour strips.
void float_mesh_path(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  LandblockGrid<float> heights{};
  LandblockGrid<std::uint8_t> codes{}, roads{};
  for (auto& column : heights) {
    for (float& h : column) h = r.f32().value_or(0.0f);
  }
  for (auto& column : codes) {
    for (auto& c : column) c = r.u8().value_or(0);
  }
  for (auto& column : roads) {
    for (auto& c : column) c = r.u8().value_or(0);
  }
  const std::uint8_t strips = r.u8().value_or(0);
  NeighbourEdges edges;
  for (int i = 0; i < 4; ++i) {
    if ((strips >> i & 1) == 0) continue;
    NeighbourEdges::Strip strip{};
    for (float& h : strip) h = r.f32().value_or(1.0f);
    (i == 0 ? edges.east : i == 1 ? edges.west : i == 2 ? edges.north : edges.south) = strip;
  }
  const std::uint32_t n = (strips >> 4) % 3 + 1;
  const std::uint32_t id = r.u32().value_or(0xA9B40000);
  const auto mesh = subdivide_landblock(heights, edges, n, codes, roads, id, r.u64().value_or(0));
  require(mesh.has_value());
  check_shape(*mesh, n);
}

// Small merge tables, then palette codes, each also tried against a prng read from the bytes.
void merge_path(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  TexMergeTables tables;
  for (auto* table : {&tables.corner, &tables.side, &tables.road}) {
    const std::uint8_t length = r.u8().value_or(0) % 5;
    for (std::uint8_t i = 0; i < length; ++i) table->push_back(r.u8().value_or(0));
  }
  while (const auto pcode = r.u32()) {
    check_plan(texture_merge_info(*pcode, tables));
    check_plan(texture_merge_info(*pcode, TexMergeTables::retail()));
    const double prng = merge_prng(*pcode);
    require(prng >= 0.0 && prng < 1.0);
    if (const auto wild = r.f64()) {
      if (const auto choice = find_terrain_alpha(*pcode & 0xF, tables.corner, 0, *wild)) {
        require(choice->alpha_index < tables.corner.size());
      }
    }
  }
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  landblock_path(bytes);
  float_mesh_path(bytes);
  merge_path(bytes);
  return 0;
}

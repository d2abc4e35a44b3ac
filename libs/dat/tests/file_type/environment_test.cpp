#include "quarnell/dat/file_type/environment.hpp"

#include <gtest/gtest.h>

#include "quarnell/dat/archive/dat_database.hpp"
#include "support/bytes.hpp"
#include "support/data_locator.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;

// Variations of the single-structure environment 0x0D000001 below.
struct Shape {
  std::uint32_t portal_count = 0;
  // Vertices of one physics polygon (single-sided, with texture indexes); 0 stores none.
  std::uint8_t physics_polygon_vertices = 0;
  std::uint32_t drawing_flag = 0;
};

// Pads with 0xEE to the next multiple of 4: the skipped bytes are never read.
void pad(Bytes& b) { b.fill((4 - b.size() % 4) % 4, 0xEE); }

// id 0x0D000001, one structure under key 0: three vertices, one double-sided triangle, a cell tree
// and a physics tree that are single leaves. With the default shape it is 208 bytes, padding-free.
std::vector<std::uint8_t> environment(const Shape& shape = {}) {
  Bytes b;
  b.u32(0x0D000001).u32(1);  // id, cell count
  // key 0, one polygon, the physics polygons, the portals
  b.u32(0).u32(1).u32(shape.physics_polygon_vertices ? 1 : 0).u32(shape.portal_count);
  b.u32(1).u32(3);  // vertex array: type 1, 3 vertices
  const float origins[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  for (std::uint16_t id = 0; id < 3; ++id) {
    b.u16(id).u16(1);  // vertex id, num_uvs 1
    for (float c : origins[id]) b.f32(c);
    b.f32(0).f32(0).f32(1);  // normal (0, 0, 1)
    b.f32(0).f32(0);         // uv (0, 0)
  }
  b.u16(0);                                        // polygon number 0
  b.hex("03 00  02 00 00 00  00 00 FF FF");        // 3 vertices, double-sided, surfaces 0, -1
  b.hex("00 00 01 00 02 00  00 00 00  00 00 00");  // vertex ids, pos and neg uv indexes
  for (std::uint32_t i = 0; i < shape.portal_count; ++i) b.u16(static_cast<std::uint16_t>(i));
  pad(b);
  b.hex("46 41 45 4C  00 00 00 00");  // cell tree: leaf 0
  if (const std::uint8_t n = shape.physics_polygon_vertices) {
    b.u16(7).u8(n).u8(0).u32(1).u32(0);  // number 7, single-sided
    for (std::uint8_t i = 0; i < n; ++i) b.u16(i);
    b.fill(n, 0);  // pos uv indexes
  }
  b.hex("46 41 45 4C  00 00 00 00  00 00 00 00").zeros(16).u32(0);  // physics tree: leaf 0
  b.u32(shape.drawing_flag);
  if (shape.drawing_flag != 0) b.hex("46 41 45 4C  05 00 00 00");  // drawing tree: leaf 5
  pad(b);
  return b.take();
}

TEST(Environment, DecodesTheSingleStructureRecord) {
  const auto bytes = environment();
  ASSERT_EQ(bytes.size(), 208u);
  Reader r(bytes);
  const Environment env = Environment::unpack(r).value();
  EXPECT_EQ(r.pos(), 208u);
  EXPECT_EQ(env.id, 0x0D000001u);
  ASSERT_EQ(env.cells.size(), 1u);
  const CellStruct& cell = env.cells.at(0);
  EXPECT_EQ(cell.index, 0u);
  EXPECT_EQ(cell.vertex_array.vertices.size(), 3u);
  const SWVertex& vertex = cell.vertex_array.vertices.at(0);
  EXPECT_EQ(vertex.origin, (Vector3{0, 0, 0}));
  EXPECT_EQ(vertex.uvs, (std::vector<Vec2Duv>{{0, 0}}));
  ASSERT_EQ(cell.polygons.size(), 1u);
  const Polygon& polygon = cell.polygons.at(0);
  EXPECT_EQ(polygon.surface_b, -1);
  EXPECT_EQ(polygon.vertex_ids, (std::vector<std::int16_t>{0, 1, 2}));
  EXPECT_EQ(polygon.neg_uv_indices.size(), 3u);
  EXPECT_TRUE(cell.portal_ids.empty());
  EXPECT_EQ(cell.cell_bsp, BspNode(BspLeaf{0, 0, std::nullopt, {}}));
  EXPECT_TRUE(cell.physics_polygons.empty());
  EXPECT_EQ(cell.physics_bsp, BspNode(BspLeaf{0, 0, Sphere{}, {}}));
  EXPECT_FALSE(cell.drawing_bsp);
  EXPECT_EQ(Environment::unpack(bytes).value(), env);
}

TEST(Environment, EmptyRecordHasNoStructures) {
  const auto bytes = Bytes().u32(0x0D000002).u32(0).take();
  Reader r(bytes);
  const Environment env = Environment::unpack(r).value();
  EXPECT_EQ(env.id, 0x0D000002u);
  EXPECT_TRUE(env.cells.empty());
  EXPECT_EQ(r.pos(), 8u);
}

TEST(Environment, AnyNonZeroDrawingFlagAnnouncesTheDrawingTree) {
  for (const std::uint32_t flag : {1u, 2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(flag);
    const auto bytes = environment({.drawing_flag = flag});
    Reader r(bytes);
    const Environment env = Environment::unpack(r).value();
    EXPECT_EQ(r.pos(), bytes.size());
    EXPECT_EQ(env.cells.at(0).drawing_bsp, BspNode(BspLeaf{5, 0, std::nullopt, {}}));
  }
}

TEST(Environment, AlignmentSkipsToTheNextMultipleOfFourWithoutReading) {
  // Portal ids end 2 bytes past a multiple of 4 for an odd count; a physics polygon of n vertices
  // leaves the structure 3, 2 or 1 bytes short of one. The skipped bytes are 0xEE.
  struct Case {
    Shape shape;
    std::size_t size;
  };
  const Case cases[] = {
      {{.portal_count = 1}, 212},
      {{.portal_count = 2}, 212},
      {{.physics_polygon_vertices = 1}, 224},  // 223 bytes of fields, 1 skipped
      {{.physics_polygon_vertices = 2}, 228},  // 226, 2 skipped
      {{.physics_polygon_vertices = 3}, 232},  // 229, 3 skipped
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const auto bytes = environment(c.shape);
    ASSERT_EQ(bytes.size(), c.size);
    Reader r(bytes);
    const Environment env = Environment::unpack(r).value();
    EXPECT_EQ(r.pos(), c.size);
    const CellStruct& cell = env.cells.at(0);
    EXPECT_EQ(cell.portal_ids.size(), c.shape.portal_count);
    if (c.shape.physics_polygon_vertices != 0) {
      EXPECT_EQ(cell.physics_polygons.at(7).num_vertices, c.shape.physics_polygon_vertices);
    }
  }
}

TEST(Environment, FinalAlignmentMayPassTheEndOfTheBuffer) {
  auto bytes = environment({.physics_polygon_vertices = 1});
  bytes.pop_back();  // the record ends 3 bytes past a multiple of 4, without its padding byte
  Reader r(bytes);
  ASSERT_TRUE(Environment::unpack(r).has_value());
  EXPECT_EQ(r.pos(), bytes.size() + 1);
}

TEST(Environment, RepeatedKeyKeepsTheLaterStructure) {
  const auto one = environment();
  const std::vector<std::uint8_t> entry(one.begin() + 8, one.end());
  auto second = entry;
  second[160] = 9;  // the later structure's cell tree is leaf 9
  const auto bytes = Bytes().u32(0x0D000001).u32(2).raw(entry).raw(second).take();
  const Environment env = Environment::unpack(bytes).value();
  ASSERT_EQ(env.cells.size(), 1u);
  EXPECT_EQ(env.cells.at(0).index, 0u);
  EXPECT_EQ(env.cells.at(0).cell_bsp, BspNode(BspLeaf{9, 0, std::nullopt, {}}));
}

TEST(Environment, RecordCutShortFailsAtTheEnd) {
  const auto bytes = environment({.drawing_flag = 1});
  const auto read = [](Reader& r) { return Environment::unpack(r); };
  test::expect_every_cut_fails(bytes, read);
  // A short count of the environment itself: no context, cursor at the count.
  test::expect_cut_short(bytes, 6, read, {}, 4);
  // Inside a vertex: the vertex's own context.
  test::expect_cut_short(bytes, 38, read, {"x in Vector3", "origin in SWVertex"});
}

TEST(Environment, HugeCountsFailAtTheEndWithoutReserving) {
  for (const std::size_t offset : {4u, 12u, 16u, 20u}) {  // cells, polygons, physics, portals
    SCOPED_TRACE(offset);
    auto bytes = environment();
    Bytes patched;
    patched.raw(bytes).put_u32_at(offset, 0xFFFFFFFF);
    const auto result = Environment::unpack(patched.bytes());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().root().to_string(), "failed to fill whole buffer");
  }
}

TEST(PortalData, RetailEnvironmentsDecode) {
  QN_REQUIRE_PORTAL_DAT(path);
  const auto db = DatDatabase::open(path);
  ASSERT_TRUE(db) << db.error().to_string();
  for (const std::uint32_t id : {0x0D000098u, 0x0D0003B5u, 0x0D000444u, 0x0D00062Eu}) {
    const auto bytes = db->get_file(id);
    ASSERT_TRUE(bytes) << bytes.error().to_string();
    const auto env = Environment::unpack(*bytes);
    ASSERT_TRUE(env) << fmt::format("{:08X}: {}", id, env.error().to_string());
    EXPECT_FALSE(env->cells.empty());
  }
  const Environment env = Environment::unpack(db->get_file(0x0D00062E).value()).value();
  ASSERT_EQ(env.cells.size(), 1u);
  const CellStruct& cell = env.cells.at(0);
  EXPECT_EQ(cell.vertex_array.vertices.size(), 8u);
  EXPECT_EQ(cell.polygons.size(), 6u);
  EXPECT_EQ(cell.physics_polygons.size(), 6u);
  EXPECT_EQ(cell.vertex_array.vertices.at(0).origin, (Vector3{4.0f, -0.6f, 1.8f}));
}

}  // namespace
}  // namespace quarnell::dat

/*
 * Checks GfxObj decoding and packing on hand-built records. kMinimal has no optional parts. kFull
 * holds surfaces, five vertices, physics polygons with their tree, a drawing polygon with its
 * tree, and a degrade id. The tests cover how flag bits 0x1, 0x2 and 0x8 select the parts read,
 * and that pack writes only the parts held and sets those bits to match. They also cover polygon
 * maps written in ascending number, a two-byte surface count, the failure at each truncated field,
 * pack's refusal of an inconsistent polygon, and what prune removes.
 */
#include "quarnell/dat/file_type/gfx_obj.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using test::written;

using ByteList = std::vector<std::uint8_t>;

// With flags 0 only these 29 bytes are present: id, flags, a one-byte surface count of 0, an empty
// vertex array and sort_center.
const ByteList kMinimal = hex(R"(
  01 00 00 01  # id 0x01000001
  00 00 00 00  # flags
  00           # no surfaces
  01 00 00 00  00 00 00 00  # vertex array of type 1, no vertices
  00 00 80 3F  00 00 00 40  00 00 40 40  # sort_center (1, 2, 3)
)");

// A triangle over the given vertex ids, one-sided, texture indexes 0, 0, 0.
ByteList triangle(std::int16_t a, std::int16_t b, std::int16_t c) {
  // 19 bytes: a 10-byte header, three 2-byte vertex ids, and one uv index byte per vertex. With a
  // leading 2-byte polygon number, each map entry is 21 bytes.
  return Bytes()
      .hex("03 00  01 00 00 00  00 00 00 00")  // 3 vertices, uv_flags 0, sides 1, surfaces 0
      .u16(static_cast<std::uint16_t>(a))
      .u16(static_cast<std::uint16_t>(b))
      .u16(static_cast<std::uint16_t>(c))
      .hex("00 00 00")
      .take();
}

// A vertex with one texture coordinate, at (id, 0, 0) with normal (0, 0, 1).
ByteList vertex(std::uint16_t id) {
  // 36 bytes each: id and num_uvs, origin (id, 0, 0), normal (0, 0, 1), and one 8-byte uv.
  return Bytes()
      .u16(id)
      .u16(1)  // num_uvs
      .f32(id)
      .zeros(8)
      .zeros(8)
      .f32(1.0f)
      .hex("00 00 00 3F  00 00 80 3E")  // uv (0.5, 0.25)
      .take();
}

// A physics leaf adds leaf_flag, a bounding sphere and a polygon id list after the tag and index,
// which is where a drawing leaf stops. That makes it 36 bytes against kDrawingLeaf's 8.
const ByteList kPhysicsLeaf = hex(R"(
  46 41 45 4C  7B 00 00 00  # LEAF, leaf_index 123
  01 00 00 00               # leaf_flag
  00 00 00 00  00 00 00 00  00 00 00 00  00 00 A0 40  # sphere radius 5
  02 00 00 00  0A 00 14 00  # polygon ids 10, 20
)");
const ByteList kDrawingLeaf = hex("46 41 45 4C  01 00 00 00");

// Every part present, with the unnamed flag bit 0x10 as well: vertices 0-3 and 0x8000, physics
// polygons 4 (over 0, 1, 2) and 9 (over -1, 2, 2), drawing polygon 1 (over 1, 2, 3).
const ByteList kFull = Bytes()
                           .u32(0x01000827)
                           .u32(0x1B)                            // flags 0x10 | 0x8 | 0x2 | 0x1
                           .hex("02  BB BB 00 08  AA AA 00 08")  // surfaces, not sorted
                           .u32(1)                               // vertex_type
                           .u32(5)                               // vertex count
                           .raw(vertex(0))
                           .raw(vertex(1))
                           .raw(vertex(2))
                           .raw(vertex(3))
                           .raw(vertex(0x8000))
                           .hex("02")  // physics polygon count
                           .u16(4)
                           .raw(triangle(0, 1, 2))
                           .u16(9)
                           .raw(triangle(-1, 2, 2))
                           .raw(kPhysicsLeaf)
                           .f32(1.0f)
                           .f32(2.0f)
                           .f32(3.0f)  // sort_center (1, 2, 3)
                           .hex("01")  // drawing polygon count
                           .u16(1)
                           .raw(triangle(1, 2, 3))
                           .raw(kDrawingLeaf)
                           .u32(0x11000005)  // did_degrade
                           .take();

constexpr auto unpacked = &test::unpacked_whole<GfxObj>;

TEST(GfxObj, DecodesTheMinimalObjectAndPacksItBack) {
  const GfxObj object = unpacked(kMinimal);
  EXPECT_EQ(object.id, 0x01000001u);
  EXPECT_EQ(object.flags.bits, 0u);
  EXPECT_TRUE(object.surfaces.empty());
  EXPECT_EQ(object.vertex_array.vertex_type, 1u);
  EXPECT_TRUE(object.vertex_array.vertices.empty());
  EXPECT_FALSE(object.physics_bsp);
  EXPECT_FALSE(object.drawing_bsp);
  EXPECT_EQ(object.sort_center, (Vector3{1.0f, 2.0f, 3.0f}));
  EXPECT_FALSE(object.did_degrade);
  // Packing back to exactly 29 bytes shows that absent trees and an absent did_degrade write
  // nothing, not even a count.
  EXPECT_EQ(object.pack().value(), kMinimal);
}

TEST(GfxObj, DecodesEveryPartAndPacksItBack) {
  const GfxObj object = unpacked(kFull);
  EXPECT_EQ(object.id, 0x01000827u);
  EXPECT_TRUE(object.flags.contains(GfxObjFlags::HAS_PHYSICS | GfxObjFlags::HAS_DRAWING));
  // Surfaces keep their stored order, 0x0800BBBB before 0x0800AAAA.
  EXPECT_EQ(object.surfaces, (std::vector<std::uint32_t>{0x0800BBBB, 0x0800AAAA}));
  EXPECT_EQ(object.vertex_array.vertices.size(), 5u);
  ASSERT_EQ(object.physics_polygons.size(), 2u);
  // Vertex id -1 is kept as read, so decoding does not match ids against the vertex array.
  EXPECT_EQ(object.physics_polygons.at(9).vertex_ids, (std::vector<std::int16_t>{-1, 2, 2}));
  ASSERT_TRUE(object.physics_bsp && object.physics_bsp->leaf());
  EXPECT_EQ(object.physics_bsp->leaf()->polygon_ids, (std::vector<std::uint16_t>{10, 20}));
  EXPECT_EQ(object.polygons.size(), 1u);
  ASSERT_TRUE(object.drawing_bsp && object.drawing_bsp->leaf());
  EXPECT_EQ(object.drawing_bsp->leaf()->leaf_index, 1u);
  EXPECT_EQ(object.did_degrade, 0x11000005u);
  EXPECT_EQ(object.pack().value(), kFull);
  // Both packing entry points must reproduce kFull, including the unnamed bit 0x10.
  EXPECT_EQ(written(object), kFull);
}

TEST(GfxObj, UnnamedFlagBitsChangeNothingAndAreWrittenBack) {
  // 0xFFFFFFF4 sets every bit except 0x1, 0x2 and 0x8, the ones that add parts.
  for (const std::uint32_t bits : {0x4u, 0x10u, 0xFFFFFFF4u}) {
    SCOPED_TRACE(bits);
    const ByteList bytes = Bytes().raw(kMinimal).put_u32_at(4, bits).take();
    const GfxObj object = unpacked(bytes);
    EXPECT_EQ(object.flags.bits, bits);
    EXPECT_EQ(object.pack().value(), bytes);
  }
}

TEST(GfxObj, APhysicsFlagWithoutPolygonsStillNeedsItsTree) {
  // Flags 0x1 and a polygon count of 0: the tree comes next, then the sort centre.
  const ByteList head = hex("01 00 00 01  01 00 00 00  00  01 00 00 00  00 00 00 00  00");
  const ByteList bytes = Bytes().raw(head).raw(kPhysicsLeaf).zeros(12).take();
  const GfxObj object = unpacked(bytes);
  EXPECT_TRUE(object.physics_polygons.empty());
  EXPECT_TRUE(object.physics_bsp.has_value());
  EXPECT_EQ(object.pack().value(), bytes);

  Reader short_of_tree(std::span<const std::uint8_t>(bytes).first(head.size()));
  // Cut right after the zero polygon count, the record lacks the tree that flag 0x1 requires, so
  // unpack fails.
  EXPECT_FALSE(GfxObj::unpack(short_of_tree));
}

TEST(GfxObj, PackingFollowsThePartsHeld) {
  const GfxObj full = unpacked(kFull);

  // A tree without polygons: a count of 0, then the tree.
  GfxObj tree_only = full;
  tree_only.physics_polygons.clear();
  const GfxObj reread_tree_only = unpacked(tree_only.pack().value());
  EXPECT_TRUE(reread_tree_only.physics_polygons.empty());
  // An empty polygon map still writes its zero count, so the tree reads back unchanged.
  EXPECT_EQ(reread_tree_only.physics_bsp, full.physics_bsp);

  // Polygons without their tree, and no degrade identifier: neither is written, nor their bits.
  GfxObj no_trees = full;
  no_trees.physics_bsp.reset();
  no_trees.drawing_bsp.reset();
  no_trees.did_degrade.reset();
  const GfxObj reread_no_trees = unpacked(no_trees.pack().value());
  // Only 0x10 survives, because pack clears 0x1, 0x2 and 0x8 when no tree or degrade id is held.
  // The polygons are dropped along with their trees.
  EXPECT_EQ(reread_no_trees.flags.bits, 0x10u);
  EXPECT_TRUE(reread_no_trees.physics_polygons.empty());
  EXPECT_TRUE(reread_no_trees.polygons.empty());
  EXPECT_EQ(reread_no_trees.surfaces, full.surfaces);
  EXPECT_EQ(reread_no_trees.vertex_array, full.vertex_array);
}

TEST(GfxObj, PolygonNumbersAreWrittenAscendingAndRepeatsKeepTheLater) {
  // Numbers 0x8000, 7 and 7 again: the map holds two, written 7 then 0x8000.
  using Entries = std::vector<std::pair<std::uint16_t, ByteList>>;
  const auto with_physics_polygons = [](const Entries& entries) {
    Bytes bytes;
    bytes.hex("01 00 00 01  01 00 00 00  00  00 00 00 00  00 00 00 00");
    bytes.u8(static_cast<std::uint8_t>(entries.size()));
    for (const auto& [number, polygon] : entries) bytes.u16(number).raw(polygon);
    return bytes.raw(kPhysicsLeaf).zeros(12).take();
  };
  const ByteList stored = with_physics_polygons(
      {{0x8000, triangle(0, 0, 0)}, {7, triangle(1, 1, 1)}, {7, triangle(2, 2, 2)}});
  const ByteList expected =
      with_physics_polygons({{7, triangle(2, 2, 2)}, {0x8000, triangle(0, 0, 0)}});
  const GfxObj object = unpacked(stored);
  EXPECT_EQ(object.physics_polygons.size(), 2u);
  EXPECT_EQ(object.physics_polygons.at(7).vertex_ids[0], 2);
  // pack writes the map in key order, 7 before 0x8000. The first entry under 7 was replaced when
  // read.
  EXPECT_EQ(object.pack().value(), expected);
}

TEST(GfxObj, TwoHundredSurfacesTakeATwoByteCount) {
  Bytes bytes;
  // The count 200 is written as the two bytes 80 C8, with 0xC8 = 200. pack must choose this
  // two-byte form again to reproduce the record.
  bytes.u32(0x01000001).u32(0).hex("80 C8");
  for (std::uint32_t i = 0; i < 200; ++i) bytes.u32(0x08000000 + 199 - i);
  // An empty vertex array of type 1, followed by a zero sort_center.
  const ByteList record = bytes.hex("01 00 00 00  00 00 00 00").zeros(12).take();
  const GfxObj object = unpacked(record);
  ASSERT_EQ(object.surfaces.size(), 200u);
  EXPECT_EQ(object.surfaces.front(), 0x080000C7u);  // stored order, not sorted
  EXPECT_EQ(object.pack().value(), record);
}

TEST(GfxObj, TruncationAtEachField) {
  // Offsets into kFull: 4 + 4 + 9 bytes of surfaces, then the vertex array (8 + 5 x 36 bytes).
  const std::size_t vertices_at = 17;
  // 17 + 8 + 180 = 205, so the tree starts at 248, sort_center at 284, the drawing polygons at 296
  // and their tree at 318. kFull is 330 bytes.
  const std::size_t physics_at = vertices_at + 8 + 5 * 36;
  const std::size_t physics_tree_at = physics_at + 1 + 2 * 21;
  const std::size_t sort_center_at = physics_tree_at + kPhysicsLeaf.size();
  const std::size_t drawing_at = sort_center_at + 12;
  const std::size_t drawing_tree_at = drawing_at + 1 + 21;
  // Each row gives a name, a cut length into kFull and the expected context. Only fields nested in
  // a vertex, sphere or vector carry context.
  const test::CutShort rows[] = {
      {"id", 3, {}},
      {"flags", 4, {}},
      {"surface count", 8, {}},
      {"surface", 12, {}},
      {"vertex array", vertices_at + 4, {}},
      {"vertex", vertices_at + 8 + 3, {"num_uvs in SWVertex"}},
      {"physics polygon count", physics_at, {}},
      {"physics polygon number", physics_at + 1, {}},
      {"physics polygon", physics_at + 3 + 12, {}},
      {"physics tree", physics_tree_at + 10, {}},
      {"physics tree sphere", physics_tree_at + 12 + 4, {"y in Vector3", "center in Sphere"}},
      {"sort center", sort_center_at + 4, {"y in Vector3"}},
      {"drawing polygon count", drawing_at, {}},
      {"drawing tree", drawing_tree_at + 4, {}},
      {"did_degrade", kFull.size() - 1, {}},
  };
  test::expect_each_cut_short(
      kFull, [](Reader& r) { return GfxObj::unpack(r); }, rows);
}

TEST(GfxObj, PackRefusesAPolygonThatWouldNotReadBack) {
  GfxObj object = unpacked(kFull);
  // The polygon keeps its stored count of 3 with two ids. A reader would take three ids, so pack
  // rejects it instead of writing it.
  object.polygons.at(1).vertex_ids.pop_back();
  const auto packed = object.pack();
  ASSERT_FALSE(packed);
  EXPECT_EQ(packed.error().kind(), RecordError::Kind::Rejected);
  EXPECT_EQ(packed.error().message(), "Polygon stores a count of 3 but holds 2 vertex_ids");
}

TEST(GfxObj, PruningKeepsOnlyThePhysicsVertices) {
  GfxObj object = unpacked(kFull);
  const GfxObj before = object;
  object.prune();

  // Vertices 0, 1 and 2 are named; -1 names none, 3 is drawing-only, 0x8000 no polygon can name.
  ASSERT_EQ(object.vertex_array.vertices.size(), 3u);
  for (const std::uint16_t id : {0, 1, 2}) {
    SCOPED_TRACE(id);
    const SWVertex& vertex = object.vertex_array.vertices.at(id);
    EXPECT_EQ(vertex.origin, before.vertex_array.vertices.at(id).origin);
    // Kept vertices keep their origin but lose their normal and uvs.
    EXPECT_EQ(vertex.normal, Vector3{});
    EXPECT_EQ(vertex.num_uvs, 0u);
    EXPECT_TRUE(vertex.uvs.empty());
  }
  EXPECT_EQ(object.flags.bits, 0x19u);  // HAS_DRAWING cleared, the rest kept
  EXPECT_TRUE(object.polygons.empty());
  EXPECT_FALSE(object.drawing_bsp);
  EXPECT_EQ(object.physics_polygons, before.physics_polygons);
  EXPECT_EQ(object.physics_bsp, before.physics_bsp);
  EXPECT_EQ(object.surfaces, before.surfaces);
  EXPECT_EQ(object.did_degrade, before.did_degrade);

  // The pruned object packs without drawing parts and with 26-byte vertices, and reads back.
  const ByteList packed = object.pack().value();
  // 330 less two whole vertices (3 and 0x8000), 8 uv bytes from each of the three kept, and the
  // 30-byte drawing count, polygon and leaf: 330 - 72 - 24 - 30 = 204.
  EXPECT_EQ(packed.size(), kFull.size() - 2 * 36 - 3 * 8 - (1 + 21 + kDrawingLeaf.size()));
  EXPECT_EQ(unpacked(packed), object);

  GfxObj twice = object;
  // A second prune changes nothing.
  twice.prune();
  EXPECT_EQ(twice, object);
}

TEST(GfxObj, PruningWithoutPhysicsPolygonsDropsEveryVertex) {
  // Flags 3, one drawing polygon over 0, 1, 2, no trees: the example of a drawing-only mesh.
  GfxObj object;
  object.id = 1;
  object.flags.bits = 3;
  object.vertex_array.vertex_type = 1;
  const ByteList polygon = triangle(0, 1, 2);
  Reader r(polygon);
  // Polygon::read parses the 19 triangle bytes on their own, without a number.
  object.polygons.emplace(1, Polygon::read(r).value());
  object.vertex_array.vertices.emplace(0, SWVertex{});

  object.prune();
  // HAS_PHYSICS stays set with no physics part held. pack derives the written word from the parts
  // themselves.
  EXPECT_TRUE(object.flags.contains(GfxObjFlags::HAS_PHYSICS));
  EXPECT_FALSE(object.flags.contains(GfxObjFlags::HAS_DRAWING));
  EXPECT_TRUE(object.polygons.empty());
  EXPECT_TRUE(object.vertex_array.vertices.empty());
  // No part is present, so the flag word packs as 0.
  const ByteList packed = object.pack().value();
  // The flag word sits at offsets 4 to 8, after the id.
  EXPECT_EQ(ByteList(packed.begin() + 4, packed.begin() + 8), hex("00 00 00 00"));
}

}  // namespace
}  // namespace quarnell::dat

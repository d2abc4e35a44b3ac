/*
 * Tests the binary readers and writers of the geometry records and of the Vector3 and Quaternion
 * values nested in them. Most tests read a fixture through Reader, check the fields, and require
 * written() to give back the exact input bytes. Polygon's uv_flags and sides_mode decide which
 * per-vertex index lists are stored. CVertexArray keys its vertices by a 16-bit id. Writers reject
 * stored counts that disagree with the lists they hold. One table-driven test cuts each fixture
 * inside every field and checks the error's field path and where the cursor ends.
 */
#include "quarnell/dat/graphics.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using test::written;

// 28 bytes: three origin floats, then four orientation floats in w, x, y, z order.
const std::vector<std::uint8_t> kFrame = hex(R"(
  00 00 80 3F  00 00 00 40  00 00 40 40               # origin (1, 2, 3)
  00 00 00 3F  00 00 80 BF  00 00 00 00  00 00 80 3E  # orientation w 0.5, x -1, y 0, z 0.25
)");

// 34 bytes: a 16-bit uv count, two Vector3 values and num_uvs pairs of floats.
const std::vector<std::uint8_t> kVertex = hex(R"(
  01 00                                 # num_uvs 1
  00 00 80 3F  00 00 00 40  00 00 40 40 # origin (1, 2, 3)
  00 00 00 00  00 00 00 00  00 00 80 3F # normal (0, 0, 1)
  00 00 00 3F  00 00 80 3E              # uv (0.5, 0.25)
)");

// A double-sided triangle with texture indexes on both sides.
const std::vector<std::uint8_t> kTwoSidedPolygon = hex(R"(
  03 00        # num_vertices 3, uv_flags 0
  02 00 00 00  # sides_mode 2
  00 00 FF FF  # surface_a 0, surface_b -1
  00 00 01 00 02 00  # vertex_ids 0, 1, 2
  00 00 00     # pos_uv_indices
  01 01 01     # neg_uv_indices
)");

TEST(Frame, DecodesAndWritesBack) {
  Reader r(kFrame);
  const Frame frame = Frame::read(r).value();
  EXPECT_EQ(r.pos(), 28u);
  EXPECT_EQ(frame.origin, (Vector3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(frame.orientation, (Quaternion{0.5f, -1.0f, 0.0f, 0.25f}));
  // Writing back must match the input byte for byte.
  EXPECT_EQ(written(frame), kFrame);
  EXPECT_EQ(
      debug_string(frame),
      "Frame { origin: Vector3 { x: 1, y: 2, z: 3 }, orientation: Quaternion { w: 0.5, x: -1, "
      "y: 0, z: 0.25 } }");
}

TEST(Frame, FloatsKeepTheirBits) {
  // A NaN with a payload and a negative zero survive a round trip.
  const auto bytes = Bytes().hex("01 00 C0 7F  00 00 00 80").zeros(20).take();
  Reader r(bytes);
  // The check compares bytes because a NaN never compares equal as a float. Only a byte comparison
  // shows that the payload and the sign of zero were kept.
  EXPECT_EQ(written(Frame::read(r).value()), bytes);
}

TEST(SWVertex, DecodesAndWritesBack) {
  Reader r(kVertex);
  const SWVertex vertex = SWVertex::read(r).value();
  EXPECT_EQ(r.pos(), kVertex.size());
  EXPECT_EQ(vertex.num_uvs, 1u);
  EXPECT_EQ(vertex.origin, (Vector3{1.0f, 2.0f, 3.0f}));
  EXPECT_EQ(vertex.normal, (Vector3{0.0f, 0.0f, 1.0f}));
  EXPECT_EQ(vertex.uvs, (std::vector<Vec2Duv>{{0.5f, 0.25f}}));
  EXPECT_EQ(written(vertex), kVertex);
}

TEST(Polygon, DecodesTheTriangleAndWritesItBack) {
  // With sides_mode 1 no negative list is stored: 2 + 4 + 4 + 6 + 3 = 19 bytes.
  const auto bytes = hex(R"(
    03 00        # num_vertices 3, uv_flags 0
    01 00 00 00  # sides_mode 1: no negative side
    00 00 00 00  # surface_a, surface_b
    00 00 01 00 02 00  # vertex_ids
    00 00 00     # pos_uv_indices
  )");
  ASSERT_EQ(bytes.size(), 19u);
  Reader r(bytes);
  const Polygon polygon = Polygon::read(r).value();
  EXPECT_EQ(r.pos(), 19u);
  EXPECT_EQ(polygon.num_vertices, 3u);
  EXPECT_EQ(polygon.sides_mode, 1);
  EXPECT_EQ(polygon.vertex_ids, (std::vector<std::int16_t>{0, 1, 2}));
  EXPECT_EQ(polygon.pos_uv_indices, (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_TRUE(polygon.neg_uv_indices.empty());
  EXPECT_EQ(written(polygon), bytes);
}

TEST(Polygon, FlagsAndSidesChooseTheIndexLists) {
  struct Case {
    std::uint8_t uv_flags;
    std::int32_t sides_mode;
    bool pos;
    bool neg;
  };
  // From these cases: flag 0x04 drops the positive list, 0x08 drops the negative one, and the
  // negative list is also absent whenever sides_mode is not 2.
  const Case cases[] = {
      {0x00, 2, true, true},   {0x04, 2, false, true}, {0x08, 2, true, false},
      {0x0C, 2, false, false}, {0x00, 1, true, false}, {0x00, 0, true, false},
      {0xF3, 2, true, true},  // bits other than 0x04 and 0x08 change nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "uv_flags " << int(c.uv_flags) << " sides " << c.sides_mode);
    // The fixed tail gives surface_a 7, surface_b -7 and vertex ids -1, -32768 and 2, so the
    // 16-bit fields are read as signed.
    auto fixture =
        Bytes().u8(3).u8(c.uv_flags).i32(c.sides_mode).hex("07 00 F9 FF  FF FF 00 80 02 00");
    if (c.pos) fixture.hex("01 02 03");
    if (c.neg) fixture.hex("04 05 06");
    const auto bytes = fixture.hex("EE").take();  // a byte of the next record
    Reader r(bytes);
    const Polygon polygon = Polygon::read(r).value();
    // The reader stops before the trailing byte, so list lengths come only from num_vertices and
    // the flags.
    EXPECT_EQ(r.pos(), bytes.size() - 1);
    EXPECT_EQ(polygon.surface_a, 7);
    EXPECT_EQ(polygon.surface_b, -7);
    EXPECT_EQ(polygon.vertex_ids, (std::vector<std::int16_t>{-1, -32768, 2}));
    EXPECT_EQ(polygon.pos_uv_indices.size(), c.pos ? 3u : 0u);
    using Indices = std::vector<std::uint8_t>;
    EXPECT_EQ(polygon.neg_uv_indices, (c.neg ? Indices{4, 5, 6} : Indices{}));
    // The writer emits exactly the lists the flags select.
    EXPECT_EQ(written(polygon), std::vector<std::uint8_t>(bytes.begin(), bytes.end() - 1));
  }
}

TEST(Polygon, WithoutVerticesIsTenBytesWhateverItsFlags) {
  for (const auto& [uv_flags, sides_mode] :
       {std::pair{0, 2}, std::pair{0x0C, 2}, std::pair{0, 1}}) {
    // With num_vertices 0 only the 10 fixed bytes (1 + 1 + 4 + 2 + 2) are read, leaving AA BB
    // unread.
    const auto bytes = Bytes().u8(0).u8(uv_flags).i32(sides_mode).zeros(4).hex("AA BB").take();
    Reader r(bytes);
    const Polygon polygon = Polygon::read(r).value();
    EXPECT_EQ(r.pos(), 10u);
    EXPECT_EQ(written(polygon).size(), 10u);
  }
}

TEST(CVertexArray, DecodesAndWritesBackInAscendingIds) {
  // Each entry is a 16-bit id followed by an SWVertex. Ids 0x7FFF and 0x8000 sit on either side of
  // the signed 16-bit boundary.
  const auto bytes = Bytes()
                         .u32(1)  // vertex_type
                         .u32(2)  // count
                         .u16(0x7FFF)
                         .raw(kVertex)
                         .u16(0x8000)
                         .hex("00 00")
                         .zeros(24)  // no uvs: 26 bytes after the id
                         .take();
  Reader r(bytes);
  const CVertexArray array = CVertexArray::read(r).value();
  EXPECT_EQ(r.pos(), bytes.size());
  EXPECT_EQ(array.vertex_type, 1u);
  ASSERT_EQ(array.vertices.size(), 2u);
  EXPECT_EQ(array.vertices.at(0x7FFF).uvs.size(), 1u);
  EXPECT_TRUE(array.vertices.at(0x8000).uvs.empty());
  // This round trip matches only because the input is already in ascending id order.
  EXPECT_EQ(written(array), bytes);

  // Stored in the other order, the ids are written ascending as unsigned values.
  const auto swapped =
      Bytes().u32(1).u32(2).u16(0x8000).hex("00 00").zeros(24).u16(0x7FFF).raw(kVertex).take();
  Reader rs(swapped);
  // Reading the swapped input writes the same bytes, so 0x7FFF goes before 0x8000 no matter what
  // order the input had.
  EXPECT_EQ(written(CVertexArray::read(rs).value()), bytes);
}

TEST(CVertexArray, TypesAndCounts) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t consumed;
    std::size_t vertices;
    std::vector<std::uint8_t> written;
  };
  const auto one_vertex = Bytes().u16(3).raw(kVertex).take();
  // vertex_type 0 ignores its count of 5, reads only its 8 bytes, leaves the 0xFF and writes a
  // count of 0. For the repeated id 3 the second vertex replaces the first. The bytes read are 8 +
  // 28 (id plus the 26-byte vertex) + 36 for one_vertex, and the array writes a count of 1.
  const Case cases[] = {
      {"type 1, no vertices", hex("01 00 00 00  00 00 00 00"), 8, 0,
       hex("01 00 00 00  00 00 00 00")},
      {"other types ignore the count", hex("00 00 00 00  05 00 00 00  FF"), 8, 0,
       hex("00 00 00 00  00 00 00 00")},
      {"a repeated id keeps the later vertex",
       Bytes().u32(1).u32(2).u16(3).hex("00 00").zeros(24).raw(one_vertex).take(),
       8 + 28 + one_vertex.size(), 1, Bytes().u32(1).u32(1).raw(one_vertex).take()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Reader r(c.bytes);
    const CVertexArray array = CVertexArray::read(r).value();
    EXPECT_EQ(r.pos(), c.consumed);
    EXPECT_EQ(array.vertices.size(), c.vertices);
    EXPECT_EQ(written(array), c.written);
  }
}

TEST(GeometryRecords, TruncationAtEachField) {
  struct Case {
    const char* name;
    std::function<RecordResult<void>(Reader&)> read;
    const std::vector<std::uint8_t>& bytes;
    std::size_t cut;
    std::vector<std::string> context;
    std::optional<std::uint64_t> position;  // where a declarative reader leaves the cursor
  };
  // Wraps a reader that returns a record into one that returns void, so readers of different types
  // fit the one std::function in Case. Errors are passed on through QN_TRY.
  const auto drop = [](auto read) {
    return [read](Reader& r) -> RecordResult<void> {
      QN_TRY(read(r));
      return {};
    };
  };
  const auto frame = drop(Frame::read);
  const auto uv = drop(Vec2Duv::read);
  const auto vertex = drop(SWVertex::read);
  const auto polygon = drop(Polygon::read);
  const auto array = drop(CVertexArray::read);
  const auto vertex_array = Bytes().u32(1).u32(1).u16(9).raw(kVertex).take();
  // The last 8 bytes of kVertex are its single uv.
  const std::vector<std::uint8_t> uv_bytes(kVertex.end() - 8, kVertex.end());
  // Context lists run innermost first. Frame cuts: 11 is in origin z (8-12), 20 in orientation y
  // (20-24) and 27 in its z. Vertex cuts: 14 = 2 + 12 starts the normal, 26 starts the uvs and 33
  // is in the second uv float (30-34). Polygon and array cases expect no context and no position.
  // In vertex_array the vertex starts at 10 and its uvs at 36, so 38 falls in u.
  const Case cases[] = {
      {"frame origin", frame, kFrame, 0, {"x in Vector3", "origin in Frame"}, 0},
      {"frame origin z", frame, kFrame, 11, {"z in Vector3", "origin in Frame"}, 0},
      {"frame orientation", frame, kFrame, 12, {"w in Quaternion", "orientation in Frame"}, 0},
      {"frame after 20 bytes", frame, kFrame, 20, {"y in Quaternion", "orientation in Frame"}, 0},
      {"frame last byte", frame, kFrame, 27, {"z in Quaternion", "orientation in Frame"}, 0},
      {"uv u", uv, uv_bytes, 3, {"u in Vec2Duv"}, 0},
      {"uv v", uv, uv_bytes, 4, {"v in Vec2Duv"}, 0},
      {"vertex num_uvs", vertex, kVertex, 1, {"num_uvs in SWVertex"}, 0},
      {"vertex origin", vertex, kVertex, 2, {"x in Vector3", "origin in SWVertex"}, 0},
      {"vertex normal", vertex, kVertex, 14, {"x in Vector3", "normal in SWVertex"}, 0},
      {"vertex uvs", vertex, kVertex, 26, {"u in Vec2Duv", "uvs in SWVertex"}, 0},
      {"vertex second uv float", vertex, kVertex, 33, {"v in Vec2Duv", "uvs in SWVertex"}, 0},
      {"polygon num_vertices", polygon, kTwoSidedPolygon, 0, {}, {}},
      {"polygon uv_flags", polygon, kTwoSidedPolygon, 1, {}, {}},
      {"polygon sides_mode", polygon, kTwoSidedPolygon, 5, {}, {}},
      {"polygon surface_a", polygon, kTwoSidedPolygon, 6, {}, {}},
      {"polygon surface_b", polygon, kTwoSidedPolygon, 9, {}, {}},
      {"polygon vertex_ids", polygon, kTwoSidedPolygon, 13, {}, {}},
      {"polygon pos_uv_indices", polygon, kTwoSidedPolygon, 17, {}, {}},
      {"polygon neg_uv_indices", polygon, kTwoSidedPolygon, 21, {}, {}},
      {"array vertex_type", array, vertex_array, 3, {}, {}},
      {"array count", array, vertex_array, 4, {}, {}},
      {"array vertex id", array, vertex_array, 9, {}, {}},
      // The vertex adds its own context and rewinds to just after its id.
      {"array vertex", array, vertex_array, 10, {"num_uvs in SWVertex"}, 10},
      {"array vertex uvs", array, vertex_array, 38, {"u in Vec2Duv", "uvs in SWVertex"}, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::expect_cut_short(c.bytes, c.cut, c.read, c.context, c.position);
  }
}

TEST(GeometryRecords, WritersRefuseCountsTheirListsContradict) {
  Reader vr(kVertex);
  SWVertex vertex = SWVertex::read(vr).value();
  // The vertex now holds 2 uvs while num_uvs stays 1.
  vertex.uvs.push_back({});
  Reader pr(kTwoSidedPolygon);
  const Polygon polygon = Polygon::read(pr).value();
  Polygon fewer_ids = polygon;
  fewer_ids.vertex_ids.pop_back();
  Polygon fewer_neg = polygon;
  fewer_neg.neg_uv_indices.pop_back();
  // The array holds that inconsistent vertex under id 5.
  CVertexArray array{1, {{5, vertex}}};

  struct Case {
    const char* name;
    std::function<RecordResult<void>(Writer&)> write;
    std::string message;
  };
  // Offsets are the writer position where the failing record begins. It is 0x4 after the leading
  // u32, and 0xe = 4 + 4 type + 4 count + 2 id for the vertex inside the array.
  const Case cases[] = {
      {"vertex", [&](Writer& w) { return vertex.write(w); },
       "SWVertex stores a count of 1 but holds 2 uvs at 0x4"},
      {"polygon ids", [&](Writer& w) { return fewer_ids.write(w); },
       "Polygon stores a count of 3 but holds 2 vertex_ids at 0x4"},
      {"polygon negative side", [&](Writer& w) { return fewer_neg.write(w); },
       "Polygon stores a count of 3 but holds 2 neg_uv_indices at 0x4"},
      {"vertex inside an array", [&](Writer& w) { return array.write(w); },
       "SWVertex stores a count of 1 but holds 2 uvs at 0xe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    w.u32(0);  // the record before
    auto result = c.write(w);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
    EXPECT_EQ(result.error().to_string(), c.message);
  }

  // A list the flags do not store is not written, so its length does not matter.
  Polygon one_sided = fewer_neg;
  one_sided.uv_flags = NO_NEG_UVS;
  // 19 bytes, the same as a one-sided triangle: the ids and the positive indices only.
  EXPECT_EQ(written(one_sided).size(), 19u);
}

}  // namespace
}  // namespace quarnell::dat

/*
 * Reads and writes the pieces of a mesh: frames, UV pairs, vertices with their UV lists, vertex
 * arrays keyed by u16 id, polygons, and polygon maps keyed by u16 number. Each write emits fields
 * in the order its read consumes them. The SWVertex and Polygon writers first check that their
 * stored count fields match the list sizes through check_stored_count. A mismatch therefore fails
 * before that record writes any byte. Maps are written through write_ascending, entry by entry,
 * with the key before the value.
 */
#include "quarnell/dat/graphics.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"
#include "stored_count.hpp"

namespace quarnell::dat {

namespace {

// Stored sizes, for bounding reservations by the bytes that remain.
constexpr std::uint64_t kVec2DuvSize = 8;
// A u16 UV count plus two three-float vectors: 2 + 12 + 12 = 26 bytes for a vertex with no UVs.
constexpr std::uint64_t kSWVertexMinSize = 2 + 12 + 12;
// Each map entry adds its u16 id, giving 28 bytes.
constexpr std::uint64_t kVertexEntryMinSize = 2 + kSWVertexMinSize;
// The 10 is the polygon header: two u8 values, an i32 and two i16 values.
constexpr std::uint64_t kPolygonEntryMinSize = 2 + 10;  // a number and a polygon without vertices

}  // namespace

// ------------------------------------------------------------------------------------------ Frame

RecordResult<Frame> Frame::read(Reader& r) {
  Fields f(r, "Frame");
  Frame v;
  v.origin = QN_TRY(f("origin", [&] { return read_vector3(r); }));
  v.orientation = QN_TRY(f("orientation", [&] { return read_quaternion(r); }));
  return v;
}

RecordResult<void> Frame::write(Writer& w) const {
  QN_TRY_VOID(write_vector3(w, origin));
  return write_quaternion(w, orientation);
}

std::string debug_string(const Frame& frame) {
  return "Frame { origin: " + common::debug_string(frame.origin) +
         ", orientation: " + common::debug_string(frame.orientation) + " }";
}

// ---------------------------------------------------------------------------------------- Vec2Duv

RecordResult<Vec2Duv> Vec2Duv::read(Reader& r) {
  Fields f(r, "Vec2Duv");
  Vec2Duv v;
  v.u = QN_TRY(f("u", [&] { return r.f32(); }));
  v.v = QN_TRY(f("v", [&] { return r.f32(); }));
  return v;
}

RecordResult<void> Vec2Duv::write(Writer& w) const {
  w.f32(u);
  w.f32(v);
  return {};
}

// --------------------------------------------------------------------------------------- SWVertex

RecordResult<SWVertex> SWVertex::read(Reader& r) {
  Fields f(r, "SWVertex");
  SWVertex v;
  v.num_uvs = QN_TRY(f("num_uvs", [&] { return r.u16(); }));
  v.origin = QN_TRY(f("origin", [&] { return read_vector3(r); }));
  v.normal = QN_TRY(f("normal", [&] { return read_vector3(r); }));
  // The length is the u16 read just above, so there are at most 65,535 UVs. kVec2DuvSize lets the
  // reservation be bounded by the bytes that remain.
  v.uvs = QN_TRY(f("uvs", [&] { return read_counted(r, v.num_uvs, Vec2Duv::read, kVec2DuvSize); }));
  return v;
}

RecordResult<void> SWVertex::write(Writer& w) const {
  // Checked first, so a vertex whose num_uvs disagrees with uvs writes nothing.
  QN_TRY_VOID(check_stored_count(w, "SWVertex", "uvs", num_uvs, uvs.size()));
  w.u16(num_uvs);
  QN_TRY_VOID(write_vector3(w, origin));
  QN_TRY_VOID(write_vector3(w, normal));
  for (const Vec2Duv& uv : uvs) QN_TRY_VOID(uv.write(w));
  return {};
}

// ----------------------------------------------------------------------------------- CVertexArray

RecordResult<CVertexArray> CVertexArray::read(Reader& r) {
  CVertexArray v;
  v.vertex_type = QN_TRY(r.u32());
  const std::uint32_t count = QN_TRY(r.u32());
  // Other types store nothing after the count, whatever it says.
  if (v.vertex_type != kVerticesStored) return v;
  v.vertices = QN_TRY(read_counted_map(r, count, read_u16, SWVertex::read, kVertexEntryMinSize));
  return v;
}

RecordResult<void> CVertexArray::write(Writer& w) const {
  w.u32(vertex_type);
  // A map keyed by u16 holds at most 65,536 entries.
  w.u32(static_cast<std::uint32_t>(vertices.size()));
  if (vertex_type != kVerticesStored) return {};
  // Each entry is its u16 id followed by the vertex, in ascending id order.
  return write_ascending(w, vertices, [](Writer& out, std::uint16_t id, const SWVertex& vertex) {
    out.u16(id);
    return vertex.write(out);
  });
}

// ---------------------------------------------------------------------------------------- Polygon

RecordResult<Polygon> Polygon::read(Reader& r) {
  Polygon v;
  v.num_vertices = QN_TRY(r.u8());
  v.uv_flags = QN_TRY(r.u8());
  v.sides_mode = QN_TRY(r.i32());
  v.surface_a = QN_TRY(r.i16());
  v.surface_b = QN_TRY(r.i16());
  // Shared by both optional UV index lists.
  const auto read_u8 = [](Reader& in) { return in.u8(); };
  // num_vertices, a u8, sizes all three lists, so each holds at most 255 entries.
  v.vertex_ids = QN_TRY(read_counted(r, v.num_vertices, [](Reader& in) { return in.i16(); }));
  // The UV index lists are present only when stores_pos_uvs or stores_neg_uvs says so, and always
  // after the vertex ids.
  if (v.stores_pos_uvs()) v.pos_uv_indices = QN_TRY(read_counted(r, v.num_vertices, read_u8));
  if (v.stores_neg_uvs()) v.neg_uv_indices = QN_TRY(read_counted(r, v.num_vertices, read_u8));
  return v;
}

RecordResult<void> Polygon::write(Writer& w) const {
  // Every count is checked before the first byte, so a failed check leaves the writer untouched.
  QN_TRY_VOID(check_stored_count(w, "Polygon", "vertex_ids", num_vertices, vertex_ids.size()));
  if (stores_pos_uvs()) {
    QN_TRY_VOID(
        check_stored_count(w, "Polygon", "pos_uv_indices", num_vertices, pos_uv_indices.size()));
  }
  if (stores_neg_uvs()) {
    QN_TRY_VOID(
        check_stored_count(w, "Polygon", "neg_uv_indices", num_vertices, neg_uv_indices.size()));
  }
  w.u8(num_vertices);
  w.u8(uv_flags);
  w.i32(sides_mode);
  w.i16(surface_a);
  w.i16(surface_b);
  for (const std::int16_t id : vertex_ids) w.i16(id);
  // The UV indices are single bytes and are written as one run.
  if (stores_pos_uvs()) w.bytes(pos_uv_indices);
  if (stores_neg_uvs()) w.bytes(neg_uv_indices);
  return {};
}

// ------------------------------------------------------------------------------------- PolygonMap

RecordResult<PolygonMap> read_polygon_map(Reader& r, std::uint64_t count) {
  // The count comes from the caller. Each entry is a u16 polygon number followed by the polygon.
  return read_counted_map(r, count, read_u16, Polygon::read, kPolygonEntryMinSize);
}

RecordResult<void> write_polygon_map(Writer& w, const PolygonMap& polygons) {
  return write_ascending(w, polygons,
                         [](Writer& out, std::uint16_t number, const Polygon& polygon) {
                           out.u16(number);
                           return polygon.write(out);
                         });
}

}  // namespace quarnell::dat

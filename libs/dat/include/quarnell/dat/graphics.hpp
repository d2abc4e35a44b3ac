// The small geometry parts that recur inside models, cells and animations: a placement frame, a
// texture coordinate, a mesh vertex, the vertex array of a mesh and one mesh polygon. Each reads
// from a cursor at its first byte, leaves the cursor just after it, and writes its stored form back
// at a writer's position byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/math_io.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

// A position and an orientation: 28 bytes, origin (x, y, z) then orientation (w, x, y, z).
struct Frame {
  Vector3 origin;
  Quaternion orientation;

  static RecordResult<Frame> read(Reader& reader);
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const Frame&, const Frame&) = default;
};

// "Frame { origin: Vector3 { ... }, orientation: Quaternion { ... } }".
std::string debug_string(const Frame& frame);

// One texture coordinate: u, then v.
struct Vec2Duv {
  float u = 0.0f;
  float v = 0.0f;

  static RecordResult<Vec2Duv> read(Reader& reader);
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const Vec2Duv&, const Vec2Duv&) = default;
};

// One mesh vertex. `num_uvs` is stored beside the list and written as stored; a decoded vertex has
// exactly `num_uvs` texture coordinates, and the writer refuses a vertex where the two disagree.
struct SWVertex {
  std::uint16_t num_uvs = 0;
  Vector3 origin;
  Vector3 normal;
  std::vector<Vec2Duv> uvs;

  static RecordResult<SWVertex> read(Reader& reader);
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const SWVertex&, const SWVertex&) = default;
};

// The vertices of a mesh by 16-bit vertex id. Only `vertex_type` 1 stores vertices; any other type
// is read as its type and an ignored count. The stored count is not kept: it is written as the
// number of vertices held, and vertices are written in ascending id so the bytes are deterministic.
struct CVertexArray {
  std::uint32_t vertex_type = 0;
  HashMap<std::uint16_t, SWVertex> vertices;

  static constexpr std::uint32_t kVerticesStored = 1;

  static RecordResult<CVertexArray> read(Reader& reader);
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const CVertexArray&, const CVertexArray&) = default;
};

// `Polygon::uv_flags` bits: the positive-side (0x04) or negative-side (0x08) texture indexes are
// not stored. Every other bit is kept and written back without effect on the layout.
inline constexpr std::uint8_t NO_POS_UVS = 0x04;
inline constexpr std::uint8_t NO_NEG_UVS = 0x08;

// One mesh polygon. A negative vertex id names no vertex. The negative-side texture indexes exist
// only for double-sided polygons (`sides_mode` 2). `num_vertices` is kept as read; a decoded
// polygon has exactly that many vertex ids and, where stored, that many indexes on each side.
struct Polygon {
  std::uint8_t num_vertices = 0;
  std::uint8_t uv_flags = 0;
  std::int32_t sides_mode = 0;
  std::int16_t surface_a = 0;
  std::int16_t surface_b = 0;
  std::vector<std::int16_t> vertex_ids;
  std::vector<std::uint8_t> pos_uv_indices;
  std::vector<std::uint8_t> neg_uv_indices;

  static constexpr std::int32_t kDoubleSided = 2;

  bool stores_pos_uvs() const { return (uv_flags & NO_POS_UVS) == 0; }
  bool stores_neg_uvs() const { return sides_mode == kDoubleSided && (uv_flags & NO_NEG_UVS) == 0; }

  static RecordResult<Polygon> read(Reader& reader);
  // Writes the stored fields; refuses a polygon whose written lists do not hold `num_vertices`
  // elements, since those bytes would decode to a different polygon.
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const Polygon&, const Polygon&) = default;
};

// The polygons of a mesh by their unsigned 16-bit polygon number.
using PolygonMap = HashMap<std::uint16_t, Polygon>;

// `count` entries of a u16 polygon number followed by its Polygon; a repeated number keeps the
// later polygon. The caller reads the count, whose form differs between records.
RecordResult<PolygonMap> read_polygon_map(Reader& reader, std::uint64_t count);
// Every entry as its number then its polygon, in ascending number so the bytes are deterministic.
// The caller writes the count.
RecordResult<void> write_polygon_map(Writer& writer, const PolygonMap& polygons);

}  // namespace quarnell::dat

#include "quarnell/dat/file_type/gfx_obj.hpp"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

namespace {

RecordResult<PolygonMap> read_polygons(Reader& r) {
  const std::uint32_t count = QN_TRY(read_compressed_u32(r));
  return read_polygon_map(r, count);
}

// A polygon map holds at most 65,536 entries, well within the compressed count's range.
RecordResult<void> write_polygons(Writer& w, const PolygonMap& polygons) {
  QN_TRY_VOID(write_compressed_u32(w, static_cast<std::uint32_t>(polygons.size())));
  return write_polygon_map(w, polygons);
}

}  // namespace

RecordResult<GfxObj> GfxObj::unpack(Reader& r) {
  GfxObj v;
  v.id = QN_TRY(r.u32());
  v.flags.bits = QN_TRY(r.u32());
  v.surfaces = QN_TRY(read_smart_vec(r, read_u32));
  v.vertex_array = QN_TRY(CVertexArray::read(r));
  if (v.flags.contains(GfxObjFlags::HAS_PHYSICS)) {
    v.physics_polygons = QN_TRY(read_polygons(r));
    v.physics_bsp = QN_TRY(BspNode::read(r, BspTreeType::Physics));
  }
  v.sort_center = QN_TRY(read_vector3(r));
  if (v.flags.contains(GfxObjFlags::HAS_DRAWING)) {
    v.polygons = QN_TRY(read_polygons(r));
    v.drawing_bsp = QN_TRY(BspNode::read(r, BspTreeType::Drawing));
  }
  if (v.flags.contains(GfxObjFlags::HAS_DID_DEGRADE)) v.did_degrade = QN_TRY(r.u32());
  return v;
}

RecordResult<GfxObj> GfxObj::unpack(std::span<const std::uint8_t> record) {
  Reader r(record);
  return unpack(r);
}

RecordResult<void> GfxObj::write(Writer& w) const {
  constexpr std::uint32_t kPartBits =
      GfxObjFlags::HAS_PHYSICS | GfxObjFlags::HAS_DRAWING | GfxObjFlags::HAS_DID_DEGRADE;
  std::uint32_t stored_flags = flags.bits & ~kPartBits;
  if (physics_bsp) stored_flags |= GfxObjFlags::HAS_PHYSICS;
  if (drawing_bsp) stored_flags |= GfxObjFlags::HAS_DRAWING;
  if (did_degrade) stored_flags |= GfxObjFlags::HAS_DID_DEGRADE;

  w.u32(id);
  w.u32(stored_flags);
  // A surface count too large for the compressed form is refused here, before any surface; a
  // count beyond 32 bits is clamped so that it is refused too rather than wrapped.
  const auto surface_count = static_cast<std::uint32_t>(
      std::min<std::size_t>(surfaces.size(), std::numeric_limits<std::uint32_t>::max()));
  QN_TRY_VOID(write_compressed_u32(w, surface_count));
  for (const std::uint32_t surface : surfaces) w.u32(surface);
  QN_TRY_VOID(vertex_array.write(w));
  if (physics_bsp) {
    QN_TRY_VOID(write_polygons(w, physics_polygons));
    QN_TRY_VOID(physics_bsp->write(w, BspTreeType::Physics));
  }
  QN_TRY_VOID(write_vector3(w, sort_center));
  if (drawing_bsp) {
    QN_TRY_VOID(write_polygons(w, polygons));
    QN_TRY_VOID(drawing_bsp->write(w, BspTreeType::Drawing));
  }
  if (did_degrade) w.u32(*did_degrade);
  return {};
}

RecordResult<std::vector<std::uint8_t>> GfxObj::pack() const {
  Writer w;
  QN_TRY_VOID(write(w));
  return std::move(w).take();
}

void GfxObj::prune() {
  // A negative vertex id names no vertex; the ids kept are those at 0 to 0x7FFF that some physics
  // polygon names.
  std::unordered_set<std::uint16_t> named;
  for (const auto& [number, polygon] : physics_polygons) {
    for (const std::int16_t id : polygon.vertex_ids) {
      if (id >= 0) named.insert(static_cast<std::uint16_t>(id));
    }
  }
  std::erase_if(vertex_array.vertices,
                [&](const auto& entry) { return !named.contains(entry.first); });
  for (auto& [id, vertex] : vertex_array.vertices) {
    vertex.uvs = {};  // releases the memory, not only the elements
    vertex.num_uvs = 0;
    vertex.normal = Vector3{};
  }
  flags.bits &= ~GfxObjFlags::HAS_DRAWING;
  polygons = {};
  drawing_bsp.reset();
}

}  // namespace quarnell::dat

/*
 * Reads and writes the setup model record, whose per-part lists depend on the part count and flag
 * bits near its start. unpack reads the part count once and hands it to the parent-index,
 * default-scale and placement readers, because those lists store no count of their own. write
 * takes the same count from parts.size() and rejects any list whose size disagrees before emitting
 * it. Keyed maps are written in ascending signed key order, so the output does not depend on hash
 * map iteration. pack runs write into a fresh Writer and returns its bytes.
 */
#include "quarnell/dat/file_type/setup_model.hpp"

#include <fmt/format.h>

#include "../stored_count.hpp"
#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

namespace {

// Byte sizes used as per-element lower bounds when reserving: a key is one i32, and a frame is
// counted as 28 bytes.
constexpr std::uint64_t kKeySize = 4;
constexpr std::uint64_t kFrameSize = 28;
// A location is its u32 part id plus one frame, 32 bytes.
constexpr std::uint64_t kLocationSize = 4 + kFrameSize;
// A CylSphere is a three-float origin (12 bytes) plus its radius and height.
constexpr std::uint64_t kCylSphereSize = 20;
constexpr std::uint64_t kSphereSize = 16;
// A light is one frame plus color, intensity, falloff and cone angle, four bytes each, 44 bytes in
// all.
constexpr std::uint64_t kLightSize = kFrameSize + 16;

RecordResult<std::int32_t> read_key(Reader& r) { return r.i32(); }

// Location maps carry an unsigned u32 count, and each entry is bounded below by its key plus a
// location, 36 bytes.
RecordResult<HashMap<std::int32_t, LocationType>> read_locations(Reader& r) {
  const std::uint32_t count = QN_TRY(r.u32());
  return read_counted_map(r, count, read_key, LocationType::read, kKeySize + kLocationSize);
}

RecordResult<HashMap<std::int32_t, PlacementType>> read_placements(
    Reader& r, std::uint32_t model_id, std::uint32_t part_count) {
  // The placement count is signed on the wire. A negative count is rejected at the position just
  // past the count, and the message shows the model id as eight hex digits.
  const std::int32_t count = QN_TRY(r.i32());
  if (count < 0) {
    return std::unexpected(RecordError::rejected(
        r.pos(),
        fmt::format("SetupModel 0x{:08X} declared negative placement count {}", model_id, count)));
  }
  // A key, the frames of every part and a hook count; computed in 64 bits.
  const std::uint64_t min_entry_size = kKeySize + kFrameSize * part_count + 4;
  // The count is known to be non-negative here, so the cast keeps its value. Each pose reads
  // exactly part_count frames through the captured count.
  return read_counted_map(
      r, static_cast<std::uint32_t>(count), read_key,
      [part_count](Reader& in) { return PlacementType::read(in, part_count); }, min_entry_size);
}

// The number of entries as u32, then each entry in ascending signed key order.
template <class Value>
RecordResult<void> write_keyed(Writer& w, const HashMap<std::int32_t, Value>& map) {
  w.u32(static_cast<std::uint32_t>(map.size()));
  // Keys {5, -1, 0} are written as -1, 0, 5.
  return write_ascending(w, map, [](Writer& out, std::int32_t key, const Value& value) {
    out.i32(key);
    return value.write(out);
  });
}

// The number of elements as u32, then each element.
template <class Value, class WriteElement>
RecordResult<void> write_list(Writer& w, const std::vector<Value>& list,
                              WriteElement&& write_element) {
  w.u32(static_cast<std::uint32_t>(list.size()));
  // Returns at the first element whose write fails; the elements before it are already in the
  // writer.
  for (const Value& element : list) QN_TRY_VOID(write_element(w, element));
  return {};
}

}  // namespace

// ------------------------------------------------------------------------------------- the parts

RecordResult<LocationType> LocationType::read(Reader& r) {
  Fields f(r, "LocationType");
  LocationType v;
  // Wire order is part id, then frame, matching LocationType::write.
  v.part_id = QN_TRY(f("part_id", [&] { return r.u32(); }));
  v.frame = QN_TRY(f("frame", [&] { return Frame::read(r); }));
  return v;
}

// The u32 write returns nothing, so a failure here can only come from the frame write.
RecordResult<void> LocationType::write(Writer& w) const {
  w.u32(part_id);
  return frame.write(w);
}

RecordResult<CylSphere> CylSphere::read(Reader& r) {
  Fields f(r, "CylSphere");
  CylSphere v;
  // Origin, radius and height, 20 bytes, which matches kCylSphereSize.
  v.origin = QN_TRY(f("origin", [&] { return read_vector3(r); }));
  v.radius = QN_TRY(f("radius", [&] { return r.f32(); }));
  v.height = QN_TRY(f("height", [&] { return r.f32(); }));
  return v;
}

RecordResult<void> CylSphere::write(Writer& w) const {
  // Field order must stay the same as in CylSphere::read.
  QN_TRY_VOID(write_vector3(w, origin));
  w.f32(radius);
  w.f32(height);
  return {};
}

RecordResult<LightInfo> LightInfo::read(Reader& r) {
  Fields f(r, "LightInfo");
  LightInfo v;
  // One frame, then four four-byte values, which matches kLightSize.
  v.viewer_space_location = QN_TRY(f("viewer_space_location", [&] { return Frame::read(r); }));
  v.color = QN_TRY(f("color", [&] { return r.u32(); }));
  v.intensity = QN_TRY(f("intensity", [&] { return r.f32(); }));
  v.falloff = QN_TRY(f("falloff", [&] { return r.f32(); }));
  v.cone_angle = QN_TRY(f("cone_angle", [&] { return r.f32(); }));
  return v;
}

RecordResult<void> LightInfo::write(Writer& w) const {
  // Field order must stay the same as in LightInfo::read.
  QN_TRY_VOID(viewer_space_location.write(w));
  w.u32(color);
  w.f32(intensity);
  w.f32(falloff);
  w.f32(cone_angle);
  return {};
}

// ------------------------------------------------------------------------------------ SetupModel

RecordResult<SetupModel> SetupModel::unpack(Reader& r) {
  SetupModel v;
  v.id = QN_TRY(r.u32());
  v.flags = QN_TRY(r.u32());
  // Kept as a local because it sizes parts, both optional per-part lists and every placement pose,
  // none of which stores its own count.
  const std::uint32_t part_count = QN_TRY(r.u32());
  v.parts = QN_TRY(read_counted(r, part_count, read_u32));
  // When the flag bit is clear, nothing is read and the field keeps its default; the same holds
  // for default scales below.
  if ((v.flags & HAS_PARENT_INDEXES) != 0) {
    v.parent_indexes = QN_TRY(read_counted(r, part_count, read_u32));
  }
  if ((v.flags & HAS_DEFAULT_SCALES) != 0) {
    // Each default scale is a three-float vector, 12 bytes.
    v.default_scales = QN_TRY(read_counted(r, part_count, read_vector3, 12));
  }
  // Two location maps follow one another, each with its own u32 count.
  v.first_locations = QN_TRY(read_locations(r));
  v.second_locations = QN_TRY(read_locations(r));
  // The id is used only to label the negative-count error; part_count tells each pose how many
  // frames it holds.
  v.placement_frames = QN_TRY(read_placements(r, v.id, part_count));
  v.cyl_spheres = QN_TRY(read_u32_counted(r, CylSphere::read, kCylSphereSize));
  v.spheres = QN_TRY(read_u32_counted(r, read_sphere, kSphereSize));
  v.height = QN_TRY(r.f32());
  v.radius = QN_TRY(r.f32());
  v.unknown_float_1 = QN_TRY(r.f32());
  v.unknown_float_2 = QN_TRY(r.f32());
  v.sorting_sphere = QN_TRY(read_sphere(r));
  v.selection_sphere = QN_TRY(read_sphere(r));
  // The light count is u32, and each entry is bounded below by its key plus a light, 48 bytes.
  const std::uint32_t light_count = QN_TRY(r.u32());
  v.lights =
      QN_TRY(read_counted_map(r, light_count, read_key, LightInfo::read, kKeySize + kLightSize));
  // The trailer slots are fixed in number and have no count on the wire. A stored 0 leaves a slot
  // as it was default-constructed, and any other word fills it. For example, words 0 then 0x10
  // leave the first slot unset and set the second to 0x10.
  for (auto& trailer_id : v.trailer_ids) {
    const std::uint32_t stored = QN_TRY(r.u32());
    if (stored != 0) trailer_id = stored;
  }
  return v;
}

RecordResult<SetupModel> SetupModel::unpack(std::span<const std::uint8_t> record) {
  Reader r(record);
  return unpack(r);
}

RecordResult<void> SetupModel::write(Writer& w) const {
  // The count is held in 64 bits so the size checks compare it against full vector sizes.
  const std::uint64_t part_count = parts.size();
  w.u32(id);
  w.u32(flags);
  w.u32(static_cast<std::uint32_t>(part_count));
  for (const std::uint32_t part : parts) w.u32(part);
  // The per-part lists have no count of their own: the flag bit and the part count stand for it.
  QN_TRY_VOID(check_stored_count(w, "SetupModel", "parent_indexes",
                                 (flags & HAS_PARENT_INDEXES) != 0 ? part_count : 0,
                                 parent_indexes.size()));
  // This is reached only after the size check passes, so exactly part_count indexes are written
  // when the flag is set and none when it is clear.
  for (const std::uint32_t index : parent_indexes) w.u32(index);
  QN_TRY_VOID(check_stored_count(w, "SetupModel", "default_scales",
                                 (flags & HAS_DEFAULT_SCALES) != 0 ? part_count : 0,
                                 default_scales.size()));
  // Default scales follow the same rule as the parent indexes above.
  for (const Vector3& scale : default_scales) QN_TRY_VOID(write_vector3(w, scale));
  QN_TRY_VOID(write_keyed(w, first_locations));
  QN_TRY_VOID(write_keyed(w, second_locations));
  // Every pose must hold one frame per part, because unpack reads part_count frames per pose. All
  // poses are checked before the map is written, so a mismatch fails before any placement bytes
  // are emitted.
  for (const auto& [key, placement] : placement_frames) {
    QN_TRY_VOID(check_stored_count(w, "SetupModel", "frames in a placement pose", part_count,
                                   placement.animation_frame.frames.size()));
  }
  QN_TRY_VOID(write_keyed(w, placement_frames));
  QN_TRY_VOID(
      write_list(w, cyl_spheres, [](Writer& out, const CylSphere& c) { return c.write(out); }));
  // Both lists carry their own u32 count, unlike the per-part lists.
  QN_TRY_VOID(write_list(w, spheres, write_sphere));
  w.f32(height);
  w.f32(radius);
  w.f32(unknown_float_1);
  w.f32(unknown_float_2);
  QN_TRY_VOID(write_sphere(w, sorting_sphere));
  QN_TRY_VOID(write_sphere(w, selection_sphere));
  QN_TRY_VOID(write_keyed(w, lights));
  // An empty slot is written as 0, which unpack reads back as unset, so empty slots survive a
  // round trip.
  for (const auto& trailer_id : trailer_ids) w.u32(trailer_id.value_or(0));
  return {};
}

// Writes into a fresh Writer. On failure only the error is returned and the partial bytes are
// discarded.
RecordResult<std::vector<std::uint8_t>> SetupModel::pack() const {
  Writer w;
  QN_TRY_VOID(write(w));
  return std::move(w).take();
}

// Only the lights map is cleared, so a later write stores a light count of zero and keeps every
// other field.
void SetupModel::prune() { lights.clear(); }

}  // namespace quarnell::dat

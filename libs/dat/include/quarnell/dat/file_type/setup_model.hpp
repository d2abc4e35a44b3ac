// SetupModel: a multi-part object (identifiers 0x02xxxxxx). Its parts are geometry objects; it adds
// per-part parent indexes and scales, part locations, placement poses, collision cylinders and
// spheres, a few sizes, sorting and selection spheres, lights and five trailing identifiers.
//
// Stored form (little-endian, nothing aligned):
//   id u32, flags u32, part count n u32, n part ids u32,
//   [flags & 0x1] n parent indexes u32, [flags & 0x2] n default scales (Vector3),
//   first_locations, second_locations: u32 count, then (i32 key, LocationType) each,
//   placement_frames: i32 count, then (i32 key, animation frame of n parts) each,
//   cyl_spheres: u32 count, then CylSphere each; spheres: u32 count, then Sphere each,
//   height, radius, unknown_float_1, unknown_float_2 (f32), sorting_sphere, selection_sphere,
//   lights: u32 count, then (i32 key, LightInfo) each,
//   five trailing identifiers u32, 0 meaning absent.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/file_type/animation_frame.hpp"
#include "quarnell/dat/graphics.hpp"
#include "quarnell/dat/math_io.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

// Where a part sits: 32 bytes, part_id then frame.
struct LocationType {
  std::uint32_t part_id = 0;
  Frame frame;

  static RecordResult<LocationType> read(Reader& reader);
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const LocationType&, const LocationType&) = default;
};

// A collision cylinder: 20 bytes, origin, radius, height.
struct CylSphere {
  Vector3 origin;
  float radius = 0.0f;
  float height = 0.0f;

  static RecordResult<CylSphere> read(Reader& reader);
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const CylSphere&, const CylSphere&) = default;
};

// A light: 44 bytes, its frame, colour, intensity, falloff and cone angle.
struct LightInfo {
  Frame viewer_space_location;
  std::uint32_t color = 0;
  float intensity = 0.0f;
  float falloff = 0.0f;
  float cone_angle = 0.0f;

  static RecordResult<LightInfo> read(Reader& reader);
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const LightInfo&, const LightInfo&) = default;
};

struct SetupModel {
  // Flag bits that shape the layout; every other bit is kept and written back as read.
  static constexpr std::uint32_t HAS_PARENT_INDEXES = 0x1;
  static constexpr std::uint32_t HAS_DEFAULT_SCALES = 0x2;
  static constexpr std::size_t kTrailerIdCount = 5;

  std::uint32_t id = 0;
  std::uint32_t flags = 0;
  std::vector<std::uint32_t> parts;           // the part count n is its length
  std::vector<std::uint32_t> parent_indexes;  // n entries with HAS_PARENT_INDEXES, else none
  std::vector<Vector3> default_scales;        // n entries with HAS_DEFAULT_SCALES, else none
  HashMap<std::int32_t, LocationType> first_locations;
  HashMap<std::int32_t, LocationType> second_locations;
  HashMap<std::int32_t, PlacementType> placement_frames;  // each holds n frames
  std::vector<CylSphere> cyl_spheres;
  std::vector<Sphere> spheres;
  float height = 0.0f;
  float radius = 0.0f;
  float unknown_float_1 = 0.0f;
  float unknown_float_2 = 0.0f;
  Sphere sorting_sphere;
  Sphere selection_sphere;
  HashMap<std::int32_t, LightInfo> lights;
  std::array<std::optional<std::uint32_t>, kTrailerIdCount> trailer_ids;  // stored 0: absent

  // Reads a model at the reader's position; bytes after the fifth trailing identifier are not
  // examined. A negative placement count is refused with "SetupModel 0x{id:08X} declared negative
  // placement count {count}" just after the count. Adds no context of its own.
  static RecordResult<SetupModel> unpack(Reader& reader);
  // The whole record's bytes.
  static RecordResult<SetupModel> unpack(std::span<const std::uint8_t> record);

  // Writes the stored form: flags as held, every map in ascending signed key order (-1 before 0),
  // absent trailing identifiers as 0. Refuses a model whose bytes would not read back as it: a
  // parent index or scale list that its flag bit and the part count contradict, or a placement
  // pose without exactly one frame per part.
  RecordResult<void> write(Writer& writer) const;
  RecordResult<std::vector<std::uint8_t>> pack() const;

  // Strips the model to what collision needs: the lights go, nothing else changes.
  void prune();

  friend bool operator==(const SetupModel&, const SetupModel&) = default;
};

}  // namespace quarnell::dat

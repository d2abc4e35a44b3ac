// The region's sky description: two tick sizes and the day groups, each with its sky objects and
// sky keyframes. Every number is stored as read; the library interprets none of them. The one
// meaning it relies on is a sky object's model: `default_gfx_object_id` names a geometry object
// (kind byte 0x01) or a setup model (kind byte 0x02), or nothing when 0.
//
// Several parts end with an alignment step to the next multiple of 4 counted from the start of the
// region record; inside a well-formed region they are all no-ops. An alignment step only moves the
// position: it neither needs nor looks at the bytes it passes over.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Nine 4-byte fields, then an alignment step: 36 bytes when it starts on a multiple of 4.
struct SkyObject {
  struct TexVelocity {
    float x = 0;
    float y = 0;
    friend bool operator==(const TexVelocity&, const TexVelocity&) = default;
  };

  float begin_time = 0;
  float end_time = 0;
  float begin_angle = 0;
  float end_angle = 0;
  TexVelocity tex_velocity;
  std::uint32_t default_gfx_object_id = 0;
  std::uint32_t default_pes_object_id = 0;
  std::uint32_t properties = 0;

  static RecordResult<SkyObject> unpack(Reader& reader);
  friend bool operator==(const SkyObject&, const SkyObject&) = default;
};

// Six words, then an alignment step.
struct SkyTimeEntry {
  std::array<std::uint32_t, 6> words{};

  static RecordResult<SkyTimeEntry> unpack(Reader& reader);
  friend bool operator==(const SkyTimeEntry&, const SkyTimeEntry&) = default;
};

// One sky keyframe: eleven words, an alignment step, then a u32 count of entries.
struct SkyTimeOfDay {
  std::array<std::uint32_t, 11> words{};
  std::vector<SkyTimeEntry> entries;

  static RecordResult<SkyTimeOfDay> unpack(Reader& reader);
  friend bool operator==(const SkyTimeOfDay&, const SkyTimeOfDay&) = default;
};

// f32 chance (before the name), aligned name, then the counted sky objects and keyframes.
struct DayGroup {
  float chance = 0;
  std::string name;
  std::vector<SkyObject> sky_objects;
  std::vector<SkyTimeOfDay> sky_time_keyframes;

  static RecordResult<DayGroup> unpack(Reader& reader);
  friend bool operator==(const DayGroup&, const DayGroup&) = default;
};

// Two f64, an alignment step, then a u32 count of day groups.
struct SkyDesc {
  double tick_size = 0;
  double light_tick_size = 0;
  std::vector<DayGroup> day_groups;

  static RecordResult<SkyDesc> unpack(Reader& reader);
  friend bool operator==(const SkyDesc&, const SkyDesc&) = default;
};

}  // namespace quarnell::dat

// Scenes (portal records 0x12xxxxxx): a list of object placements. Not the region's scene
// description (scene_desc.hpp), which names scenes by identifier.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/file_type/object_desc.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Stored as id, an object count (u32) and that many placements: 8 + 76 x count bytes. The count is
// not kept; it is the length of `objects`.
struct Scene {
  std::uint32_t id = 0;  // as stored
  std::vector<ObjectDesc> objects;

  // Reads a scene at the reader's position; on success the reader stands after the last placement.
  // Adds no context of its own; a failing placement's error is returned as it comes.
  static RecordResult<Scene> unpack(Reader& reader);
  // The whole record's bytes.
  static RecordResult<Scene> unpack(std::span<const std::uint8_t> record);

  friend bool operator==(const Scene&, const Scene&) = default;
};

}  // namespace quarnell::dat

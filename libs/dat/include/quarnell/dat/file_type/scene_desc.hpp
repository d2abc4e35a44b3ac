// The region's scene description: scene types, each bound to one sound table description of the
// same region's SoundDesc, or to none. No padding and no alignment step anywhere in it.
#pragma once

#include <cstdint>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct SceneType {
  // -1: bound to no sound table description; 0 or more: an index into the region's
  // `SoundDesc::stb_descs`. Not checked against that list; other negative values decode unchanged.
  std::int32_t stb_index = -1;
  std::vector<std::uint32_t> scenes;

  static RecordResult<SceneType> unpack(Reader& reader);
  friend bool operator==(const SceneType&, const SceneType&) = default;
};

struct SceneDesc {
  std::vector<SceneType> scene_types;

  static RecordResult<SceneDesc> unpack(Reader& reader);
  friend bool operator==(const SceneDesc&, const SceneDesc&) = default;
};

}  // namespace quarnell::dat

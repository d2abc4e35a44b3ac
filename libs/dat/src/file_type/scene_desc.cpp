/*
 * Reads a scene description as a u32-counted list of scene types, each an i32 index followed by a
 * u32-counted list of u32 scene ids.
 */
#include "quarnell/dat/file_type/scene_desc.hpp"

#include "region_wire.hpp"

namespace quarnell::dat {

namespace {

// The smallest scene type is its i32 index plus the count of an empty list.
constexpr std::uint64_t kMinSceneTypeSize = 4 + 4;

}  // namespace

RecordResult<SceneType> SceneType::unpack(Reader& reader) {
  SceneType v;
  v.stb_index = QN_TRY(reader.i32());
  v.scenes = QN_TRY(read_u32_counted(reader, read_u32));
  return v;
}

RecordResult<SceneDesc> SceneDesc::unpack(Reader& reader) {
  SceneDesc v;
  v.scene_types = QN_TRY(read_u32_counted(reader, SceneType::unpack, kMinSceneTypeSize));
  return v;
}

}  // namespace quarnell::dat

/*
 * Decodes a scene record: a u32 id and a u32-counted list of object descriptions, with
 * ObjectDesc::kStoredSize bounding the reservation by the bytes left.
 */
#include "quarnell/dat/file_type/scene.hpp"

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

RecordResult<Scene> Scene::unpack(Reader& r) {
  Scene v;
  v.id = QN_TRY(r.u32());
  v.objects = QN_TRY(read_u32_counted(
      r, [](Reader& in) { return ObjectDesc::unpack(in); }, ObjectDesc::kStoredSize));
  return v;
}

// Starts a Reader at the record's first byte and uses the Reader overload.
RecordResult<Scene> Scene::unpack(std::span<const std::uint8_t> record) {
  Reader reader(record);
  return unpack(reader);
}

}  // namespace quarnell::dat

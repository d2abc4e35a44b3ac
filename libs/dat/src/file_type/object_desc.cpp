#include "quarnell/dat/file_type/object_desc.hpp"

namespace quarnell::dat {

// Reads an ObjectDesc: an object id, a Frame, then each float parameter and each integer parameter
// in array order, stopping at the first failed read.
RecordResult<ObjectDesc> ObjectDesc::unpack(Reader& r) {
  ObjectDesc v;
  v.object_id = QN_TRY(r.u32());
  v.frame = QN_TRY(Frame::read(r));
  for (float& param : v.float_params) param = QN_TRY(r.f32());
  for (std::uint32_t& param : v.int_params) param = QN_TRY(r.u32());
  return v;
}

}  // namespace quarnell::dat

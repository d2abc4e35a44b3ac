/*
 * Unpacks an enum mapper in stored order: id, base mapper id, one kind byte, then a client text
 * map of enum names.
 */
#include "quarnell/dat/file_type/enum_mapper.hpp"

#include "quarnell/dat/client_text.hpp"

namespace quarnell::dat {

RecordResult<EnumMapper> EnumMapper::read_le(Reader& r) {
  EnumMapper v;
  v.id = QN_TRY(r.u32());
  v.base_enum_mapper_id = QN_TRY(r.u32());
  v.map_kind = QN_TRY(r.u8());
  v.enum_to_name = QN_TRY(read_client_text_map(r));
  return v;
}

RecordResult<EnumMapper> EnumMapper::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read_le(r);
}

}  // namespace quarnell::dat

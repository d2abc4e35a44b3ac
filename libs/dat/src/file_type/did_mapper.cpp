/*
 * Unpacks a DID mapper: an id, then four maps in fixed order (client enum to id, client enum to
 * name, server enum to id, server enum to name), each preceded by one kind byte kept as read.
 */
#include "quarnell/dat/file_type/did_mapper.hpp"

#include "quarnell/dat/client_text.hpp"
#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

namespace {

// Both key and value are u32s, decoded by read_smart_map.
RecordResult<HashMap<std::uint32_t, std::uint32_t>> read_id_map(Reader& reader) {
  return read_smart_map(reader, read_u32, read_u32);
}

}  // namespace

RecordResult<DidMapper> DidMapper::read_le(Reader& r) {
  DidMapper v;
  v.id = QN_TRY(r.u32());
  v.client_enum_to_id_kind = QN_TRY(r.u8());
  v.client_enum_to_id = QN_TRY(read_id_map(r));
  v.client_enum_to_name_kind = QN_TRY(r.u8());
  v.client_enum_to_name = QN_TRY(read_client_text_map(r));
  v.server_enum_to_id_kind = QN_TRY(r.u8());
  v.server_enum_to_id = QN_TRY(read_id_map(r));
  v.server_enum_to_name_kind = QN_TRY(r.u8());
  v.server_enum_to_name = QN_TRY(read_client_text_map(r));
  return v;
}

RecordResult<DidMapper> DidMapper::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read_le(r);
}

}  // namespace quarnell::dat

/*
 * Reads client text as a map from u32 keys to strings, each string stored as a compressed length
 * followed by that many bytes passed to decode_text.
 */
#include "quarnell/dat/client_text.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/text.hpp"

namespace quarnell::dat {

RecordResult<std::string> read_pstring_byte_compressed(Reader& reader) {
  const std::uint32_t length = QN_TRY(read_compressed_u32(reader));
  const auto bytes = QN_TRY(reader.bytes(length));
  return decode_text(bytes);
}

RecordResult<HashMap<std::uint32_t, std::string>> read_client_text_map(Reader& reader) {
  return read_smart_map(reader, read_u32, read_pstring_byte_compressed);
}

}  // namespace quarnell::dat

/*
 * Reads a LanguageString, a u32 id followed by a byte-compressed string, in little-endian order
 * only; unpack wraps a byte span in a Reader and reads it that way.
 */
#include "quarnell/dat/file_type/language_string.hpp"

#include "quarnell/dat/client_text.hpp"

namespace quarnell::dat {

RecordResult<LanguageString> LanguageString::read(Reader& r, Endian order) {
  QN_TRY_VOID(require_little_endian(order, r, "LanguageString"));
  LanguageString v;
  v.id = QN_TRY(r.u32());
  v.value = QN_TRY(read_pstring_byte_compressed(r));
  return v;
}

RecordResult<LanguageString> LanguageString::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r, Endian::Little);
}

}  // namespace quarnell::dat

/*
 * Reads a string table, accepted only in little-endian order: id, language, one ignored byte, then
 * a map of entries read through read_smart_map. Each entry holds a word, a u32-counted list of
 * UTF-16 strings decoded by decode_utf16_units, a u32-counted list of words and a one-byte flag.
 * unpack is the raw-bytes entry point and fixes the order to little-endian.
 */
#include "quarnell/dat/file_type/string_table.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/text.hpp"

namespace quarnell::dat {

namespace {

// The code units are taken as one run of bytes first, so nothing is reserved for units the record
// does not hold.
RecordResult<std::string> read_utf16_text(Reader& reader) {
  // The count is stored compressed and measured in 16-bit units, not bytes, so 3 units take 6
  // bytes.
  const std::uint64_t unit_count = QN_TRY(read_compressed_u32(reader));
  // The count fits in 32 bits, so doubling it in 64 bits cannot overflow.
  const auto bytes = QN_TRY(reader.bytes(unit_count * 2));
  std::vector<std::uint16_t> units(unit_count);
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Low byte first: bytes 0x41, 0x00 form unit 0x0041.
    units[i] = static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return decode_utf16_units(units);
}

}  // namespace

RecordResult<StringTableString> StringTableString::read_le(Reader& r) {
  StringTableString v;
  v.unknown_int = QN_TRY(r.u32());
  const std::uint32_t string_count = QN_TRY(r.u32());
  // Each string carries its own compressed unit count.
  v.strings = QN_TRY(read_counted(r, string_count, read_utf16_text));
  const std::uint32_t variable_count = QN_TRY(r.u32());
  v.variables = QN_TRY(read_counted(r, variable_count, read_u32));
  // Any nonzero byte counts as true.
  v.is_var_name_table_worth_packing = QN_TRY(r.u8()) != 0;
  return v;
}

RecordResult<StringTable> StringTable::read(Reader& r, Endian order) {
  // Fails before any byte is read when the order is not little-endian.
  QN_TRY_VOID(require_little_endian(order, r, "StringTable"));
  StringTable v;
  v.id = QN_TRY(r.u32());
  v.language = QN_TRY(r.u32());
  QN_TRY(r.u8());  // read and ignored
  v.entries = QN_TRY(read_smart_map(r, read_u32, StringTableString::read_le));
  return v;
}

RecordResult<StringTable> StringTable::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  // Raw records are always read as little-endian.
  return read(r, Endian::Little);
}

}  // namespace quarnell::dat

/*
 * Reads an ActionMap record in stored order: an id, a short table of input maps, each itself a
 * short table of ActionMapEntry keyed by u32, then a string table id and a short table of
 * ConflictingMapEntry.
 */
#include "quarnell/dat/file_type/action_map.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/short_table.hpp"

namespace quarnell::dat {

namespace {

RecordResult<std::uint32_t> read_key(Reader& reader) { return reader.u32(); }

RecordResult<ActionMap::InputMap> read_input_map(Reader& reader) {
  return read_short_table(reader, read_key, ActionMapEntry::read_le);
}

}  // namespace

// The six u32 fields follow the lead byte directly, with no padding, so each entry takes 25 bytes.
RecordResult<ActionMapEntry> ActionMapEntry::read_le(Reader& r) {
  ActionMapEntry v;
  v.unknown_byte = QN_TRY(r.u8());
  v.unknown_1 = QN_TRY(r.u32());
  v.unknown_2 = QN_TRY(r.u32());
  v.unknown_3 = QN_TRY(r.u32());
  v.unknown_4 = QN_TRY(r.u32());
  v.unknown_5 = QN_TRY(r.u32());
  v.unknown_6 = QN_TRY(r.u32());
  return v;
}

RecordResult<ConflictingMapEntry> ConflictingMapEntry::read_le(Reader& r) {
  ConflictingMapEntry v;
  v.unknown_int = QN_TRY(r.u32());
  // The count is stored signed and goes through count_from_signed before any key is read.
  const std::int32_t stored_count = QN_TRY(r.i32());
  const std::uint64_t count = QN_TRY(count_from_signed(stored_count, r.pos()));
  v.values = QN_TRY(read_counted(r, count, read_key));
  return v;
}

RecordResult<ActionMap> ActionMap::read_le(Reader& r) {
  ActionMap v;
  v.id = QN_TRY(r.u32());
  v.input_maps = QN_TRY(read_short_table(r, read_key, read_input_map));
  v.string_table_id = QN_TRY(r.u32());
  v.conflicting_maps = QN_TRY(read_short_table(r, read_key, ConflictingMapEntry::read_le));
  return v;
}

RecordResult<ActionMap> ActionMap::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read_le(r);
}

}  // namespace quarnell::dat

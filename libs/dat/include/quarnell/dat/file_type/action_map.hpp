// Action map records (kind 0x26): a two-level table of input maps, the identifier of a string table
// and a table of conflicting maps. Every number is kept as stored.
#pragma once

#include <cstdint>
#include <span>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// 25 bytes on disk.
struct ActionMapEntry {
  std::uint8_t unknown_byte = 0;
  std::uint32_t unknown_1 = 0;
  std::uint32_t unknown_2 = 0;
  std::uint32_t unknown_3 = 0;
  std::uint32_t unknown_4 = 0;
  std::uint32_t unknown_5 = 0;
  std::uint32_t unknown_6 = 0;

  static RecordResult<ActionMapEntry> read_le(Reader& reader);
  friend bool operator==(const ActionMapEntry&, const ActionMapEntry&) = default;
};

struct ConflictingMapEntry {
  std::uint32_t unknown_int = 0;
  std::vector<std::uint32_t> values;

  // The value count is a signed 32-bit number; a negative one is refused.
  static RecordResult<ConflictingMapEntry> read_le(Reader& reader);
  friend bool operator==(const ConflictingMapEntry&, const ConflictingMapEntry&) = default;
};

struct ActionMap {
  using InputMap = HashMap<std::uint32_t, ActionMapEntry>;

  std::uint32_t id = 0;
  HashMap<std::uint32_t, InputMap> input_maps;
  std::uint32_t string_table_id = 0;  // a string table record (kind 0x23), not followed
  HashMap<std::uint32_t, ConflictingMapEntry> conflicting_maps;

  static RecordResult<ActionMap> read_le(Reader& reader);
  static RecordResult<ActionMap> unpack(std::span<const std::uint8_t> bytes);
};

}  // namespace quarnell::dat

// String table records (kind 0x23): keys to entries of UTF-16 texts and 32-bit variables. Stored
// little-endian only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// One entry; its key is not repeated inside it. Each text is a compressed count of UTF-16 code
// units and the units, decoded with unpaired surrogates as U+FFFD and nothing else removed or
// added.
struct StringTableString {
  std::uint32_t unknown_int = 0;
  std::vector<std::string> strings;
  std::vector<std::uint32_t> variables;
  bool is_var_name_table_worth_packing = false;

  static RecordResult<StringTableString> read_le(Reader& reader);
  friend bool operator==(const StringTableString&, const StringTableString&) = default;
};

struct StringTable {
  std::uint32_t id = 0;
  std::uint32_t language = 0;
  HashMap<std::uint32_t, StringTableString> entries;

  // Refuses any byte order but little-endian before reading.
  static RecordResult<StringTable> read(Reader& reader, Endian order);
  static RecordResult<StringTable> unpack(std::span<const std::uint8_t> bytes);
};

}  // namespace quarnell::dat

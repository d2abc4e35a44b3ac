// Enum mapper records (kind 0x22): enumeration values to their names.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include "quarnell/dat/hash_map.hpp"

#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct EnumMapper {
  std::uint32_t id = 0;
  std::uint32_t base_enum_mapper_id = 0;
  std::uint8_t map_kind = 0;  // stored, not interpreted; 1 is "Normal"
  HashMap<std::uint32_t, std::string> enum_to_name;

  static RecordResult<EnumMapper> read_le(Reader& reader);
  static RecordResult<EnumMapper> unpack(std::span<const std::uint8_t> bytes);
};

}  // namespace quarnell::dat

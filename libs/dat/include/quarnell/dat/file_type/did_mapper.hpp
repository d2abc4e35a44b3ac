// Id mapper records (kind 0x25): client and server enumeration values to data identifiers and to
// names. Each map opens with a stored map kind byte (1 is "Normal") that is kept, not interpreted.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include "quarnell/dat/hash_map.hpp"

#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct DidMapper {
  std::uint32_t id = 0;
  std::uint8_t client_enum_to_id_kind = 0;
  HashMap<std::uint32_t, std::uint32_t> client_enum_to_id;
  std::uint8_t client_enum_to_name_kind = 0;
  HashMap<std::uint32_t, std::string> client_enum_to_name;
  std::uint8_t server_enum_to_id_kind = 0;
  HashMap<std::uint32_t, std::uint32_t> server_enum_to_id;
  std::uint8_t server_enum_to_name_kind = 0;
  HashMap<std::uint32_t, std::string> server_enum_to_name;

  static RecordResult<DidMapper> read_le(Reader& reader);
  static RecordResult<DidMapper> unpack(std::span<const std::uint8_t> bytes);
};

}  // namespace quarnell::dat

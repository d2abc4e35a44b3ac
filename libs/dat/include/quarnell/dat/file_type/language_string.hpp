// Language string records (kind 0x31): one 8-bit text. Stored little-endian only.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct LanguageString {
  std::uint32_t id = 0;
  std::string value;

  // Refuses any byte order but little-endian before reading.
  static RecordResult<LanguageString> read(Reader& reader, Endian order);
  static RecordResult<LanguageString> unpack(std::span<const std::uint8_t> bytes);
};

}  // namespace quarnell::dat

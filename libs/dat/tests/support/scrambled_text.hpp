// Builds the scrambled text form of the spell records: a u16 byte count, then the bytes with their
// two 4-bit halves exchanged.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "support/bytes.hpp"

namespace quarnell::dat::test {

inline std::vector<std::uint8_t> scrambled_bytes(std::span<const std::uint8_t> text) {
  Bytes out;
  out.u16(static_cast<std::uint16_t>(text.size()));
  for (std::uint8_t b : text) out.u8(static_cast<std::uint8_t>((b << 4) | (b >> 4)));
  return out.take();
}

inline std::vector<std::uint8_t> scrambled(std::string_view ascii) {
  return scrambled_bytes({reinterpret_cast<const std::uint8_t*>(ascii.data()), ascii.size()});
}

}  // namespace quarnell::dat::test

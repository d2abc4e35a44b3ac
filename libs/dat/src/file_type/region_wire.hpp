// Wire pieces shared by the readers of the region record and its descriptions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// The least number of bytes an aligned string occupies (its u16 length), for reservations.
inline constexpr std::uint64_t kMinAlignedStringSize = 2;

// A run of little-endian u32 words whose number the layout fixes (no count on the wire). The whole
// run is taken in one read, so a record that ends inside it fails before any word is used and the
// position stays at the start of the run.
template <std::size_t N>
RecordResult<std::array<std::uint32_t, N>> read_u32_words(Reader& reader) {
  const auto bytes = QN_TRY(reader.bytes(4 * N));
  std::array<std::uint32_t, N> words{};
  for (std::size_t i = 0; i < N; ++i) {
    words[i] = std::uint32_t{bytes[4 * i]} | (std::uint32_t{bytes[4 * i + 1]} << 8) |
               (std::uint32_t{bytes[4 * i + 2]} << 16) | (std::uint32_t{bytes[4 * i + 3]} << 24);
  }
  return words;
}


}  // namespace quarnell::dat

#include "quarnell/dat/archive/lrs.hpp"

#include <algorithm>
#include <cstring>

namespace quarnell::dat {

std::vector<std::uint8_t> decompress_lrs(std::span<const std::uint8_t> input) {
  if (input.size() < 4) return {input.begin(), input.end()};
  const std::uint32_t announced = static_cast<std::uint32_t>(input[0]) |
                                  static_cast<std::uint32_t>(input[1]) << 8 |
                                  static_cast<std::uint32_t>(input[2]) << 16 |
                                  static_cast<std::uint32_t>(input[3]) << 24;
  const std::span<const std::uint8_t> stream = input.subspan(4);
  // The announced size comes from the data: never hold more than the stream can produce.
  const std::size_t limit =
      static_cast<std::size_t>(std::min<std::uint64_t>(announced, lrs_output_bound(stream.size())));

  std::vector<std::uint8_t> out(limit);
  std::uint8_t* const dst = out.data();
  std::size_t produced = 0;
  std::size_t pos = 0;
  unsigned flags = 0;
  int bits_left = 0;

  while (pos < stream.size() && produced < limit) {
    if (bits_left == 0) {
      flags = stream[pos++];
      bits_left = 8;
      if (pos == stream.size()) break;  // a flags byte with nothing after it
      if (flags == 0 && stream.size() - pos >= 8 && limit - produced >= 8) {
        // A whole group of literals, the common case of data that does not compress.
        std::memcpy(dst + produced, stream.data() + pos, 8);
        produced += 8;
        pos += 8;
        bits_left = 0;
        continue;
      }
    }
    const bool is_reference = (flags & 0x80u) != 0;
    flags <<= 1;
    --bits_left;

    if (!is_reference) {
      dst[produced++] = stream[pos++];
      continue;
    }
    if (stream.size() - pos < 2) break;
    const std::uint8_t b0 = stream[pos];
    const std::uint8_t b1 = stream[pos + 1];
    pos += 2;
    const std::size_t distance = static_cast<std::size_t>(b1 & 0xF0u) << 4 | b0;
    // A zero distance is the end marker; a reference before any output has nothing to copy.
    if (distance == 0 || produced == 0) break;
    const std::size_t length = std::min<std::size_t>((b1 & 0x0Fu) + 2u, limit - produced);
    if (distance >= length && distance <= produced) {
      // Source and destination apart: the byte-by-byte copy below would give the same bytes.
      std::memcpy(dst + produced, dst + produced - distance, length);
      produced += length;
      continue;
    }
    // Byte by byte: an overlapping reference repeats its pattern, and a distance beyond the output
    // reads from its first byte for as long as it still reaches past it.
    for (std::size_t i = 0; i < length; ++i, ++produced) {
      dst[produced] = dst[produced - std::min(produced, distance)];
    }
  }
  out.resize(produced);
  return out;
}

}  // namespace quarnell::dat

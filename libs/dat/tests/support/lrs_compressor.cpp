/*
 * Compresses bytes into an LRS stream: a 4-byte little-endian input length, then groups of up to
 * eight items, each group led by a flag byte whose bits mark the items that are two-byte
 * back-references rather than literal bytes. A 4096-slot table, keyed by a hash of the next three
 * bytes, remembers the last position with that hash. The greedy loop takes the match found there
 * when it is near enough and at least two bytes long, and otherwise emits one literal.
 */
#include "support/lrs_compressor.hpp"

#include <algorithm>

namespace quarnell::dat::test {

namespace {

constexpr std::size_t kMaxDistance = 4095;
constexpr std::size_t kMinMatch = 2;
constexpr std::size_t kMaxMatch = 17;
constexpr unsigned kHashBits = 12;

unsigned hash3(const std::uint8_t* p) {
  const std::uint32_t v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                          static_cast<std::uint32_t>(p[2]) << 16;
  // Multiplicative hash whose top 12 bits index the 4096-entry table.
  return (v * 2654435761u) >> (32 - kHashBits);
}

}  // namespace

std::vector<std::uint8_t> compress_lrs(std::span<const std::uint8_t> data) {
  std::vector<std::uint8_t> out;
  // Worst case: the length header, every byte a literal, and one flag byte per eight items.
  out.reserve(4 + data.size() + data.size() / 8 + 1);
  const auto size = static_cast<std::uint32_t>(data.size());
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(size >> shift));

  std::size_t flags_at = 0;
  // Starting at 8 makes the first item open a flag byte.
  unsigned items_in_group = 8;
  auto begin_item = [&](bool is_reference) {
    if (items_in_group == 8) {
      flags_at = out.size();
      out.push_back(0);
      items_in_group = 0;
    }
    // The first item of a group sets bit 7 and the eighth sets bit 0.
    if (is_reference) out[flags_at] |= static_cast<std::uint8_t>(0x80u >> items_in_group);
    ++items_in_group;
  };

  std::vector<std::ptrdiff_t> last_seen(std::size_t{1} << kHashBits, -1);
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t match_length = 0;
    std::size_t distance = 0;
    // The last two bytes are never hashed, so they are always emitted as literals.
    if (i + 3 <= data.size()) {
      const unsigned h = hash3(&data[i]);
      const std::ptrdiff_t candidate = last_seen[h];
      last_seen[h] = static_cast<std::ptrdiff_t>(i);
      // A hash collision can point at unrelated bytes; the byte comparison below then finds a
      // short or zero match and a literal is emitted.
      if (candidate >= 0 && i - static_cast<std::size_t>(candidate) <= kMaxDistance) {
        const auto from = static_cast<std::size_t>(candidate);
        const std::size_t longest = std::min(kMaxMatch, data.size() - i);
        // The match may run into bytes at or past i, so a distance of 1 can repeat a single byte
        // up to 17 times.
        while (match_length < longest && data[from + match_length] == data[i + match_length]) {
          ++match_length;
        }
        distance = i - from;
      }
    }
    if (match_length >= kMinMatch) {
      begin_item(true);
      out.push_back(static_cast<std::uint8_t>(distance & 0xFF));
      // The high 4 distance bits go in the upper nibble and length minus 2 in the lower, e.g.
      // distance 300 (0x12C) and length 5 give 0x2C, 0x13.
      out.push_back(static_cast<std::uint8_t>((distance >> 8) << 4 | (match_length - kMinMatch)));
      i += match_length;
    } else {
      begin_item(false);
      out.push_back(data[i]);
      ++i;
    }
  }
  return out;
}

}  // namespace quarnell::dat::test

// LRS decompression: the byte-oriented LZ77 variant of compressed retail archive records.
//
// Layout: a u32 announced output size S, then groups of up to eight items, each group led by a
// flags byte whose bits (bit 7 first) choose a literal byte (0) or a two-byte back-reference (1).
// A back-reference b0 b1 copies (b1 & 0x0F) + 2 bytes from distance ((b1 & 0xF0) << 4) | b0 into
// the output produced so far, byte by byte, so overlapping references repeat a pattern.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quarnell::dat {

// Never fails: malformed input ends decoding with the output produced so far. Input shorter than
// the 4-byte size comes back unchanged; the output never exceeds S.
std::vector<std::uint8_t> decompress_lrs(std::span<const std::uint8_t> input);

// The most output an item stream of `stream_length` bytes can produce: every back-reference spends
// two stream bytes on at most 17 output bytes. Bounds what is reserved for an announced size.
constexpr std::uint64_t lrs_output_bound(std::uint64_t stream_length) {
  return stream_length / 2 * 17 + stream_length % 2;
}

}  // namespace quarnell::dat

// A small LRS compressor for the checks, benchmarks and fuzz seeds: greedy matching on a 3-byte
// hash with back-references of 2 to 17 bytes within 4,095 bytes. Its output decodes with
// decompress_lrs to exactly the input.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quarnell::dat::test {

std::vector<std::uint8_t> compress_lrs(std::span<const std::uint8_t> data);

}  // namespace quarnell::dat::test

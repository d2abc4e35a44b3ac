// LRS decompression on arbitrary bytes: it must end, stay within the announced size and what the
// stream can produce, and the test compressor's output of the same bytes must decode back to them.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quarnell/dat/archive/lrs.hpp"
#include "support/lrs_compressor.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const auto out = decompress_lrs(bytes);
  if (size >= 4) {
    const std::uint32_t announced = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                                    static_cast<std::uint32_t>(data[2]) << 16 |
                                    static_cast<std::uint32_t>(data[3]) << 24;
    if (out.size() > announced || out.size() > lrs_output_bound(size - 4)) std::abort();
  }
  if (decompress_lrs(test::compress_lrs(bytes)) != std::vector<std::uint8_t>(bytes.begin(), bytes.end())) {
    std::abort();
  }
  return 0;
}

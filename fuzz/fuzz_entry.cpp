// The libFuzzer entry point of every target: the target runs under its heap bound, and an input
// that passes the bound ends the process so that the fuzzer keeps it.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "fuzz_target.hpp"
#include "heap_counter.hpp"

namespace quarnell::dat::fuzz {

namespace {

constexpr std::uint64_t kHeapPerInputByte = 64;
constexpr std::uint64_t kHeapBase = std::uint64_t{1} << 20;

std::uint64_t allowance = 0;

}  // namespace

void allow_heap(std::uint64_t bytes) {
  if (bytes > allowance) allowance = bytes;
}

HeapUse run_measured(std::span<const std::uint8_t> input) {
  allowance = 0;
  const std::uint64_t start = start_heap_measurement();
  (void)test_one_input(input.data(), input.size());
  HeapUse use;
  use.peak = heap_peak_since(start);
  use.bound = kHeapPerInputByte * input.size() + kHeapBase + allowance;
  return use;
}

}  // namespace quarnell::dat::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarnell::dat::fuzz;
  const HeapUse use = run_measured({data, size});
  if (!use.within_bound()) {
    std::fprintf(stderr,
                 "heap bound passed: an input of %zu bytes held %" PRIu64
                 " bytes at its peak, over its bound of %" PRIu64 "\n",
                 size, use.peak, use.bound);
    std::abort();
  }
  return 0;
}

// What every fuzz target defines, and the heap bound it runs under.
//
// A target decodes one input and ignores the result. The entry point around it (fuzz_entry.cpp)
// measures the heap the input took at its peak, every allocation of the process counted, and holds
// it to 64 bytes per input byte plus 1 MiB. A target raises that bound for records that may
// legitimately take more: a decoded image, a decompressed size the record states.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quarnell::dat::fuzz {

// The target's body, defined once per target.
int test_one_input(const std::uint8_t* data, std::size_t size);

// Lets the current input take up to `bytes` of heap beyond its default bound. The largest
// allowance given during one input counts, since each record is released before the next.
void allow_heap(std::uint64_t bytes);

struct HeapUse {
  std::uint64_t peak = 0;   // the most the input held beyond what the process held before it
  std::uint64_t bound = 0;  // what it was allowed
  bool within_bound() const { return peak <= bound; }
};

// Runs the target on one input and measures its heap.
HeapUse run_measured(std::span<const std::uint8_t> input);

}  // namespace quarnell::dat::fuzz

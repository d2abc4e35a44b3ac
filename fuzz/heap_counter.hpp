// Counts the heap the whole process holds, every allocation included: the library's own, the
// standard library's and those of the third-party decoders it calls (zstd, libjpeg-turbo). Linked
// only into the fuzz targets and their replay drivers, which it gives a bound on memory.
#pragma once

#include <cstdint>

namespace quarnell::dat::fuzz {

// Starts a measurement: the peak is moved down to what the process holds now, and that amount is
// returned.
std::uint64_t start_heap_measurement();

// The most the process held since the measurement started, beyond `start` (what
// start_heap_measurement returned).
std::uint64_t heap_peak_since(std::uint64_t start);

}  // namespace quarnell::dat::fuzz

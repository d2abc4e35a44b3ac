// Always-on checks of the fuzz targets: a failed check aborts, whatever the build type, so the
// fuzzer reports it as a crash.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <span>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::fuzz {

inline void check(bool condition) {
  if (!condition) std::abort();
}

// Decodes with a reader declared field by field and checks that a failure rewinds to the start.
template <class T>
dat::RecordResult<T> read_declared(std::span<const std::uint8_t> record) {
  dat::Reader r(record);
  auto value = T::read(r);
  check(value.has_value() || r.pos() == 0);
  return value;
}

}  // namespace quarnell::fuzz

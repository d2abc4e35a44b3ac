// Always-on checks of the fuzz targets: they hold in every build, NDEBUG included, and end the
// process so that libFuzzer records the input. Header only, without GoogleTest.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <utility>
#include <vector>

#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat::fuzz {

inline void require(bool condition) {
  if (!condition) std::abort();
}

inline bool same_bytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

// The bytes `write_value(writer)` writes on an empty writer; the write must succeed.
template <class WriteValue>
std::vector<std::uint8_t> written(WriteValue&& write_value) {
  Writer w;
  require(write_value(w).has_value());
  return std::move(w).take();
}

// Reads with `read(reader)` over `bytes`; a part declared field by field must leave the reader at
// its start when it fails.
template <class Read>
auto read_declared(std::span<const std::uint8_t> bytes, Read&& read) {
  Reader r(bytes);
  auto value = read(r);
  require(value.has_value() || r.pos() == 0);
  return value;
}

// Reads a `Part` (with any extra arguments its reader takes) at the start of `bytes`; when it
// decodes, its writer must give exactly the bytes it consumed.
template <class Part, class... Extra>
void require_writes_back(std::span<const std::uint8_t> bytes, Extra... extra) {
  Reader r(bytes);
  const auto part = Part::read(r, extra...);
  if (!part) return;
  require(same_bytes(written([&](Writer& w) { return part->write(w); }), bytes.first(r.pos())));
}

}  // namespace quarnell::dat::fuzz

// Weenie: one kind of game object, two header words and its typed properties. Every stored
// property goes through the store's raw-key methods, so properties with unknown keys are dropped
// while decoding goes on.
#pragma once

#include <cstdint>
#include <span>

#include "quarnell/common/properties.hpp"
#include "quarnell/dat/error.hpp"

namespace quarnell::dat {

struct Weenie {
  std::uint32_t unknown_1 = 0;
  std::uint32_t unknown_2 = 0;
  common::WorldObjectProperties properties;

  // Twelve header bytes (the third word is not used), then seven tables in a fixed order, each a
  // u16 count and (u32 key, value) entries: ints, 64-bit ints, bools (a byte, true when not 0),
  // floats (f64), aligned strings, data ids, instance ids. Bytes after the last table are ignored.
  static DatResult<Weenie> unpack(std::span<const std::uint8_t> bytes);

  friend bool operator==(const Weenie&, const Weenie&) = default;
};

}  // namespace quarnell::dat

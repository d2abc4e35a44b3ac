// Arithmetic shared by the terrain mesh and the terrain texture merge, in the exact forms the game
// client uses so that both reproduce its choices bit for bit. Private to the library's sources.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quarnell::dat::client_arith {

// The client scales a 32-bit integer into [0, 1) by the double nearest 2.3283064e-10, which is
// slightly below 2^-32; 2^-32 itself would give different values.
inline constexpr double U32_UNIT_SCALE = std::bit_cast<double>(std::uint64_t{0x3DEFFFFFF79322D5});

inline double unit_from_u32(std::uint32_t value) {
  return static_cast<double>(value) * U32_UNIT_SCALE;
}

// float -> signed 32-bit, saturating at the limits; NaN gives 0.
inline std::int32_t saturating_i32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// double -> unsigned 64-bit, saturating; NaN and negative values give 0. Used where the result
// indexes a table, so no negative index can come out of it.
inline std::uint64_t saturating_u64(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

// A signed 32-bit lattice or cell coordinate as the client hashes it: its 32 bits, widened with
// zeros.
inline std::uint64_t widen_bits(std::int32_t value) {
  return std::uint64_t{static_cast<std::uint32_t>(value)};
}

}  // namespace quarnell::dat::client_arith

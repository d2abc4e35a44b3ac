#include "quarnell/dat/hash_map.hpp"

#include <sys/random.h>

#include <chrono>

namespace quarnell::dat::hash_detail {

std::uint64_t process_seed() {
  std::uint64_t seed = 0;
  if (::getrandom(&seed, sizeof seed, 0) != static_cast<ssize_t>(sizeof seed)) {
    // No random source: the clock and an address still differ between runs.
    seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           reinterpret_cast<std::uintptr_t>(&seed);
  }
  return mix(seed);
}

std::uint64_t hash_bytes(std::string_view bytes, std::uint64_t seed) {
  // Eight bytes at a time, each chunk folded into the running state before one round of mixing;
  // the length goes in last so that trailing zero bytes count.
  std::uint64_t h = seed;
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, bytes.data() + i, 8);
    h = mix(h ^ chunk);
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
  h = mix(h ^ tail);
  return mix(h ^ bytes.size());
}

}  // namespace quarnell::dat::hash_detail

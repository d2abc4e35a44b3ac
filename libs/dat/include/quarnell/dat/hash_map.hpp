// The hash map of decoded records. Its keys come from untrusted bytes: under the standard library's
// identity hash for integers, keys chosen as multiples of the bucket count all fall into one bucket
// and filling the map becomes quadratic. SeededHash mixes every key with a seed drawn once per
// process, so colliding keys cannot be chosen in advance. Iteration order therefore differs between
// runs; writers sort keys themselves.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace quarnell::dat {

namespace hash_detail {

// Drawn from the operating system's random source once per process.
std::uint64_t process_seed();

// The 64-bit finaliser of SplitMix64: a bijection that spreads every input bit over the output.
constexpr std::uint64_t mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

std::uint64_t hash_bytes(std::string_view bytes, std::uint64_t seed);

}  // namespace hash_detail

template <class Key>
struct SeededHash;

template <std::integral Key>
struct SeededHash<Key> {
  std::size_t operator()(Key key) const {
    static const std::uint64_t seed = hash_detail::process_seed();
    return static_cast<std::size_t>(
        hash_detail::mix(static_cast<std::uint64_t>(key) ^ seed));
  }
};

template <>
struct SeededHash<std::string> {
  std::size_t operator()(const std::string& key) const {
    static const std::uint64_t seed = hash_detail::process_seed();
    return static_cast<std::size_t>(hash_detail::hash_bytes(key, seed));
  }
};

template <class Key, class Value>
using HashMap = std::unordered_map<Key, Value, SeededHash<Key>>;

}  // namespace quarnell::dat

// The key sets of an object's typed properties: which property numbers each kind of property may
// take. Integers, 64-bit integers and booleans use plain u32 keys tested against their set; floats,
// texts, data ids and instance ids use key types that only members of their set can construct.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <span>

namespace quarnell::common {

// An inclusive run of property numbers.
struct KeyRange {
  std::uint32_t first;
  std::uint32_t last;
};

constexpr bool key_set_contains(std::span<const KeyRange> set, std::uint32_t number) {
  for (const KeyRange& range : set) {
    if (number >= range.first && number <= range.last) return true;
  }
  return false;
}

namespace key_sets {
inline constexpr KeyRange INT[] = {
    {1, 390}, {8007, 8007}, {8030, 8030}, {8041, 8043}, {9008, 9015}};
inline constexpr KeyRange INT64[] = {{1, 8}};
inline constexpr KeyRange BOOL[] = {{0, 130}, {9001, 9010}};
inline constexpr KeyRange FLOAT[] = {{0, 171}, {8004, 8004}, {8010, 8018}};
inline constexpr KeyRange STRING[] = {{1, 52}, {8006, 8006}, {8031, 8032}, {9001, 9007}};
inline constexpr KeyRange DATA_ID[] = {{1, 61},      {8001, 8003}, {8005, 8005},
                                       {8009, 8009}, {8019, 8030}, {8044, 8044}};
inline constexpr KeyRange INSTANCE_ID[] = {{1, 45}, {8000, 8000}, {8008, 8008}};
}  // namespace key_sets

constexpr bool is_property_int(std::uint32_t number) {
  return key_set_contains(key_sets::INT, number);
}
constexpr bool is_property_int64(std::uint32_t number) {
  return key_set_contains(key_sets::INT64, number);
}
constexpr bool is_property_bool(std::uint32_t number) {
  return key_set_contains(key_sets::BOOL, number);
}

// The number itself when it belongs to a plain key set (integers, 64-bit integers, booleans).
template <const auto& Members>
constexpr std::optional<std::uint32_t> plain_key_from_repr(std::uint32_t number) {
  if (!key_set_contains(Members, number)) return std::nullopt;
  return number;
}

// A property number known to belong to `Members`; from_repr is the only way to make one.
template <const auto& Members>
class PropertyKey {
 public:
  static constexpr std::optional<PropertyKey> from_repr(std::uint32_t number) {
    if (!key_set_contains(Members, number)) return std::nullopt;
    return PropertyKey(number);
  }
  constexpr std::uint32_t value() const { return number_; }
  friend constexpr auto operator<=>(PropertyKey, PropertyKey) = default;

 private:
  constexpr explicit PropertyKey(std::uint32_t number) : number_(number) {}
  std::uint32_t number_;
};

using PropertyFloat = PropertyKey<key_sets::FLOAT>;
using PropertyString = PropertyKey<key_sets::STRING>;  // 1 is the object's name
using PropertyDataId = PropertyKey<key_sets::DATA_ID>;
using PropertyInstanceId = PropertyKey<key_sets::INSTANCE_ID>;

}  // namespace quarnell::common

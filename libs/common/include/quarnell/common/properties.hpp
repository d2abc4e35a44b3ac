// WorldObjectProperties: the typed properties of one game object, filled one update at a time.
// Updates with keys outside their kind's key set are dropped, so data carrying properties this
// library does not know never fails and never stores them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "quarnell/common/property_keys.hpp"

namespace quarnell::common {

// One update. The known-key forms carry a member of their kind's key set (for Int, Int64 and Bool
// the caller vouches for it); the raw forms carry an unchecked number and name their known form.
namespace property_update {
struct Int {
  std::uint32_t key;
  std::int32_t value;
  static std::optional<std::uint32_t> key_from_repr(std::uint32_t n) {
    return plain_key_from_repr(key_sets::INT, n);
  }
};
struct Int64 {
  std::uint32_t key;
  std::int64_t value;
  static std::optional<std::uint32_t> key_from_repr(std::uint32_t n) {
    return plain_key_from_repr(key_sets::INT64, n);
  }
};
struct Bool {
  std::uint32_t key;
  bool value;
  static std::optional<std::uint32_t> key_from_repr(std::uint32_t n) {
    return plain_key_from_repr(key_sets::BOOL, n);
  }
};
struct Float {
  PropertyFloat key;
  double value;
  static std::optional<PropertyFloat> key_from_repr(std::uint32_t n) {
    return PropertyFloat::from_repr(n);
  }
};
struct String {
  PropertyString key;
  std::string value;
  static std::optional<PropertyString> key_from_repr(std::uint32_t n) {
    return PropertyString::from_repr(n);
  }
};
struct DataId {
  PropertyDataId key;
  std::uint32_t value;
  static std::optional<PropertyDataId> key_from_repr(std::uint32_t n) {
    return PropertyDataId::from_repr(n);
  }
};
struct InstanceId {
  PropertyInstanceId key;
  std::uint32_t value;
  static std::optional<PropertyInstanceId> key_from_repr(std::uint32_t n) {
    return PropertyInstanceId::from_repr(n);
  }
};

struct RawInt {
  using Known = Int;
  std::uint32_t key;
  std::int32_t value;
};
struct RawInt64 {
  using Known = Int64;
  std::uint32_t key;
  std::int64_t value;
};
struct RawBool {
  using Known = Bool;
  std::uint32_t key;
  bool value;
};
struct RawFloat {
  using Known = Float;
  std::uint32_t key;
  double value;
};
struct RawString {
  using Known = String;
  std::uint32_t key;
  std::string value;
};
struct RawDataId {
  using Known = DataId;
  std::uint32_t key;
  std::uint32_t value;
};
struct RawInstanceId {
  using Known = InstanceId;
  std::uint32_t key;
  std::uint32_t value;
};
}  // namespace property_update

// The tag of an update is its index: Int 0 ... InstanceId 6, RawInt 7 ... RawInstanceId 13.
using PropertyUpdate =
    std::variant<property_update::Int, property_update::Int64, property_update::Bool,
                 property_update::Float, property_update::String, property_update::DataId,
                 property_update::InstanceId, property_update::RawInt, property_update::RawInt64,
                 property_update::RawBool, property_update::RawFloat, property_update::RawString,
                 property_update::RawDataId, property_update::RawInstanceId>;

// Seven maps in ascending key order. Texts are never empty and identifiers never 0: an update with
// an empty text or a zero identifier removes the key instead.
class WorldObjectProperties {
 public:
  std::map<std::uint32_t, std::int32_t> ints;
  std::map<std::uint32_t, std::int64_t> int64s;
  std::map<std::uint32_t, bool> bools;
  std::map<PropertyFloat, double> floats;
  std::map<PropertyString, std::string> strings;
  std::map<PropertyDataId, std::uint32_t> data_ids;
  std::map<PropertyInstanceId, std::uint32_t> instance_ids;

  // Inserts, replaces or removes one entry; a raw update whose key is outside its set does nothing.
  void apply(PropertyUpdate update);

  // Check the key against the kind's set and apply the known-key update when it belongs, the raw
  // update (which is then ignored) otherwise.
  void apply_raw_int(std::uint32_t key, std::int32_t value);
  void apply_raw_int64(std::uint32_t key, std::int64_t value);
  void apply_raw_bool(std::uint32_t key, bool value);
  void apply_raw_float(std::uint32_t key, double value);
  void apply_raw_string(std::uint32_t key, std::string value);
  void apply_raw_did(std::uint32_t key, std::uint32_t value);
  void apply_raw_iid(std::uint32_t key, std::uint32_t value);

  friend bool operator==(const WorldObjectProperties&, const WorldObjectProperties&) = default;
};

}  // namespace quarnell::common

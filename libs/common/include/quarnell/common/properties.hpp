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

template <class Key, class Value, std::optional<Key> (*KeyFromRepr)(std::uint32_t)>
struct KnownKey {
  Key key;
  Value value;
  static std::optional<Key> key_from_repr(std::uint32_t number) { return KeyFromRepr(number); }
};

template <class KnownUpdate>
struct RawKey {
  using Known = KnownUpdate;
  std::uint32_t key;
  decltype(KnownUpdate::value) value;
};

using Int = KnownKey<std::uint32_t, std::int32_t, plain_key_from_repr<key_sets::INT>>;
using Int64 = KnownKey<std::uint32_t, std::int64_t, plain_key_from_repr<key_sets::INT64>>;
using Bool = KnownKey<std::uint32_t, bool, plain_key_from_repr<key_sets::BOOL>>;
using Float = KnownKey<PropertyFloat, double, PropertyFloat::from_repr>;
using String = KnownKey<PropertyString, std::string, PropertyString::from_repr>;
using DataId = KnownKey<PropertyDataId, std::uint32_t, PropertyDataId::from_repr>;
using InstanceId = KnownKey<PropertyInstanceId, std::uint32_t, PropertyInstanceId::from_repr>;

using RawInt = RawKey<Int>;
using RawInt64 = RawKey<Int64>;
using RawBool = RawKey<Bool>;
using RawFloat = RawKey<Float>;
using RawString = RawKey<String>;
using RawDataId = RawKey<DataId>;
using RawInstanceId = RawKey<InstanceId>;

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

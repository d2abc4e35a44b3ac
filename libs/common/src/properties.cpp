#include "quarnell/common/properties.hpp"

#include <type_traits>
#include <utility>

namespace quarnell::common {

namespace pu = property_update;

namespace {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};

// The update a raw-key method sends: the known-key form when the number belongs to the kind's
// key set, the raw form otherwise.
template <class Raw, class Value>
PropertyUpdate sorted_update(std::uint32_t number, Value value) {
  using Known = typename Raw::Known;
  if (auto key = Known::key_from_repr(number)) return Known{*key, std::move(value)};
  return Raw{number, std::move(value)};
}

// Insert or replace, or drop the key when the value is the kind's "absent" value.
template <class Map, class Key, class Value>
void store_or_remove(Map& map, const Key& key, Value&& value, bool absent) {
  if (absent) {
    map.erase(key);
  } else {
    map.insert_or_assign(key, std::forward<Value>(value));
  }
}

}  // namespace

void WorldObjectProperties::apply(PropertyUpdate update) {
  std::visit(
      Overloaded{
          [&](pu::Int& u) { ints.insert_or_assign(u.key, u.value); },
          [&](pu::Int64& u) { int64s.insert_or_assign(u.key, u.value); },
          [&](pu::Bool& u) { bools.insert_or_assign(u.key, u.value); },
          [&](pu::Float& u) { floats.insert_or_assign(u.key, u.value); },
          [&](pu::String& u) {
            const bool empty = u.value.empty();
            store_or_remove(strings, u.key, std::move(u.value), empty);
          },
          [&](pu::DataId& u) { store_or_remove(data_ids, u.key, u.value, u.value == 0); },
          [&](pu::InstanceId& u) { store_or_remove(instance_ids, u.key, u.value, u.value == 0); },
          // A raw update stores only through its known form, and only for a member key.
          [&]<class Raw>(Raw& raw) {
            using Known = typename Raw::Known;
            if (auto key = Known::key_from_repr(raw.key)) apply(Known{*key, std::move(raw.value)});
          },
      },
      update);
}

void WorldObjectProperties::apply_raw_int(std::uint32_t key, std::int32_t value) {
  apply(sorted_update<pu::RawInt>(key, value));
}
void WorldObjectProperties::apply_raw_int64(std::uint32_t key, std::int64_t value) {
  apply(sorted_update<pu::RawInt64>(key, value));
}
void WorldObjectProperties::apply_raw_bool(std::uint32_t key, bool value) {
  apply(sorted_update<pu::RawBool>(key, value));
}
void WorldObjectProperties::apply_raw_float(std::uint32_t key, double value) {
  apply(sorted_update<pu::RawFloat>(key, value));
}
void WorldObjectProperties::apply_raw_string(std::uint32_t key, std::string value) {
  apply(sorted_update<pu::RawString>(key, std::move(value)));
}
void WorldObjectProperties::apply_raw_did(std::uint32_t key, std::uint32_t value) {
  apply(sorted_update<pu::RawDataId>(key, value));
}
void WorldObjectProperties::apply_raw_iid(std::uint32_t key, std::uint32_t value) {
  apply(sorted_update<pu::RawInstanceId>(key, value));
}

}  // namespace quarnell::common

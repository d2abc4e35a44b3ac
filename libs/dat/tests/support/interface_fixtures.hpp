// Fixtures shared by the checks of the interface tables.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "quarnell/dat/file_type/master_property.hpp"

namespace quarnell::dat::test {

// A 124-byte, 124-character text of the kind that language strings hold.
inline constexpr std::string_view kGivenNamesText =
    "Common given names in the river towns are Aldric, Brenna, Caspar, Delia, Edwin and Fenna; "
    "old families still say Orrin Vale.";

// A master property record whose descriptions give only the types of their keys.
inline MasterProperty master_of(
    std::initializer_list<std::pair<std::uint32_t, BasePropertyType>> types) {
  MasterProperty master;
  for (const auto& [key, type] : types) {
    BasePropertyDesc description;
    description.name_id = key;
    description.property_type = type;
    master.descriptions.emplace(key, description);
  }
  return master;
}

}  // namespace quarnell::dat::test

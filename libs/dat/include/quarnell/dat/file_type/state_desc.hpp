// State descriptions of interface elements: a state's identifier, whether it passes to child
// elements, its typed properties and its media. The property values are typed by the descriptions
// of a MasterProperty that the caller supplies.
#pragma once

#include <cstdint>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/file_type/master_property.hpp"
#include "quarnell/dat/file_type/media_desc.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct StateDesc {
  std::uint32_t state_id = 0;
  bool pass_to_children = false;
  std::uint32_t unknown_int = 0;
  HashMap<std::uint32_t, BaseProperty> properties;  // the master keys are not kept
  std::vector<MediaDesc> media;

  // The master is only read; the result holds no reference to it.
  static RecordResult<StateDesc> read_le(Reader& reader, const MasterProperty& master);

  friend bool operator==(const StateDesc&, const StateDesc&) = default;
};

}  // namespace quarnell::dat

// The contract table (portal record 0x0E00001D): every contract with its title and texts, the
// characters that start and end it, its quest flags and where it takes place. Decode only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include "quarnell/dat/hash_map.hpp"

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/world_position.hpp"

namespace quarnell::dat {

// One contract. Texts are kept verbatim ("%d" placeholders included) and may be empty; nothing is
// range-checked.
struct Contract {
  std::uint32_t _unknown = 0;     // kept, not interpreted
  std::uint32_t contract_id = 0;  // normally the key it is stored under; not compared with it
  std::string name;
  std::string description;
  std::string description_progress;
  std::string name_npc_start;
  std::string name_npc_end;
  std::string questflag_stamped;
  std::string questflag_started;
  std::string questflag_finished;
  std::string questflag_progress;
  std::string questflag_timer;
  std::string questflag_repeat_time;
  WorldPosition location_npc_start;
  WorldPosition location_npc_end;
  WorldPosition location_quest_area;

  friend bool operator==(const Contract&, const Contract&) = default;
};

struct ContractTable {
  std::uint32_t id = 0;  // as stored, not checked
  HashMap<std::uint32_t, Contract> contracts;

  // Decodes the whole record; its texts align to 4 from the first byte. Errors carry no field
  // context, and bytes after the last entry are ignored.
  static RecordResult<ContractTable> unpack(std::span<const std::uint8_t> record);
};

}  // namespace quarnell::dat

// The spell components table (portal record 0x0E00000F): every spell component with its scrambled
// name and text. Decode only.
#pragma once

#include <cstdint>
#include <string>
#include "quarnell/dat/hash_map.hpp"

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct SpellComponent {
  std::string name;
  std::uint32_t category = 0;
  std::uint32_t icon_did = 0;
  std::uint32_t ty = 0;
  std::uint32_t gesture = 0;
  float time = 0;
  std::string text;
  float cdm = 0;

  static RecordResult<SpellComponent> read(Reader& reader);
  friend bool operator==(const SpellComponent&, const SpellComponent&) = default;
};

struct SpellComponentsTable {
  std::uint32_t id = 0;  // as stored, not checked
  HashMap<std::uint32_t, SpellComponent> components;

  // Reads from a reader whose position 0 is the record's first byte: the texts align to 4 from it.
  static RecordResult<SpellComponentsTable> read(Reader& reader);
};

}  // namespace quarnell::dat

// The interface table decoders on arbitrary bytes: the first byte picks the decoder, the rest is its
// record. Every decoder must fail cleanly or succeed within the bytes it was given.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quarnell/dat/client_text.hpp"
#include "quarnell/dat/file_type/action_map.hpp"
#include "quarnell/dat/file_type/did_mapper.hpp"
#include "quarnell/dat/file_type/enum_mapper.hpp"
#include "quarnell/dat/file_type/keymap.hpp"
#include "quarnell/dat/file_type/language_string.hpp"
#include "quarnell/dat/file_type/master_property.hpp"
#include "quarnell/dat/file_type/media_desc.hpp"
#include "quarnell/dat/file_type/state_desc.hpp"
#include "quarnell/dat/file_type/string_table.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

// Master key k describes a property of type code k, so inputs can nest arrays and structures freely.
const MasterProperty& every_type_master() {
  // Built on the first call and kept for every later input. Codes 0 to 21 give 22 descriptions,
  // the same range that case 3 draws its value type from.
  static const MasterProperty master = [] {
    MasterProperty m;
    for (std::uint32_t code = 0; code <= 21; ++code) {
      BasePropertyDesc description;
      description.name_id = code;
      description.property_type = *base_property_type_from_code(code);
      m.descriptions.emplace(code, description);
    }
    return m;
  }();
  return master;
}

// Aborts only when a decode succeeded yet left the reader past the record's end. A failed decode
// is not checked here.
template <class Result>
void check(const Result& result, const Reader& reader) {
  if (result && reader.pos() > reader.size()) std::abort();
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> record(data + 1, size - 1);
  // A single reader is made per input, and only the chosen case reads from it, so every decoder
  // starts at the record's first byte.
  Reader r(record);
  const MasterProperty& master = every_type_master();
  // The low part of the first byte picks the decoder. Case 3 also uses the part above it: for
  // data[0] = 255, 255 % 12 = 3 picks case 3, and 255 / 12 % 22 = 21 picks type code 21.
  switch (data[0] % 12) {
    case 0:
      check(read_pstring_byte_compressed(r), r);
      break;
    case 1:
      check(BasePropertyDesc::read_le(r), r);
      break;
    case 2:
      check(BaseProperty::read_with_master(r, master), r);
      break;
    case 3: {
      const auto type = base_property_type_from_code(data[0] / 12 % 22);
      check(BaseProperty::read_value_bytes(r, *type, &master), r);
      break;
    }
    case 4: {
      auto map = KeyMap::read(r, Endian::Little);
      check(map, r);
      if (map) {
        for (const auto& [key, input_map] : map->input_maps) {
          // A decoded key map must hold exactly as many mappings as its stored count says.
          if (input_map.num_mappings != input_map.mappings.size()) std::abort();
        }
      }
      break;
    }
    case 5:
      check(ActionMap::read_le(r), r);
      break;
    case 6:
      check(DidMapper::read_le(r), r);
      break;
    case 7:
      check(EnumMapper::read_le(r), r);
      break;
    case 8:
      check(StringTable::read(r, Endian::Little), r);
      break;
    case 9:
      check(LanguageString::read(r, Endian::Little), r);
      break;
    case 10:
      check(MediaDesc::read_le(r), r);
      break;
    case 11:
      // Reads with the same every-type master as case 2, so any key from 0 to 21 finds a
      // description.
      check(StateDesc::read_le(r, master), r);
      break;
  }
  return 0;
}

// ObjDesc: the packed description of changes to a model's appearance (a base palette with palette
// ranges, texture swaps per part, part replacements) that the character-creation table embeds. Not
// the object placement of scene records (object_desc.hpp).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Bases against which packed identifiers expand, one per record kind.
inline constexpr std::uint32_t PACKED_PALETTE_BASE = 0x04000000;
inline constexpr std::uint32_t PACKED_SURFACE_TEXTURE_BASE = 0x05000000;
inline constexpr std::uint32_t PACKED_MODEL_BASE = 0x01000000;

// A packed identifier: a u16 v below 0x8000 gives base + v; with bit 15 set a second u16 w follows
// and the identifier is base + ((v & 0x3FFF) << 16) + w (bit 14 ignored). At most 0x44FFFFFF, so
// the sum never wraps.
RecordResult<std::uint32_t> read_packed_id(Reader& reader, std::uint32_t base);

struct SubPalette {
  std::uint32_t sub_id = 0;
  std::uint32_t offset = 0;      // first colour index: the stored byte times 8
  std::uint32_t num_colors = 0;  // the stored byte times 8; a stored 0 stands for 2048
  friend bool operator==(const SubPalette&, const SubPalette&) = default;
};

struct TextureMapChange {
  std::uint8_t part_index = 0;
  std::uint32_t old_texture = 0;
  std::uint32_t new_texture = 0;
  friend bool operator==(const TextureMapChange&, const TextureMapChange&) = default;
};

struct AnimPartChange {
  std::uint8_t part_index = 0;
  std::uint32_t part_id = 0;
  friend bool operator==(const AnimPartChange&, const AnimPartChange&) = default;
};

struct ObjDesc {
  std::optional<std::uint32_t> palette_id;  // present exactly when there are sub-palettes
  std::vector<SubPalette> subpalettes;
  std::vector<TextureMapChange> texture_changes;
  std::vector<AnimPartChange> anim_part_changes;

  // Aligns to 4 (counted from the reader's first byte), reads the description and aligns again.
  // Adds no field context to its errors.
  static RecordResult<ObjDesc> read(Reader& reader);

  friend bool operator==(const ObjDesc&, const ObjDesc&) = default;
};

}  // namespace quarnell::dat

// Clothing tables (portal records 0x10xxxxxx): the appearance changes of one clothing item. For
// each setup model, object effects (a part index, a geometry object and texture swaps); for each
// key, sub-palette effects (an icon and palette ranges with their palette set). Only identifiers
// are carried; nothing resolves them. Every count is a u32 stored just before its list and not
// kept: it is the list's length.
#pragma once

#include <cstdint>
#include <span>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct CloTextureEffect {
  std::uint32_t old_texture = 0;
  std::uint32_t new_texture = 0;

  static RecordResult<CloTextureEffect> read(Reader& reader);
  friend bool operator==(const CloTextureEffect&, const CloTextureEffect&) = default;
};

// Stored: index, model_id, num_clo_texture_effects, the texture effects.
struct CloObjectEffect {
  std::uint32_t index = 0;
  std::uint32_t model_id = 0;
  std::vector<CloTextureEffect> clo_texture_effects;

  static RecordResult<CloObjectEffect> read(Reader& reader);
  friend bool operator==(const CloObjectEffect&, const CloObjectEffect&) = default;
};

// Stored: num_clo_object_effects, the object effects.
struct ClothingBaseEffect {
  std::vector<CloObjectEffect> clo_object_effects;

  static RecordResult<ClothingBaseEffect> read(Reader& reader);
  friend bool operator==(const ClothingBaseEffect&, const ClothingBaseEffect&) = default;
};

struct CloSubPaletteRange {
  std::uint32_t offset = 0;
  std::uint32_t num_colors = 0;

  static RecordResult<CloSubPaletteRange> read(Reader& reader);
  friend bool operator==(const CloSubPaletteRange&, const CloSubPaletteRange&) = default;
};

// Stored: num_ranges, the ranges, then palette_set.
struct CloSubPalette {
  std::vector<CloSubPaletteRange> ranges;
  std::uint32_t palette_set = 0;

  static RecordResult<CloSubPalette> read(Reader& reader);
  friend bool operator==(const CloSubPalette&, const CloSubPalette&) = default;
};

// Stored: icon, num_clo_sub_palettes, the sub-palettes.
struct CloSubPalEffect {
  std::uint32_t icon = 0;
  std::vector<CloSubPalette> clo_sub_palettes;

  static RecordResult<CloSubPalEffect> read(Reader& reader);
  friend bool operator==(const CloSubPalEffect&, const CloSubPalEffect&) = default;
};

// Stored: id, then two keyed tables (u16 entry count, ignored u16 bucket count, u32 key and value
// per entry). A key stored twice in one table keeps the later value. Bytes after the second table
// are not examined.
struct ClothingTable {
  std::uint32_t id = 0;                                                         // as stored
  HashMap<std::uint32_t, ClothingBaseEffect> clothing_base_effects;  // by setup model
  HashMap<std::uint32_t, CloSubPalEffect> clothing_sub_pal_effects;  // key uninterpreted

  // The stored form is little-endian only: a request for big-endian fails with the assertion
  // "ClothingTable is little-endian only" before any byte is read. The table's own fields (id,
  // counts, keys) add no context; its parts add theirs and rewind to their first byte.
  static RecordResult<ClothingTable> read(Reader& reader, Endian order = Endian::Little);
  // The whole record's bytes.
  static RecordResult<ClothingTable> unpack(std::span<const std::uint8_t> record);

  friend bool operator==(const ClothingTable&, const ClothingTable&) = default;
};

}  // namespace quarnell::dat

/*
 * Reads a ClothingTable: an id, then two keyed tables with u32 keys, one of base effects and one
 * of sub-palette effects. Base effects hold object effects, each listing texture swaps;
 * sub-palette effects hold an icon and sub-palettes, each a list of colour ranges followed by a
 * palette set. Each nested list is preceded by a u32 count that sizes the list and is not kept,
 * and every field read goes through Fields with its name.
 */
#include "quarnell/dat/file_type/clothing.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

namespace {

// Stored sizes of the parts without their lists, for bounding reservations.
constexpr std::uint64_t kTextureEffectSize = 8;
// The index, the model id and the texture effect count.
constexpr std::uint64_t kObjectEffectMinSize = 12;
constexpr std::uint64_t kSubPaletteRangeSize = 8;
// The range count and the palette set.
constexpr std::uint64_t kSubPaletteMinSize = 8;

RecordResult<std::uint32_t> read_key(Reader& r) { return r.u32(); }

}  // namespace

RecordResult<CloTextureEffect> CloTextureEffect::read(Reader& r) {
  Fields f(r, "CloTextureEffect");
  CloTextureEffect v;
  v.old_texture = QN_TRY(f("old_texture", [&] { return r.u32(); }));
  v.new_texture = QN_TRY(f("new_texture", [&] { return r.u32(); }));
  return v;
}

RecordResult<CloObjectEffect> CloObjectEffect::read(Reader& r) {
  Fields f(r, "CloObjectEffect");
  CloObjectEffect v;
  v.index = QN_TRY(f("index", [&] { return r.u32(); }));
  v.model_id = QN_TRY(f("model_id", [&] { return r.u32(); }));
  // Counts here are plain u32 words; the minimum sizes let read_counted bound what a large count
  // reserves against the bytes that remain.
  const std::uint32_t count = QN_TRY(f("num_clo_texture_effects", [&] { return r.u32(); }));
  v.clo_texture_effects = QN_TRY(f("clo_texture_effects", [&] {
    return read_counted(r, count, CloTextureEffect::read, kTextureEffectSize);
  }));
  return v;
}

RecordResult<ClothingBaseEffect> ClothingBaseEffect::read(Reader& r) {
  Fields f(r, "ClothingBaseEffect");
  ClothingBaseEffect v;
  const std::uint32_t count = QN_TRY(f("num_clo_object_effects", [&] { return r.u32(); }));
  v.clo_object_effects = QN_TRY(f("clo_object_effects", [&] {
    return read_counted(r, count, CloObjectEffect::read, kObjectEffectMinSize);
  }));
  return v;
}

RecordResult<CloSubPaletteRange> CloSubPaletteRange::read(Reader& r) {
  Fields f(r, "CloSubPaletteRange");
  CloSubPaletteRange v;
  v.offset = QN_TRY(f("offset", [&] { return r.u32(); }));
  v.num_colors = QN_TRY(f("num_colors", [&] { return r.u32(); }));
  return v;
}

RecordResult<CloSubPalette> CloSubPalette::read(Reader& r) {
  Fields f(r, "CloSubPalette");
  CloSubPalette v;
  const std::uint32_t count = QN_TRY(f("num_ranges", [&] { return r.u32(); }));
  v.ranges = QN_TRY(f("ranges", [&] {
    return read_counted(r, count, CloSubPaletteRange::read, kSubPaletteRangeSize);
  }));
  v.palette_set = QN_TRY(f("palette_set", [&] { return r.u32(); }));
  return v;
}

RecordResult<CloSubPalEffect> CloSubPalEffect::read(Reader& r) {
  Fields f(r, "CloSubPalEffect");
  CloSubPalEffect v;
  v.icon = QN_TRY(f("icon", [&] { return r.u32(); }));
  const std::uint32_t count = QN_TRY(f("num_clo_sub_palettes", [&] { return r.u32(); }));
  v.clo_sub_palettes = QN_TRY(f("clo_sub_palettes", [&] {
    return read_counted(r, count, CloSubPalette::read, kSubPaletteMinSize);
  }));
  return v;
}

RecordResult<ClothingTable> ClothingTable::read(Reader& r, Endian order) {
  // Big-endian order fails with an assertion before any byte is read.
  if (order == Endian::Big) {
    return std::unexpected(RecordError::assertion(r.pos(), "ClothingTable is little-endian only"));
  }
  ClothingTable v;
  v.id = QN_TRY(r.u32());
  v.clothing_base_effects = QN_TRY(read_keyed_table(r, read_key, ClothingBaseEffect::read));
  v.clothing_sub_pal_effects = QN_TRY(read_keyed_table(r, read_key, CloSubPalEffect::read));
  return v;
}

RecordResult<ClothingTable> ClothingTable::unpack(std::span<const std::uint8_t> record) {
  Reader reader(record);
  // Relies on the default byte order of read.
  return read(reader);
}

}  // namespace quarnell::dat

/*
 * Reads ObjDesc records, whose ids are stored in a packed form of two or four bytes and added to a
 * base chosen for each kind of id. The reader is aligned to four, then a header of four single
 * bytes gives the counts of subpalettes, texture changes and part changes. Each list follows in
 * that order, and the reader is aligned again at the end.
 */
#include "quarnell/dat/file_type/packed_obj_desc.hpp"

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

RecordResult<std::uint32_t> read_packed_id(Reader& r, std::uint32_t base) {
  const std::uint16_t v = QN_TRY(r.u16());
  // With the high bit clear the id takes two bytes: v = 0x0123 gives base + 0x123.
  if ((v & 0x8000u) == 0) return base + v;
  const std::uint16_t w = QN_TRY(r.u16());
  // With the high bit set, the low 14 bits of the first half are the high half of the id: v =
  // 0x8001 and w = 0x0002 give base + 0x10002, and bit 0x4000 is dropped.
  return base + (std::uint32_t{v & 0x3FFFu} << 16) + w;
}

namespace {

RecordResult<SubPalette> read_sub_palette(Reader& r) {
  SubPalette v;
  v.sub_id = QN_TRY(read_packed_id(r, PACKED_PALETTE_BASE));
  // Offset and colour count are stored in units of 8 colours: a stored 3 means 24.
  v.offset = std::uint32_t{QN_TRY(r.u8())} * 8;
  const std::uint8_t colors = QN_TRY(r.u8());
  // A stored count of 0 stands for 2048 colours.
  v.num_colors = colors == 0 ? 2048 : std::uint32_t{colors} * 8;
  return v;
}

RecordResult<TextureMapChange> read_texture_change(Reader& r) {
  TextureMapChange v;
  v.part_index = QN_TRY(r.u8());
  v.old_texture = QN_TRY(read_packed_id(r, PACKED_SURFACE_TEXTURE_BASE));
  v.new_texture = QN_TRY(read_packed_id(r, PACKED_SURFACE_TEXTURE_BASE));
  return v;
}

RecordResult<AnimPartChange> read_part_change(Reader& r) {
  AnimPartChange v;
  v.part_index = QN_TRY(r.u8());
  v.part_id = QN_TRY(read_packed_id(r, PACKED_MODEL_BASE));
  return v;
}

}  // namespace

RecordResult<ObjDesc> ObjDesc::read(Reader& r) {
  QN_TRY_VOID(r.align(4));
  QN_TRY(r.u8());  // not used
  const std::uint8_t subpalette_count = QN_TRY(r.u8());
  const std::uint8_t texture_count = QN_TRY(r.u8());
  const std::uint8_t part_count = QN_TRY(r.u8());

  ObjDesc v;
  // The palette id is stored only when there is at least one subpalette.
  if (subpalette_count > 0) {
    v.palette_id = QN_TRY(read_packed_id(r, PACKED_PALETTE_BASE));
    // Smallest sizes: a subpalette is a 2-byte id plus two bytes (4), a texture change is a byte
    // plus two 2-byte ids (5), and a part change is a byte plus a 2-byte id (3).
    v.subpalettes = QN_TRY(read_counted(r, subpalette_count, read_sub_palette, 4));
  }
  v.texture_changes = QN_TRY(read_counted(r, texture_count, read_texture_change, 5));
  v.anim_part_changes = QN_TRY(read_counted(r, part_count, read_part_change, 3));
  QN_TRY_VOID(r.align(4));
  return v;
}

}  // namespace quarnell::dat

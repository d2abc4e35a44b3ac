/*
 * Reads and writes an EnvCell record: header words, then surface ids, a frame, CellPortal links
 * and visible cell ids, and, when the flags field says so, Stab static objects and a restriction
 * id. The three list counts are stored together ahead of the lists, so pack checks each against
 * its limit before narrowing it. The flags field alone decides which optional tails exist, on both
 * read and write.
 */
#include "quarnell/dat/file_type/env_cell.hpp"

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

namespace {

constexpr std::uint64_t kStabSize = 32;
// Stored size of one CellPortal: four u16s, 4 x 2 = 8.
constexpr std::uint64_t kCellPortalSize = 8;

constexpr std::string_view kOutOfRangeConversion =
    "out of range integral type conversion attempted";

// A list's length as the count stored before it, or the conversion error at the count's position.
RecordResult<void> check_count_fits(const Writer& writer, std::size_t length, std::size_t max) {
  // Called before the count is written, so the error's position is where the count would have
  // gone.
  if (length <= max) return {};
  return std::unexpected(RecordError::rejected(writer.pos(), std::string(kOutOfRangeConversion)));
}

}  // namespace

// ------------------------------------------------------------------------------------------- Stab

RecordResult<Stab> Stab::read(Reader& r) {
  Fields f(r, "Stab");
  Stab v;
  v.stab_id = QN_TRY(f("stab_id", [&] { return r.u32(); }));
  v.position = QN_TRY(f("position", [&] { return Frame::read(r); }));
  return v;
}

RecordResult<void> Stab::write(Writer& w) const {
  w.u32(stab_id);
  return position.write(w);
}

// ------------------------------------------------------------------------------------- CellPortal

RecordResult<CellPortal> CellPortal::read(Reader& r) {
  Fields f(r, "CellPortal");
  CellPortal v;
  v.flags = QN_TRY(f("flags", [&] { return r.u16(); }));
  v.polygon_id = QN_TRY(f("polygon_id", [&] { return r.u16(); }));
  v.other_cell_id = QN_TRY(f("other_cell_id", [&] { return r.u16(); }));
  v.other_portal_id = QN_TRY(f("other_portal_id", [&] { return r.u16(); }));
  return v;
}

RecordResult<void> CellPortal::write(Writer& w) const {
  w.u16(flags);
  w.u16(polygon_id);
  w.u16(other_cell_id);
  w.u16(other_portal_id);
  return {};
}

// ---------------------------------------------------------------------------------------- EnvCell

RecordResult<EnvCell> EnvCell::unpack(Reader& r) {
  EnvCell v;
  v.id = QN_TRY(r.u32());
  v.flags = QN_TRY(r.u32());
  v.cell_id = QN_TRY(r.u32());
  // The three counts come together here, before any list; each is used further on, after the
  // fields that sit between the lists.
  const std::uint8_t surface_count = QN_TRY(r.u8());
  const std::uint8_t portal_count = QN_TRY(r.u8());
  const std::uint16_t visible_cell_count = QN_TRY(r.u16());
  v.surfaces = QN_TRY(read_counted(r, surface_count, read_u16));
  v.environment_id = QN_TRY(r.u16());
  v.cell_structure = QN_TRY(r.u16());
  v.position = QN_TRY(Frame::read(r));
  v.portals = QN_TRY(read_counted(r, portal_count, CellPortal::read, kCellPortalSize));
  v.visible_cells = QN_TRY(read_counted(r, visible_cell_count, read_u16));
  // Static objects carry their own u32 count, read only when the flag bit is set; otherwise the
  // list is left untouched.
  if ((v.flags & HAS_STATIC_OBJS) != 0) {
    v.static_objects = QN_TRY(read_u32_counted(r, Stab::read, kStabSize));
  }
  if ((v.flags & HAS_RESTRICTION_OBJ) != 0) v.restriction_obj = QN_TRY(r.u32());
  return v;
}

RecordResult<EnvCell> EnvCell::unpack(std::span<const std::uint8_t> record) {
  Reader reader(record);
  return unpack(reader);
}

RecordResult<void> EnvCell::pack(Writer& w) const {
  w.u32(id);
  w.u32(flags);
  w.u32(cell_id);
  // Each count is checked before the narrowing cast, so an oversized list is refused rather than
  // written with a wrapped count; bytes already written stay in w.
  QN_TRY_VOID(check_count_fits(w, surfaces.size(), kMaxSurfaces));
  w.u8(static_cast<std::uint8_t>(surfaces.size()));
  QN_TRY_VOID(check_count_fits(w, portals.size(), kMaxPortals));
  w.u8(static_cast<std::uint8_t>(portals.size()));
  QN_TRY_VOID(check_count_fits(w, visible_cells.size(), kMaxVisibleCells));
  w.u16(static_cast<std::uint16_t>(visible_cells.size()));
  for (const std::uint16_t surface : surfaces) w.u16(surface);
  w.u16(environment_id);
  w.u16(cell_structure);
  QN_TRY_VOID(position.write(w));
  for (const CellPortal& portal : portals) QN_TRY_VOID(portal.write(w));
  for (const std::uint16_t cell : visible_cells) w.u16(cell);
  // The flag, not the list, decides: with the flag clear, any static objects are not written, and
  // with it set an empty list is written as count 0.
  if ((flags & HAS_STATIC_OBJS) != 0) {
    QN_TRY_VOID(check_count_fits(w, static_objects.size(), UINT32_MAX));
    w.u32(static_cast<std::uint32_t>(static_objects.size()));
    for (const Stab& stab : static_objects) QN_TRY_VOID(stab.write(w));
  }
  if ((flags & HAS_RESTRICTION_OBJ) != 0) {
    // A set flag with no value is refused; a value with the flag clear is dropped silently.
    if (!restriction_obj) {
      return std::unexpected(RecordError::rejected(
          w.pos(), "EnvCell has HAS_RESTRICTION_OBJ set but no restriction_obj"));
    }
    w.u32(*restriction_obj);
  }
  return {};
}

RecordResult<std::vector<std::uint8_t>> EnvCell::pack() const {
  Writer writer;
  QN_TRY_VOID(pack(writer));
  return std::move(writer).take();
}

// Only surfaces are cleared; a later pack then writes a surface count of 0.
void EnvCell::prune() { surfaces.clear(); }

}  // namespace quarnell::dat

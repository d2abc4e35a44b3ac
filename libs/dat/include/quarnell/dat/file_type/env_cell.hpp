// Cells (cell archive records): one indoor cell placed in the world, built from a cell structure of
// an environment (environment.hpp), with its surfaces, position, portals to neighbouring cells, the
// cells visible from it, its static objects and an optional restriction object. Decoded, written
// back byte for byte, and prunable to what collision needs. No padding or alignment anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/graphics.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

// A static object placed in a cell: 32 bytes, its identifier and its frame.
struct Stab {
  std::uint32_t stab_id = 0;
  Frame position;

  static RecordResult<Stab> read(Reader& reader);
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const Stab&, const Stab&) = default;
};

// A portal to a neighbouring cell: 8 bytes. No flag bit is interpreted.
struct CellPortal {
  std::uint16_t flags = 0;
  std::uint16_t polygon_id = 0;
  std::uint16_t other_cell_id = 0;
  std::uint16_t other_portal_id = 0;

  static RecordResult<CellPortal> read(Reader& reader);
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const CellPortal&, const CellPortal&) = default;
};

// Stored: id, flags, cell_id (u32 each), the surface and portal counts (u8 each), the visible cell
// count (u16), the surfaces, environment_id, cell_structure, position, the portals, the visible
// cells, then a u32 count and the static objects when HAS_STATIC_OBJS is set, then restriction_obj
// when HAS_RESTRICTION_OBJ is set. A cell with no lists and neither optional part is 48 bytes.
struct EnvCell {
  // `flags` bits. Only the last two change the stored layout; every bit is kept and written back.
  static constexpr std::uint32_t SEEN_OUTSIDE = 0x1;
  static constexpr std::uint32_t HAS_STATIC_OBJS = 0x2;
  static constexpr std::uint32_t HAS_RESTRICTION_OBJ = 0x8;

  static constexpr std::size_t kMaxSurfaces = 0xFF;
  static constexpr std::size_t kMaxPortals = 0xFF;
  static constexpr std::size_t kMaxVisibleCells = 0xFFFF;

  std::uint32_t id = 0;       // as stored
  std::uint32_t flags = 0;    // all 32 bits as stored
  std::uint32_t cell_id = 0;  // as stored, not compared with id
  std::vector<std::uint16_t> surfaces;
  std::uint16_t environment_id = 0;
  std::uint16_t cell_structure = 0;
  Frame position;
  std::vector<CellPortal> portals;
  std::vector<std::uint16_t> visible_cells;
  std::vector<Stab> static_objects;              // stored only under HAS_STATIC_OBJS
  std::optional<std::uint32_t> restriction_obj;  // stored only under HAS_RESTRICTION_OBJ

  // Reads a cell at the reader's position; on success the reader stands after the last field. A
  // failure of the cell's own fields leaves the reader where the failing field begins and adds no
  // context; the position frame, a portal or a static object adds its own and rewinds to its start.
  static RecordResult<EnvCell> unpack(Reader& reader);
  // The whole record's bytes.
  static RecordResult<EnvCell> unpack(std::span<const std::uint8_t> record);

  // Writes the cell at the writer's position; `flags` is written as held and decides which optional
  // parts follow (static objects held without HAS_STATIC_OBJS, or a restriction object without
  // HAS_RESTRICTION_OBJ, are not written). Refuses, with "out of range integral type conversion
  // attempted" at the position of the count, a list longer than its count can hold, leaving the
  // bytes written before it; refuses HAS_RESTRICTION_OBJ without a restriction object, whose bytes
  // would not decode.
  RecordResult<void> pack(Writer& writer) const;
  // The record's bytes.
  RecordResult<std::vector<std::uint8_t>> pack() const;

  // Strips what collision does not need: the surfaces. The identifiers, the environment and
  // structure numbers and everything else keep their values.
  void prune();

  friend bool operator==(const EnvCell&, const EnvCell&) = default;
};

}  // namespace quarnell::dat

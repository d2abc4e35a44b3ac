// Environments (portal records 0x0Dxxxxxx): the shared geometry of indoor spaces as cell
// structures, each a vertex array, drawing and physics polygon sets, the polygon numbers of its
// portals and its partition trees. Cells placed in the world (env_cell.hpp) name an environment and
// one of its structures. Decoded only: nothing here resolves or checks the numbers it holds.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/graphics.hpp"
#include "quarnell/dat/physics.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// One cell structure. Stored as its key, the counts of drawing polygons, physics polygons and
// portals (in that order, ahead of the vertex array), the vertex array, the drawing polygons, the
// portal polygon numbers, an alignment to 4, the cell tree, the physics polygons, the physics tree,
// a u32 drawing flag, the drawing tree when the flag is not 0, and an alignment to 4.
struct CellStruct {
  std::uint32_t index = 0;  // the key it is stored under
  CVertexArray vertex_array;
  HashMap<std::uint16_t, Polygon> polygons;
  std::vector<std::uint16_t> portal_ids;
  // Decoding always fills the cell and physics trees; a value built otherwise may lack them.
  std::optional<BspNode> cell_bsp;
  HashMap<std::uint16_t, Polygon> physics_polygons;
  std::optional<BspNode> physics_bsp;
  std::optional<BspNode> drawing_bsp;  // present when the stored drawing flag is not 0

  // Reads one entry, key first. Alignment counts from the reader's first byte, which must be the
  // record's first byte.
  static RecordResult<CellStruct> read(Reader& reader);
  friend bool operator==(const CellStruct&, const CellStruct&) = default;
};

struct Environment {
  std::uint32_t id = 0;  // as stored
  // A key stored twice keeps the later structure.
  HashMap<std::uint32_t, CellStruct> cells;

  // Reads an environment from a reader whose position 0 is the record's first byte. The final
  // alignment may leave the reader up to 3 bytes past the end of the buffer. A failure leaves the
  // reader where the failing field begins and adds no context of its own.
  static RecordResult<Environment> unpack(Reader& reader);
  // The whole record's bytes.
  static RecordResult<Environment> unpack(std::span<const std::uint8_t> record);

  friend bool operator==(const Environment&, const Environment&) = default;
};

}  // namespace quarnell::dat

#include "quarnell/dat/file_type/environment.hpp"

#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

namespace {

// The least a cell structure entry occupies: key and counts (16), an empty vertex array (8), a cell
// tree that is one leaf (8), a physics tree that is one leaf without polygons (32) and the drawing
// flag (4).
constexpr std::uint64_t kCellStructMinSize = 16 + 8 + 8 + 32 + 4;

}  // namespace

RecordResult<CellStruct> CellStruct::read(Reader& r) {
  CellStruct v;
  v.index = QN_TRY(r.u32());
  const std::uint32_t polygon_count = QN_TRY(r.u32());
  const std::uint32_t physics_polygon_count = QN_TRY(r.u32());
  const std::uint32_t portal_count = QN_TRY(r.u32());
  v.vertex_array = QN_TRY(CVertexArray::read(r));
  v.polygons = QN_TRY(read_polygon_map(r, polygon_count));
  v.portal_ids = QN_TRY(read_counted(r, portal_count, read_u16));
  QN_TRY_VOID(r.align(4));
  v.cell_bsp = QN_TRY(BspNode::read(r, BspTreeType::Cell));
  v.physics_polygons = QN_TRY(read_polygon_map(r, physics_polygon_count));
  v.physics_bsp = QN_TRY(BspNode::read(r, BspTreeType::Physics));
  // Any value but 0 announces the drawing tree.
  if (QN_TRY(r.u32()) != 0) v.drawing_bsp = QN_TRY(BspNode::read(r, BspTreeType::Drawing));
  QN_TRY_VOID(r.align(4));
  return v;
}

RecordResult<Environment> Environment::unpack(Reader& r) {
  Environment v;
  v.id = QN_TRY(r.u32());
  // Each structure reads its own key; inserted in stored order, a repeated key keeps the later one.
  std::vector<CellStruct> structs = QN_TRY(read_u32_counted(r, CellStruct::read, kCellStructMinSize));
  v.cells.reserve(structs.size());
  for (CellStruct& cell : structs) v.cells.insert_or_assign(cell.index, std::move(cell));
  return v;
}

RecordResult<Environment> Environment::unpack(std::span<const std::uint8_t> record) {
  Reader reader(record);
  return unpack(reader);
}

}  // namespace quarnell::dat

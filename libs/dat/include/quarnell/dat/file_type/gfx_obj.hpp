// GfxObj: the game's mesh record (identifiers 0x01xxxxxx). The surfaces it draws with, its vertex
// array, the physics polygons with their physics tree, a sort centre, the drawing polygons with
// their drawing tree, and an optional degrade identifier.
//
// Stored form (little-endian, nothing aligned; "count" is the compressed count):
//   id u32, flags u32, surfaces (count, then u32 each), vertex array,
//   [flags & 0x1] physics polygons (count, then u16 number and Polygon each), physics tree,
//   sort_center Vector3,
//   [flags & 0x2] drawing polygons (as the physics ones), drawing tree,
//   [flags & 0x8] did_degrade u32.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/graphics.hpp"
#include "quarnell/dat/math_io.hpp"
#include "quarnell/dat/physics.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

// The flag word of a geometry object. Every bit read is kept, those without meaning included, and
// written back unchanged; only the three named bits shape the layout.
struct GfxObjFlags {
  std::uint32_t bits = 0;

  static constexpr std::uint32_t HAS_PHYSICS = 0x1;
  static constexpr std::uint32_t HAS_DRAWING = 0x2;
  static constexpr std::uint32_t HAS_DID_DEGRADE = 0x8;

  bool contains(std::uint32_t flag) const { return (bits & flag) == flag; }
  friend bool operator==(const GfxObjFlags&, const GfxObjFlags&) = default;
};

struct GfxObj {
  std::uint32_t id = 0;  // as stored; its kind byte is not tested
  GfxObjFlags flags;
  std::vector<std::uint32_t> surfaces;  // surface record identifiers in stored order
  CVertexArray vertex_array;
  PolygonMap physics_polygons;         // empty unless HAS_PHYSICS was set
  std::optional<BspNode> physics_bsp;  // present exactly when HAS_PHYSICS was set
  Vector3 sort_center;
  PolygonMap polygons;                 // the drawing polygons; empty unless HAS_DRAWING was set
  std::optional<BspNode> drawing_bsp;  // present exactly when HAS_DRAWING was set
  std::optional<std::uint32_t> did_degrade;

  // Reads an object at the reader's position; on success the reader stands after the last field.
  // Bytes after it are not examined. Adds no context of its own to the errors of its parts.
  static RecordResult<GfxObj> unpack(Reader& reader);
  // The whole record's bytes.
  static RecordResult<GfxObj> unpack(std::span<const std::uint8_t> record);

  // Writes the stored form, deterministically: vertices and polygons in ascending number. Flag bits
  // 0x1, 0x2 and 0x8 follow the parts held (a tree, the degrade identifier), every other bit is
  // written as held. A polygon map is written only with its tree. Fails when there are 0x40000000
  // surfaces or more, or when a part refuses to write.
  RecordResult<void> write(Writer& writer) const;
  RecordResult<std::vector<std::uint8_t>> pack() const;

  // Strips the object to what collision needs: only the vertices the physics polygons name (by a
  // non-negative id) stay, without texture coordinates and with a zero normal; the drawing
  // polygons, the drawing tree and HAS_DRAWING go. Pruning twice equals pruning once.
  void prune();

  friend bool operator==(const GfxObj&, const GfxObj&) = default;
};

}  // namespace quarnell::dat

// Binary space partition trees of meshes and cell structures: the drawing, physics and cell trees
// share one recursive node record and one encoding. The tree kind is never stored; the caller
// passes it to every read and write, and it decides which optional parts each node carries:
//
//   kind     leaf adds                       internal node adds   portal adds
//   Drawing  nothing                         sphere, polygon_ids  sphere, polygon_ids, portal_polys
//   Physics  leaf_flag, sphere, polygon_ids  sphere               nothing
//   Cell     nothing                         nothing              nothing
//
// Each node starts with a 4-byte tag, a four-letter name stored last letter first: LEAF and PORT
// mark leaves and portals, any other tag an internal node whose name says which children follow.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/math_io.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

enum class BspTreeType : std::uint8_t { Drawing = 0, Physics = 1, Cell = 2 };

// The deepest tree that reading and writing accept, counting the root as level 1; deeper trees are
// refused with an error. Real trees are far shallower; the bound keeps hostile input from making
// callers that walk a tree recursively exhaust their stack.
inline constexpr std::size_t kMaxBspDepth = 1024;

// The tag of a node name, with the name's letters in order as the bytes of a little-endian u32:
// bsp_node_type("BPnn") is 0x6E6E5042, stored on disk as 6E 6E 50 42.
constexpr std::uint32_t bsp_node_type(std::string_view name) {
  return std::uint32_t{static_cast<std::uint8_t>(name[0])} |
         std::uint32_t{static_cast<std::uint8_t>(name[1])} << 8 |
         std::uint32_t{static_cast<std::uint8_t>(name[2])} << 16 |
         std::uint32_t{static_cast<std::uint8_t>(name[3])} << 24;
}

inline constexpr std::uint32_t kBspLeafTag = bsp_node_type("LEAF");
inline constexpr std::uint32_t kBspPortalTag = bsp_node_type("PORT");

// One polygon of a portal: 4 bytes, the portal's index, then the polygon number.
struct PortalPoly {
  std::uint16_t portal_index = 0;
  std::uint16_t poly_id = 0;

  static RecordResult<PortalPoly> read(Reader& reader);
  RecordResult<void> write(Writer& writer) const;
  friend bool operator==(const PortalPoly&, const PortalPoly&) = default;
};

class BspNode;

// A leaf. Only physics trees store `leaf_flag`, `sphere` and `polygon_ids`; in other kinds they
// read as 0, absent and empty, and are not written.
struct BspLeaf {
  std::uint32_t leaf_index = 0;
  std::uint32_t leaf_flag = 0;
  std::optional<Sphere> sphere;
  std::vector<std::uint16_t> polygon_ids;

  friend bool operator==(const BspLeaf&, const BspLeaf&) = default;
};

// Which children an internal node's tag announces.
struct BspChildren {
  bool pos = false;
  bool neg = false;
  friend bool operator==(const BspChildren&, const BspChildren&) = default;
};

// An internal node. `node_type` is its tag (see bsp_node_type), kept so it is written back as read.
// A tag announces children only when its name is B, then P or p, then I or n, then N or n, and not
// "Bp?n": P announces `pos` and a final N announces `neg`. Any other tag announces none, which is
// not an error. The children are complete nodes of the same kind.
struct InternalNode {
  std::uint32_t node_type = 0;
  Plane splitting_plane;
  std::unique_ptr<BspNode> pos;
  std::unique_ptr<BspNode> neg;
  std::optional<Sphere> sphere;
  std::vector<std::uint16_t> polygon_ids;

  static BspChildren announced_children(std::uint32_t node_type);
};

// A portal node: both children are always present; drawing trees add the sphere and two lists.
struct BspPortal {
  Plane splitting_plane;
  std::unique_ptr<BspNode> pos;
  std::unique_ptr<BspNode> neg;
  std::optional<Sphere> sphere;
  std::vector<std::uint16_t> polygon_ids;
  std::vector<PortalPoly> portal_polys;

  // Reads a portal's body from just after its tag; the portal counts as the tree's first level.
  static RecordResult<BspPortal> read(Reader& reader, BspTreeType kind);
};

// One node of a partition tree, owning its subtree. Reading, writing, copying, comparing and
// destroying use no recursion, so their stack use does not depend on the tree; a tree of any depth
// built in memory can be copied, compared and destroyed, and reading and writing refuse trees
// deeper than kMaxBspDepth.
class BspNode {
 public:
  std::variant<BspLeaf, InternalNode, BspPortal> value;

  BspNode(BspLeaf leaf) : value(std::move(leaf)) {}        // NOLINT: a leaf is a node
  BspNode(InternalNode node) : value(std::move(node)) {}   // NOLINT: so is an internal node
  BspNode(BspPortal portal) : value(std::move(portal)) {}  // NOLINT: and a portal
  BspNode(const BspNode& other);
  BspNode(BspNode&& other) noexcept = default;
  BspNode& operator=(const BspNode& other);
  BspNode& operator=(BspNode&& other) noexcept = default;
  ~BspNode();

  const BspLeaf* leaf() const { return std::get_if<BspLeaf>(&value); }
  const InternalNode* internal() const { return std::get_if<InternalNode>(&value); }
  const BspPortal* portal() const { return std::get_if<BspPortal>(&value); }
  BspLeaf* leaf() { return std::get_if<BspLeaf>(&value); }
  InternalNode* internal() { return std::get_if<InternalNode>(&value); }
  BspPortal* portal() { return std::get_if<BspPortal>(&value); }

  // Reads a node and its subtree from a cursor at the node's tag.
  static RecordResult<BspNode> read(Reader& reader, BspTreeType kind);
  // Writes the node and its subtree: counts from the lists' lengths, an internal node's tag from
  // `node_type`, absent spheres as 16 zero bytes. Refuses a tree whose bytes would not decode to
  // it: an internal node holding other children than its tag announces, a portal missing a child.
  RecordResult<void> write(Writer& writer, BspTreeType kind) const;

  friend bool operator==(const BspNode& a, const BspNode& b);
};

}  // namespace quarnell::dat

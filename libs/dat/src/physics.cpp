#include "quarnell/dat/physics.hpp"

#include <fmt/format.h>

#include <bit>
#include <limits>
#include <type_traits>
#include <utility>

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/fields.hpp"

// Reading, writing, copying, comparing and destroying all walk a tree without recursion, so the
// stack they use does not grow with its depth. The depth limit still bounds reading and writing,
// which also spares callers that walk a decoded tree recursively.

namespace quarnell::dat {

namespace {

constexpr std::uint64_t kPortalPolySize = 4;

// The tag on disk is the name's last letter first: read as a little-endian u32 it is the byte
// reversal of the name-order value that node_type holds.
std::uint32_t tag_from_disk(std::uint32_t stored) { return std::byteswap(stored); }
std::uint32_t tag_to_disk(std::uint32_t node_type) { return std::byteswap(node_type); }

// The two child slots of a node; both null for a leaf, which has none.
template <class Node>
auto child_slots(Node& node) {
  using Slot = std::conditional_t<std::is_const_v<Node>, const std::unique_ptr<BspNode>,
                                  std::unique_ptr<BspNode>>;
  struct Slots {
    Slot* pos;
    Slot* neg;
  };
  return std::visit(
      [](auto& body) -> Slots {
        if constexpr (requires { body.pos; }) {
          return {&body.pos, &body.neg};
        } else {
          return {nullptr, nullptr};
        }
      },
      node.value);
}

[[gnu::cold]] RecordError too_deep(std::uint64_t position) {
  return RecordError::rejected(
      position, fmt::format("partition tree nests deeper than {} levels", kMaxBspDepth));
}

// ------------------------------------------------------------------------------------ reading

RecordResult<std::vector<std::uint16_t>> read_polygon_ids(Reader& r, std::uint32_t count) {
  return read_counted(r, count, read_u16);
}

RecordResult<BspLeaf> read_leaf_body(Reader& r, BspTreeType kind) {
  BspLeaf leaf;
  leaf.leaf_index = QN_TRY(r.u32());
  if (kind != BspTreeType::Physics) return leaf;
  leaf.leaf_flag = QN_TRY(r.u32());
  leaf.sphere = QN_TRY(read_sphere(r));
  const std::uint32_t count = QN_TRY(r.u32());
  leaf.polygon_ids = QN_TRY(read_polygon_ids(r, count));
  return leaf;
}

// A node's tag and everything stored before its children: a whole leaf, or the splitting plane of
// a portal or an internal node.
RecordResult<BspNode> read_head(Reader& r, BspTreeType kind) {
  const std::uint32_t tag = tag_from_disk(QN_TRY(r.u32()));
  if (tag == kBspLeafTag) return BspNode(QN_TRY(read_leaf_body(r, kind)));
  const Plane plane = QN_TRY(read_plane(r));
  if (tag == kBspPortalTag) {
    BspPortal portal;
    portal.splitting_plane = plane;
    return BspNode(std::move(portal));
  }
  InternalNode node;
  node.node_type = tag;
  node.splitting_plane = plane;
  return BspNode(std::move(node));
}

// The children stored after a node's head: both for a portal, those its tag announces for an
// internal node, none for a leaf.
BspChildren stored_children(const BspNode& node) {
  if (node.portal()) return {true, true};
  const auto* internal = node.internal();
  return internal ? InternalNode::announced_children(internal->node_type) : BspChildren{};
}

// What a portal stores after its children.
RecordResult<void> read_portal_tail(Reader& r, BspTreeType kind, BspPortal& portal) {
  if (kind != BspTreeType::Drawing) return {};
  portal.sphere = QN_TRY(read_sphere(r));
  const std::uint32_t id_count = QN_TRY(r.u32());
  const std::uint32_t poly_count = QN_TRY(r.u32());
  portal.polygon_ids = QN_TRY(read_polygon_ids(r, id_count));
  portal.portal_polys = QN_TRY(read_counted(r, poly_count, PortalPoly::read, kPortalPolySize));
  return {};
}

// What a node stores after its children; nothing for a leaf.
RecordResult<void> read_tail(Reader& r, BspTreeType kind, BspNode& node) {
  if (auto* portal = node.portal()) return read_portal_tail(r, kind, *portal);
  auto* internal = node.internal();
  if (internal == nullptr || kind == BspTreeType::Cell) return {};
  internal->sphere = QN_TRY(read_sphere(r));
  if (kind == BspTreeType::Physics) return {};
  const std::uint32_t count = QN_TRY(r.u32());
  internal->polygon_ids = QN_TRY(read_polygon_ids(r, count));
  return {};
}

// Reads a tree of at most `max_depth` levels, depth first. `open` holds the ancestors of the node
// about to be read, each with the children it still waits for. A complete node is handed to its
// parent; a parent that then has all its children reads its tail and is complete in turn.
RecordResult<BspNode> read_tree(Reader& r, BspTreeType kind, std::size_t max_depth) {
  struct Open {
    BspNode node;
    BspChildren waiting;
  };
  std::vector<Open> open;
  for (;;) {
    if (open.size() >= max_depth) return std::unexpected(too_deep(r.pos()));
    BspNode node = QN_TRY(read_head(r, kind));
    const BspChildren children = stored_children(node);
    if (children.pos || children.neg) {
      open.push_back({std::move(node), children});
      continue;
    }
    QN_TRY_VOID(read_tail(r, kind, node));
    for (;;) {
      if (open.empty()) return node;
      Open& parent = open.back();
      const auto slots = child_slots(parent.node);
      const bool is_pos = parent.waiting.pos;
      *(is_pos ? slots.pos : slots.neg) = std::make_unique<BspNode>(std::move(node));
      (is_pos ? parent.waiting.pos : parent.waiting.neg) = false;
      if (parent.waiting.neg) break;  // its neg subtree comes next
      node = std::move(parent.node);
      open.pop_back();
      QN_TRY_VOID(read_tail(r, kind, node));
    }
  }
}

// ------------------------------------------------------------------------------------ writing

RecordResult<void> write_count(Writer& w, std::size_t count) {
  if (count > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(RecordError::rejected(
        w.pos(), fmt::format("list of {} entries is too long for a u32 count", count)));
  }
  w.u32(static_cast<std::uint32_t>(count));
  return {};
}

void write_polygon_ids(Writer& w, const std::vector<std::uint16_t>& ids) {
  for (const std::uint16_t id : ids) w.u16(id);
}

// A sphere the kind stores but the node lacks is written as 16 zero bytes.
RecordResult<void> write_sphere_or_zero(Writer& w, const std::optional<Sphere>& sphere) {
  return write_sphere(w, sphere.value_or(Sphere{}));
}

[[gnu::cold]] RecordError children_mismatch(const Writer& w, const InternalNode& node) {
  return RecordError::rejected(
      w.pos(), fmt::format("partition node type {:08X} announces other children than it holds "
                           "(pos {}, neg {})",
                           node.node_type, node.pos != nullptr, node.neg != nullptr));
}

// A node's tag and everything stored before its children. Refuses a node whose children differ
// from those its bytes announce: they would be read back as another tree.
RecordResult<void> write_head(Writer& w, const BspNode& node, BspTreeType kind) {
  if (const auto* leaf = node.leaf()) {
    w.u32(tag_to_disk(kBspLeafTag));
    w.u32(leaf->leaf_index);
    if (kind != BspTreeType::Physics) return {};
    w.u32(leaf->leaf_flag);
    QN_TRY_VOID(write_sphere_or_zero(w, leaf->sphere));
    QN_TRY_VOID(write_count(w, leaf->polygon_ids.size()));
    write_polygon_ids(w, leaf->polygon_ids);
    return {};
  }
  if (const auto* internal = node.internal()) {
    const BspChildren held{internal->pos != nullptr, internal->neg != nullptr};
    if (held != InternalNode::announced_children(internal->node_type)) {
      return std::unexpected(children_mismatch(w, *internal));
    }
    w.u32(tag_to_disk(internal->node_type));
    return write_plane(w, internal->splitting_plane);
  }
  const BspPortal& portal = *node.portal();
  if (!portal.pos || !portal.neg) {
    return std::unexpected(RecordError::rejected(w.pos(), "partition portal node lacks a child"));
  }
  w.u32(tag_to_disk(kBspPortalTag));
  return write_plane(w, portal.splitting_plane);
}

// What a node stores after its children; nothing for a leaf.
RecordResult<void> write_tail(Writer& w, const BspNode& node, BspTreeType kind) {
  if (const auto* portal = node.portal()) {
    if (kind != BspTreeType::Drawing) return {};
    QN_TRY_VOID(write_sphere_or_zero(w, portal->sphere));
    QN_TRY_VOID(write_count(w, portal->polygon_ids.size()));
    QN_TRY_VOID(write_count(w, portal->portal_polys.size()));
    write_polygon_ids(w, portal->polygon_ids);
    for (const PortalPoly& poly : portal->portal_polys) QN_TRY_VOID(poly.write(w));
    return {};
  }
  const auto* internal = node.internal();
  if (internal == nullptr || kind == BspTreeType::Cell) return {};
  QN_TRY_VOID(write_sphere_or_zero(w, internal->sphere));
  if (kind == BspTreeType::Physics) return {};
  QN_TRY_VOID(write_count(w, internal->polygon_ids.size()));
  write_polygon_ids(w, internal->polygon_ids);
  return {};
}

// Writes a tree depth first: each node's head, its pos subtree, its neg subtree, then its tail.
RecordResult<void> write_tree(Writer& w, const BspNode& root, BspTreeType kind) {
  struct Step {
    const BspNode* node;
    std::size_t depth;
    bool tail;
  };
  std::vector<Step> steps{{&root, 1, false}};
  while (!steps.empty()) {
    const Step step = steps.back();
    steps.pop_back();
    if (step.tail) {
      QN_TRY_VOID(write_tail(w, *step.node, kind));
      continue;
    }
    if (step.depth > kMaxBspDepth) return std::unexpected(too_deep(w.pos()));
    QN_TRY_VOID(write_head(w, *step.node, kind));
    steps.push_back({step.node, step.depth, true});
    const auto slots = child_slots(*step.node);
    if (slots.neg && *slots.neg) steps.push_back({slots.neg->get(), step.depth + 1, false});
    if (slots.pos && *slots.pos) steps.push_back({slots.pos->get(), step.depth + 1, false});
  }
  return {};
}

// ---------------------------------------------------------------- copying, comparing, destroying

// Takes a subtree apart without recursion or allocation. While the current node has a `pos`
// child that can itself hold children, a right rotation moves that child up and hangs the current
// node below it as its `neg`; otherwise the `pos` child is a leaf (freed at once) or missing, and
// the current node is freed once its `neg` subtree is detached to become the next current node.
// Every node is freed with both of its slots empty, so no destructor descends.
void dismantle(std::unique_ptr<BspNode> current) {
  while (current) {
    auto slots = child_slots(*current);
    if (slots.pos == nullptr) return;  // a leaf; freed on return
    if (!*slots.pos) {
      std::unique_ptr<BspNode> next = std::move(*slots.neg);
      current = std::move(next);
      continue;
    }
    std::unique_ptr<BspNode> up = std::move(*slots.pos);
    auto up_slots = child_slots(*up);
    if (up_slots.pos == nullptr) continue;  // `up` is a leaf, freed here
    *slots.pos = std::move(*up_slots.neg);
    *up_slots.neg = std::move(current);
    current = std::move(up);
  }
}

// A node's own fields with empty child slots.
BspNode copy_without_children(const BspNode& node) {
  return std::visit(
      [](const auto& body) -> BspNode {
        using Body = std::decay_t<decltype(body)>;
        if constexpr (std::is_same_v<Body, BspLeaf>) {
          return body;
        } else if constexpr (std::is_same_v<Body, InternalNode>) {
          InternalNode copy;
          copy.node_type = body.node_type;
          copy.splitting_plane = body.splitting_plane;
          copy.sphere = body.sphere;
          copy.polygon_ids = body.polygon_ids;
          return copy;
        } else {
          BspPortal copy;
          copy.splitting_plane = body.splitting_plane;
          copy.sphere = body.sphere;
          copy.polygon_ids = body.polygon_ids;
          copy.portal_polys = body.portal_polys;
          return copy;
        }
      },
      node.value);
}

// Whether two nodes agree in their own fields and in which children they hold.
bool same_node_alone(const BspNode& a, const BspNode& b) {
  if (a.value.index() != b.value.index()) return false;
  const auto a_slots = child_slots(a);
  const auto b_slots = child_slots(b);
  if (a_slots.pos &&
      (bool(*a_slots.pos) != bool(*b_slots.pos) || bool(*a_slots.neg) != bool(*b_slots.neg))) {
    return false;
  }
  if (const auto* leaf = a.leaf()) return *leaf == *b.leaf();
  if (const auto* internal = a.internal()) {
    const InternalNode& other = *b.internal();
    return internal->node_type == other.node_type &&
           internal->splitting_plane == other.splitting_plane && internal->sphere == other.sphere &&
           internal->polygon_ids == other.polygon_ids;
  }
  const BspPortal& portal = *a.portal();
  const BspPortal& other = *b.portal();
  return portal.splitting_plane == other.splitting_plane && portal.sphere == other.sphere &&
         portal.polygon_ids == other.polygon_ids && portal.portal_polys == other.portal_polys;
}

}  // namespace

// ------------------------------------------------------------------------------------- PortalPoly

RecordResult<PortalPoly> PortalPoly::read(Reader& r) {
  Fields f(r, "PortalPoly");
  PortalPoly v;
  v.portal_index = QN_TRY(f("portal_index", [&] { return r.u16(); }));
  v.poly_id = QN_TRY(f("poly_id", [&] { return r.u16(); }));
  return v;
}

RecordResult<void> PortalPoly::write(Writer& w) const {
  w.u16(portal_index);
  w.u16(poly_id);
  return {};
}

// ------------------------------------------------------------------------------------------ nodes

BspChildren InternalNode::announced_children(std::uint32_t node_type) {
  const auto letter = [&](int i) { return static_cast<char>(node_type >> (8 * i)); };
  const char first = letter(0), side = letter(1), middle = letter(2), last = letter(3);
  if (first != 'B' || (middle != 'I' && middle != 'n')) return {};
  if (side == 'P' && (last == 'N' || last == 'n')) return {true, last == 'N'};
  if (side == 'p' && last == 'N') return {false, true};
  return {};
}

RecordResult<BspPortal> BspPortal::read(Reader& r, BspTreeType kind) {
  // The portal is the first level; its subtrees may take the remaining ones.
  BspPortal portal;
  portal.splitting_plane = QN_TRY(read_plane(r));
  portal.pos = std::make_unique<BspNode>(QN_TRY(read_tree(r, kind, kMaxBspDepth - 1)));
  portal.neg = std::make_unique<BspNode>(QN_TRY(read_tree(r, kind, kMaxBspDepth - 1)));
  QN_TRY_VOID(read_portal_tail(r, kind, portal));
  return portal;
}

RecordResult<BspNode> BspNode::read(Reader& r, BspTreeType kind) {
  return read_tree(r, kind, kMaxBspDepth);
}

RecordResult<void> BspNode::write(Writer& w, BspTreeType kind) const {
  return write_tree(w, *this, kind);
}

BspNode::~BspNode() {
  auto slots = child_slots(*this);
  if (slots.pos == nullptr) return;
  dismantle(std::move(*slots.pos));
  dismantle(std::move(*slots.neg));
}

BspNode::BspNode(const BspNode& other) : BspNode(copy_without_children(other)) {
  // Each pending pair is a source node and its copy, still without children.
  std::vector<std::pair<const BspNode*, BspNode*>> pending{{&other, this}};
  while (!pending.empty()) {
    const auto [source, copy] = pending.back();
    pending.pop_back();
    const auto from = child_slots(*source);
    if (from.pos == nullptr) continue;
    const auto to = child_slots(*copy);
    for (auto [source_child, copy_child] :
         {std::pair{from.pos, to.pos}, std::pair{from.neg, to.neg}}) {
      if (!*source_child) continue;
      *copy_child = std::make_unique<BspNode>(copy_without_children(**source_child));
      pending.emplace_back(source_child->get(), copy_child->get());
    }
  }
}

BspNode& BspNode::operator=(const BspNode& other) {
  if (this != &other) *this = BspNode(other);
  return *this;
}

bool operator==(const BspNode& a, const BspNode& b) {
  std::vector<std::pair<const BspNode*, const BspNode*>> pending{{&a, &b}};
  while (!pending.empty()) {
    const auto [left, right] = pending.back();
    pending.pop_back();
    if (!same_node_alone(*left, *right)) return false;
    const auto left_slots = child_slots(*left);
    if (left_slots.pos == nullptr) continue;
    const auto right_slots = child_slots(*right);
    if (*left_slots.pos) pending.emplace_back(left_slots.pos->get(), right_slots.pos->get());
    if (*left_slots.neg) pending.emplace_back(left_slots.neg->get(), right_slots.neg->get());
  }
  return true;
}

}  // namespace quarnell::dat

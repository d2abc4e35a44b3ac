/*
 * Checks reading and writing of partition-tree nodes (leaves, internal nodes and portals) in the
 * drawing, physics and cell tree kinds, each of which stores a different set of fields. Byte
 * fixtures are decoded and written back byte for byte, and truncated at each field to check the
 * error context. Trees built in memory check that the writer refuses shapes its bytes could not
 * describe. Tag names decide which children an internal node announces, and reader and writer both
 * stop at a depth limit. The last tests run copy, comparison and destruction of 100 000-level
 * trees on a 512 KiB thread stack, so those operations must not recurse per level.
 */
#include "quarnell/dat/physics.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <optional>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using test::written;

// Short names for the tree kind passed to every read and write.
constexpr auto kDrawing = BspTreeType::Drawing;
constexpr auto kPhysics = BspTreeType::Physics;
constexpr auto kCell = BspTreeType::Cell;

// A physics leaf takes 36 bytes: tag, index, flag, a 16-byte sphere, a u32 count, then u16 polygon
// ids.
const std::vector<std::uint8_t> kPhysicsLeaf = hex(R"(
  46 41 45 4C   # LEAF
  7B 00 00 00   # leaf_index 123
  01 00 00 00   # leaf_flag 1
  00 00 00 00  00 00 00 00  00 00 00 00  00 00 A0 40   # sphere (0, 0, 0) radius 5
  02 00 00 00   # 2 polygon ids
  0A 00  14 00  # 10, 20
)");

// Sixty-eight bytes: 20 for tag and plane, 32 for the physics leaf child, and 16 for the node's
// sphere. No id list follows the sphere in a physics internal node.
const std::vector<std::uint8_t> kPhysicsInternal = hex(R"(
  6E 6E 50 42   # BPnn: pos only
  00 00 00 00  00 00 80 3F  00 00 00 00  00 00 20 C1   # plane normal (0, 1, 0), d -10
  46 41 45 4C  01 00 00 00  00 00 00 00                # pos: leaf 1, leaf_flag 0
  00 00 00 00  00 00 00 00  00 00 00 00  00 00 80 3F   #   sphere radius 1
  00 00 00 00                                          #   no polygon ids
  00 00 00 00  00 00 20 41  00 00 00 00  00 00 A0 41   # sphere (0, 10, 0) radius 20
)");

// A portal whose pos is an internal node over a leaf and whose neg is a leaf.
const std::vector<std::uint8_t> kDrawingTree = hex(R"(
  54 52 4F 50                                          # 0: PORT
  00 00 80 3F  00 00 00 00  00 00 00 00  00 00 00 3F   # 4: plane normal (1, 0, 0), d 0.5
  6E 49 50 42                                          # 20: pos: BPIn, pos only
  00 00 00 00  00 00 00 00  00 00 80 3F  00 00 00 00   # 24:   plane normal (0, 0, 1)
  46 41 45 4C  02 00 00 00                             # 40:   pos: leaf 2
  00 00 00 00  00 00 00 00  00 00 00 00  00 00 80 40   # 48:   sphere radius 4
  01 00 00 00  07 00                                   # 64:   polygon ids [7]
  46 41 45 4C  03 00 00 00                             # 70: neg: leaf 3
  00 00 80 3F  00 00 00 00  00 00 00 00  00 00 00 41   # 78: sphere (1, 0, 0) radius 8
  02 00 00 00  01 00 00 00                             # 94: 2 polygon ids, 1 portal poly
  04 00  05 00                                         # 102: polygon ids 4, 5
  01 00  04 00                                         # 106: portal poly: index 1, poly 4
)");

// A leaf with flag 0, no sphere and no ids. Drawing and cell reads produce exactly this, and a
// physics write turns the absent sphere into zeros.
BspNode leaf(std::uint32_t index) { return BspLeaf{index, 0, std::nullopt, {}}; }

// Children are owned through unique_ptr, so a node must be moved onto the heap to become a child.
std::unique_ptr<BspNode> boxed(BspNode node) { return std::make_unique<BspNode>(std::move(node)); }

TEST(BspNode, PhysicsLeafDecodesAndWritesBack) {
  Reader r(kPhysicsLeaf);
  const BspNode node = BspNode::read(r, kPhysics).value();
  // Thirty-six bytes means the whole fixture was consumed.
  EXPECT_EQ(r.pos(), 36u);
  ASSERT_TRUE(node.leaf());
  EXPECT_EQ(*node.leaf(), (BspLeaf{123, 1, Sphere{{0, 0, 0}, 5.0f}, {10, 20}}));
  EXPECT_EQ(written(node, kPhysics), kPhysicsLeaf);
}

TEST(BspNode, PhysicsInternalNodeDecodesAndWritesBack) {
  Reader r(kPhysicsInternal);
  const BspNode node = BspNode::read(r, kPhysics).value();
  EXPECT_EQ(r.pos(), 68u);
  const InternalNode* internal = node.internal();
  ASSERT_TRUE(internal);
  EXPECT_EQ(internal->node_type, 0x6E6E5042u);
  // node_type holds the name's first character in its lowest byte, while the stored bytes run in
  // reverse name order, as 6E 6E 50 42 for BPnn shows.
  EXPECT_EQ(internal->node_type, bsp_node_type("BPnn"));
  EXPECT_EQ(internal->splitting_plane, (Plane{{0, 1, 0}, -10.0f}));
  ASSERT_TRUE(internal->pos);
  EXPECT_EQ(*internal->pos, BspNode(BspLeaf{1, 0, Sphere{{0, 0, 0}, 1.0f}, {}}));
  // BPnn announces only a pos child, so no neg child is read.
  EXPECT_FALSE(internal->neg);
  EXPECT_EQ(internal->sphere, (Sphere{{0, 10, 0}, 20.0f}));
  EXPECT_TRUE(internal->polygon_ids.empty());
  EXPECT_EQ(written(node, kPhysics), kPhysicsInternal);
}

TEST(BspNode, DrawingTreeWithPortalDecodesAndWritesBack) {
  Reader r(kDrawingTree);
  const BspNode node = BspNode::read(r, kDrawing).value();
  // Drawing leaves keep only tag and index (8 bytes). Internal nodes and portals add a u32 count
  // and u16 ids after their sphere. A portal also has a second count of portal polys, each a u16
  // index and a u16 polygon id. All 110 bytes are consumed.
  EXPECT_EQ(r.pos(), kDrawingTree.size());

  InternalNode pos{bsp_node_type("BPIn"),   Plane{{0, 0, 1}, 0},
                   boxed(leaf(2)),          nullptr,
                   Sphere{{0, 0, 0}, 4.0f}, {7}};
  const BspNode expected = BspPortal{Plane{{1, 0, 0}, 0.5f},
                                     boxed(std::move(pos)),
                                     boxed(leaf(3)),
                                     Sphere{{1, 0, 0}, 8.0f},
                                     {4, 5},
                                     {{1, 4}}};
  EXPECT_EQ(node, expected);
  EXPECT_EQ(written(node, kDrawing), kDrawingTree);
}

TEST(BspNode, KindDecidesWhatLeavesStore) {
  // Drawing and cell leaves stop after the index; the rest is left for the next field.
  for (const auto kind : {kDrawing, kCell}) {
    Reader r(kPhysicsLeaf);
    const BspNode node = BspNode::read(r, kind).value();
    // Eight bytes are tag and index; the fixture's flag, sphere and ids stay unread.
    EXPECT_EQ(r.pos(), 8u);
    EXPECT_EQ(*node.leaf(), (BspLeaf{123, 0, std::nullopt, {}}));
    EXPECT_EQ(written(node, kind),
              std::vector<std::uint8_t>(kPhysicsLeaf.begin(), kPhysicsLeaf.begin() + 8));
  }
  // Written as a physics leaf, an absent sphere becomes 16 zero bytes, read back as a zero sphere.
  const auto bytes = written(leaf(9), kPhysics);
  // Thirty-two bytes: tag, index 9, flag 0, 16 zero bytes for the missing sphere, and count 0.
  EXPECT_EQ(bytes, Bytes().hex("46 41 45 4C").u32(9).u32(0).zeros(16).u32(0).take());
  Reader r(bytes);
  // The sphere comes back present but zero, not nullopt, so this round trip does not restore the
  // original leaf.
  EXPECT_EQ(BspNode::read(r, kPhysics).value().leaf()->sphere, Sphere{});
}

TEST(BspNode, CellTreesStoreOnlyTagsPlanesAndChildren) {
  // The plane has a zero normal (12 bytes) and d = 2.0.
  const auto plane = Bytes().zeros(12).f32(2.0f).take();
  const auto internal = Bytes().hex("6E 6E 50 42").raw(plane).hex("46 41 45 4C 01 00 00 00").take();
  const auto portal = Bytes()
                          .hex("54 52 4F 50")
                          .raw(plane)
                          .hex("46 41 45 4C 01 00 00 00  46 41 45 4C 02 00 00 00")
                          .take();
  for (const auto& bytes : {internal, portal}) {
    // The trailing EE EE must stay unread, so the node has to end exactly after its children.
    const auto with_next = Bytes().raw(bytes).hex("EE EE").take();
    Reader r(with_next);
    const BspNode node = BspNode::read(r, kCell).value();
    // The internal node takes 4 + 16 + 8 = 28 bytes and the portal 4 + 16 + 16 = 36; cell nodes
    // store no sphere or ids.
    EXPECT_EQ(r.pos(), bytes.size());
    EXPECT_EQ(written(node, kCell), bytes);
  }
}

TEST(BspNode, TagsAnnounceChildren) {
  struct Case {
    const char* name;
    BspChildren children;
  };
  const Case cases[] = {
      {"BPIN", {true, true}},   {"BPnN", {true, true}},   {"BPIn", {true, false}},
      {"BPnn", {true, false}},  {"BpIN", {false, true}},  {"BpnN", {false, true}},
      {"BpIn", {false, false}}, {"Bpnn", {false, false}}, {"BPXN", {false, false}},
      {"bPIN", {false, false}}, {"BPIX", {false, false}}, {"FAEL", {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(InternalNode::announced_children(bsp_node_type(c.name)), c.children);
  }
  // LEAF stored in name order is no leaf tag: it is an internal node without children, like Bpnn.
  for (const char* stored : {"4C 45 41 46", "6E 6E 70 42"}) {
    SCOPED_TRACE(stored);
    // Tag plus 16 plane bytes gives 20, and no child is read.
    const auto bytes = Bytes().hex(stored).zeros(16).take();
    Reader r(bytes);
    const BspNode node = BspNode::read(r, kCell).value();
    ASSERT_TRUE(node.internal());
    EXPECT_FALSE(node.internal()->pos || node.internal()->neg);
    EXPECT_EQ(r.pos(), 20u);
  }
}

TEST(BspNode, TruncationAtEachField) {
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    BspTreeType kind;
    std::size_t cut;
    std::vector<std::string> context;
    std::optional<std::uint64_t> position;  // where a failing portal poly leaves the cursor
  };
  const std::vector<std::string> none;
  const std::vector<std::string> sphere_center = {"x in Vector3", "center in Sphere"};
  // cut is how many bytes remain and context the path, innermost first. For example, cut 27 stops
  // inside the leaf sphere's radius at 24..28. Cut 107 stops inside the first portal poly's index
  // at 106..108, whose failure leaves the cursor at 106, where that PortalPoly starts.
  const Case cases[] = {
      {"leaf tag", kPhysicsLeaf, kPhysics, 3, none, {}},
      {"leaf index", kPhysicsLeaf, kPhysics, 4, none, {}},
      {"leaf flag", kPhysicsLeaf, kPhysics, 8, none, {}},
      {"leaf sphere", kPhysicsLeaf, kPhysics, 12, sphere_center, {}},
      {"leaf sphere radius", kPhysicsLeaf, kPhysics, 27, {"radius in Sphere"}, {}},
      {"leaf id count", kPhysicsLeaf, kPhysics, 28, none, {}},
      {"leaf ids", kPhysicsLeaf, kPhysics, 35, none, {}},
      {"plane normal", kPhysicsInternal, kPhysics, 4, {"x in Vector3", "normal in Plane"}, {}},
      {"plane d", kPhysicsInternal, kPhysics, 16, {"d in Plane"}, {}},
      {"child tag", kPhysicsInternal, kPhysics, 20, none, {}},
      {"child sphere", kPhysicsInternal, kPhysics, 32, sphere_center, {}},
      {"node sphere", kPhysicsInternal, kPhysics, 52, sphere_center, {}},
      {"node sphere radius", kPhysicsInternal, kPhysics, 67, {"radius in Sphere"}, {}},
      {"portal plane", kDrawingTree, kDrawing, 19, {"d in Plane"}, {}},
      {"portal neg child", kDrawingTree, kDrawing, 74, none, {}},
      {"node id count", kDrawingTree, kDrawing, 64, none, {}},
      {"node ids", kDrawingTree, kDrawing, 69, none, {}},
      {"portal sphere", kDrawingTree, kDrawing, 78, sphere_center, {}},
      {"portal id count", kDrawingTree, kDrawing, 94, none, {}},
      {"portal poly count", kDrawingTree, kDrawing, 98, none, {}},
      {"portal ids", kDrawingTree, kDrawing, 104, none, {}},
      {"portal poly index", kDrawingTree, kDrawing, 107, {"portal_index in PortalPoly"}, 106},
      {"portal poly id", kDrawingTree, kDrawing, 108, {"poly_id in PortalPoly"}, 106},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = [&](Reader& r) { return BspNode::read(r, c.kind); };
    test::expect_cut_short(c.bytes, c.cut, read, c.context, c.position);
  }
}

// A cell tree of `levels` levels: internal nodes with a pos child only, the last one a leaf.
std::vector<std::uint8_t> chain(std::size_t levels) {
  Bytes bytes;
  // levels - 1 BPnn nodes of 20 bytes each (tag and zero plane) come first, then a cell leaf with
  // index 7. chain(n) therefore has n levels and 20 * (n - 1) + 8 bytes.
  for (std::size_t i = 1; i < levels; ++i) bytes.hex("6E 6E 50 42").zeros(16);
  return bytes.hex("46 41 45 4C").u32(7).take();
}

TEST(BspNode, DepthIsLimited) {
  const auto deepest = chain(kMaxBspDepth);
  Reader r(deepest);
  const BspNode node = BspNode::read(r, kCell).value();
  // Exactly kMaxBspDepth levels are accepted and round-trip.
  EXPECT_EQ(written(node, kCell), deepest);

  const auto too_deep = chain(kMaxBspDepth + 1);
  Reader over(too_deep);
  auto refused = BspNode::read(over, kCell);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), RecordError::Kind::Rejected);
  // 1024 internal nodes of 20 bytes each end at 20480 = 0x5000, where the node beyond the limit
  // starts.
  EXPECT_EQ(refused.error().to_string(), "partition tree nests deeper than 1024 levels at 0x5000");

  // The writer refuses the same depth built in memory.
  const BspNode deeper = InternalNode{bsp_node_type("BPnn"), {}, boxed(node), nullptr, {}, {}};
  Writer w;
  auto not_written = deeper.write(w, kCell);
  ASSERT_FALSE(not_written);
  EXPECT_EQ(not_written.error().to_string(),
            "partition tree nests deeper than 1024 levels at 0x5000");
}

TEST(BspNode, WriterRefusesTreesItsBytesWouldNotDescribe) {
  const BspNode missing_neg =
      InternalNode{bsp_node_type("BPIN"), {}, boxed(leaf(1)), nullptr, {}, {}};
  const BspNode unannounced =
      InternalNode{bsp_node_type("BpIn"), {}, boxed(leaf(1)), nullptr, {}, {}};
  const BspNode portal = BspPortal{{}, boxed(leaf(1)), nullptr, {}, {}, {}};
  const BspNode nested = InternalNode{bsp_node_type("BPnn"), {}, boxed(portal), nullptr, {}, {}};
  struct Case {
    const char* name;
    const BspNode& node;
    std::string message;
  };
  // The type prints as its u32 in hex, first character in the low byte: BPIN gives 4E495042 and
  // BpIn gives 6E497042. In the nested case, 0x14 = 20 is where the portal starts, after the outer
  // node's tag and plane.
  const Case cases[] = {
      {"tag announces two children", missing_neg,
       "partition node type 4E495042 announces other children than it holds (pos true, neg false) "
       "at 0x0"},
      {"tag announces none", unannounced,
       "partition node type 6E497042 announces other children than it holds (pos true, neg false) "
       "at 0x0"},
      {"portal without neg", portal, "partition portal node lacks a child at 0x0"},
      {"inside a tree", nested, "partition portal node lacks a child at 0x14"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Writer w;
    auto result = c.node.write(w, kCell);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
    EXPECT_EQ(result.error().to_string(), c.message);
  }
}

// Runs `body` on a thread with a small stack, where any recursion over a deep tree would overflow.
void on_small_stack(const std::function<void()>& body) {
  // The ASSERTs return only from this helper. The thread is joined before body goes out of scope,
  // which keeps the pointer handed to the thread valid.
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 512 * 1024), 0);
  pthread_t thread;
  // pthread_create takes a plain function pointer and a void* argument, hence the captureless
  // lambda and the const_cast.
  const auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(BspNode, CopiesComparesAndDestroysDeepTreesWithoutRecursion) {
  // Far deeper than a small stack could take recursively; every shape of parent and child occurs.
  constexpr std::size_t kLevels = 100'000;
  // optional lets the tree be moved into a child and then reassigned on each round.
  std::optional<BspNode> tree = leaf(0);
  for (std::size_t i = 1; i < kLevels; ++i) {
    auto child = boxed(std::move(*tree));
    // Case 0 puts the subtree under pos with a leaf neg; case 1 puts it under neg with a leaf pos;
    // case 2 puts it under neg with no pos (BpIN); case 3 makes it a portal's pos. i starts at 1,
    // so every shape recurs many times.
    switch (i % 4) {
      case 0:
        tree = InternalNode{bsp_node_type("BPIN"), {}, std::move(child), boxed(leaf(1)), {}, {}};
        break;
      case 1:
        tree = InternalNode{bsp_node_type("BPIN"), {}, boxed(leaf(2)), std::move(child), {}, {}};
        break;
      case 2:
        tree = InternalNode{bsp_node_type("BpIN"), {}, nullptr, std::move(child), {}, {}};
        break;
      default:
        tree = BspPortal{{}, std::move(child), boxed(leaf(3)), {}, {}, {}};
        break;
    }
  }
  on_small_stack([&] {
    std::optional<BspNode> copy = *tree;
    EXPECT_EQ(*copy, *tree);

    // Change the bottom leaf of the copy: the trees now differ.
    BspNode* bottom = &*copy;
    // The loop follows where each level placed its subtree: a portal's pos, or an internal node's
    // pos unless pos is a leaf while neg exists. A case-1 node therefore goes to neg. Being a
    // loop, the walk needs no stack per level.
    while (!bottom->leaf()) {
      if (auto* portal = bottom->portal()) {
        bottom = portal->pos.get();
      } else {
        auto* internal = bottom->internal();
        bottom = (internal->pos && !internal->pos->leaf()) || !internal->neg ? internal->pos.get()
                                                                             : internal->neg.get();
      }
    }
    bottom->leaf()->leaf_index = 99;
    EXPECT_NE(*copy, *tree);

    Writer w;
    // At 100 000 levels the depth limit makes the write fail, and it must do so without exhausting
    // the small stack.
    EXPECT_FALSE(tree->write(w, kCell));  // too deep to write
    // Resetting here makes both destructions run on the small stack; the check after the join
    // confirms the tree was already gone.
    copy.reset();
    tree.reset();
  });
  EXPECT_FALSE(tree);
}

TEST(BspNode, EqualityLooksAtEveryPart) {
  // The base portal has leaf children 1 and 2, ids {3} and one portal poly {4, 5}.
  const BspNode base = BspPortal{{}, boxed(leaf(1)), boxed(leaf(2)), {}, {3}, {{4, 5}}};
  BspNode other_leaf = base;
  other_leaf.portal()->neg = boxed(leaf(9));
  BspNode other_poly = base;
  other_poly.portal()->portal_polys[0].poly_id = 6;
  // Same children and ids as base: only the node kind differs.
  BspNode other_kind =
      InternalNode{bsp_node_type("BPIN"), {}, boxed(leaf(1)), boxed(leaf(2)), {}, {3}};
  BspNode fewer_children =
      InternalNode{bsp_node_type("BPIN"), {}, boxed(leaf(1)), nullptr, {}, {3}};
  BspNode fewer_copy = fewer_children;

  EXPECT_EQ(BspNode(base), base);
  EXPECT_NE(other_leaf, base);
  EXPECT_NE(other_poly, base);
  EXPECT_NE(other_kind, base);
  // These two differ only in the missing neg child.
  EXPECT_NE(fewer_children, other_kind);
  EXPECT_EQ(fewer_copy, fewer_children);
}

}  // namespace
}  // namespace quarnell::dat

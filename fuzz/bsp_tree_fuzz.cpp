// Partition trees of every kind and the shared geometry parts on arbitrary bytes: every reader must
// fail cleanly or succeed, and what it decodes must write back to exactly the bytes it consumed
// (a vertex array, whose map forgets the stored order, must write the same bytes twice running).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "quarnell/dat/graphics.hpp"
#include "quarnell/dat/physics.hpp"
#include "support/fuzz_checks.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

using fuzz::require;
using fuzz::same_bytes;
using fuzz::written;

void check_tree(std::span<const std::uint8_t> bytes, BspTreeType kind) {
  Reader r(bytes);
  auto tree = BspNode::read(r, kind);
  if (!tree) return;
  const auto consumed = bytes.first(r.pos());
  require(same_bytes(written([&](Writer& w) { return tree->write(w, kind); }), consumed));
  const BspNode copy = *tree;
  require(same_bytes(written([&](Writer& w) { return copy.write(w, kind); }), consumed));
}

// A portal body read on its own writes back as the portal tag followed by the bytes consumed.
void check_portal(std::span<const std::uint8_t> bytes, BspTreeType kind) {
  Reader r(bytes);
  auto portal = BspPortal::read(r, kind);
  if (!portal) return;
  const BspNode node(std::move(*portal));
  const auto out = written([&](Writer& w) { return node.write(w, kind); });
  require(out.size() == r.pos() + 4 && same_bytes(std::span(out).subspan(4), bytes.first(r.pos())));
}

void check_vertex_array(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  auto array = CVertexArray::read(r);
  if (!array) return;
  const auto once = written([&](Writer& w) { return array->write(w); });
  Reader again(once);
  auto reread = CVertexArray::read(again);
  require(reread.has_value() && again.pos() == once.size());
  require(same_bytes(written([&](Writer& w) { return reread->write(w); }), once));
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  for (const auto kind : {BspTreeType::Drawing, BspTreeType::Physics, BspTreeType::Cell}) {
    check_tree(bytes, kind);
    check_portal(bytes, kind);
  }
  fuzz::require_writes_back<Frame>(bytes);
  fuzz::require_writes_back<Polygon>(bytes);
  fuzz::require_writes_back<SWVertex>(bytes);
  check_vertex_array(bytes);
  return 0;
}

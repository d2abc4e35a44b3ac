/*
 * Checks that EnvCell decodes a hand-laid 106-byte record holding every list and both optional
 * parts, and packs it back byte for byte. Smaller cells built by bare_cell pin the packed sizes:
 * the flag word decides whether the static objects and restriction object are written, and the
 * width of each count bounds how long its list may be. Other cases cover what pack refuses,
 * packing into a Writer at an offset or past its end, prune, and the context path and cursor left
 * by each kind of truncated input.
 */
#include "quarnell/dat/file_type/env_cell.hpp"

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;

// Every list and both optional parts.
const std::vector<std::uint8_t> kFullCell = hex(R"(
  05 01 02 A9   # 0: id 0xA9020105
  0B 00 00 00   # 4: flags SEEN_OUTSIDE | HAS_STATIC_OBJS | HAS_RESTRICTION_OBJ
  05 01 02 A9   # 8: cell_id
  02 01 03 00   # 12: 2 surfaces, 1 portal, 3 visible cells
  10 00 11 00   # 16: surfaces 0x10, 0x11
  01 0D 02 00   # 20: environment_id 0x0D01, cell_structure 2
  00 00 80 3F  00 00 00 40  00 00 40 40               # 24: position origin (1, 2, 3)
  00 00 80 3F  00 00 00 00  00 00 00 00  00 00 00 00  # 36: orientation (1, 0, 0, 0)
  03 00 04 00 06 01 01 00                             # 52: portal flags 3, polygon 4, to 0x106 portal 1
  06 01 07 01 08 01                                   # 60: visible cells 0x106, 0x107, 0x108
  01 00 00 00                                         # 66: one static object
  34 12 00 02                                         # 70: stab_id 0x02001234
  00 00 00 00  00 00 00 00  00 00 00 00               # 74: origin 0
  00 00 80 3F  00 00 00 00  00 00 00 00  00 00 00 00  # 86: orientation (1, 0, 0, 0)
  0D F0 FE CA                                         # 102: restriction_obj 0xCAFEF00D
)");

// A cell with no lists and all-zero position, the shape of the small worked cells.
EnvCell bare_cell(std::uint32_t id, std::uint32_t flags) {
  // Every list stays empty and the position keeps its default, so with no optional bit the cell
  // packs to 48 bytes. That is 16 bytes of id, flags, cell_id and the three counts, 4 of
  // environment_id and cell_structure, and a 28-byte frame.
  EnvCell cell;
  cell.id = id;
  cell.cell_id = id;
  cell.flags = flags;
  cell.environment_id = 0x0D01;
  return cell;
}

TEST(EnvCell, DecodesEveryPartAndWritesItBack) {
  Reader r(kFullCell);
  const EnvCell cell = EnvCell::unpack(r).value();
  // The cursor must stand at 106, the end of the restriction word, so no byte is skipped or left
  // unread.
  EXPECT_EQ(r.pos(), kFullCell.size());
  EXPECT_EQ(cell.id, 0xA9020105u);
  EXPECT_EQ(cell.flags, 0x0Bu);
  EXPECT_EQ(cell.cell_id, 0xA9020105u);
  EXPECT_EQ(cell.surfaces, (std::vector<std::uint16_t>{0x10, 0x11}));
  EXPECT_EQ(cell.environment_id, 0x0D01);
  EXPECT_EQ(cell.cell_structure, 2);
  EXPECT_EQ(cell.position.origin, (Vector3{1, 2, 3}));
  // CellPortal compares in wire order: flags 3, polygon 4, other cell 0x106, other portal 1.
  EXPECT_EQ(cell.portals, (std::vector<CellPortal>{{3, 4, 0x106, 1}}));
  EXPECT_EQ(cell.visible_cells, (std::vector<std::uint16_t>{0x106, 0x107, 0x108}));
  ASSERT_EQ(cell.static_objects.size(), 1u);
  EXPECT_EQ(cell.static_objects[0].stab_id, 0x02001234u);
  EXPECT_EQ(cell.static_objects[0].position.orientation, (Quaternion{1, 0, 0, 0}));
  EXPECT_EQ(cell.restriction_obj, 0xCAFEF00Du);
  // pack() returns the bytes alone and unpack also accepts a byte span, so the round trip runs
  // through both entry points.
  EXPECT_EQ(cell.pack().value(), kFullCell);
  EXPECT_EQ(EnvCell::unpack(kFullCell).value(), cell);
}

TEST(EnvCell, SmallCellsPackAndDecodeBack) {
  EnvCell with_stab = bare_cell(0x0D020001, EnvCell::HAS_STATIC_OBJS);
  with_stab.static_objects.push_back(Stab{0x02001234, {}});
  EnvCell with_restriction = bare_cell(0x0D020002, EnvCell::HAS_RESTRICTION_OBJ);
  with_restriction.restriction_obj = 0xCAFEF00D;
  const EnvCell seen_outside = bare_cell(0x0D020003, EnvCell::SEEN_OUTSIDE);

  struct Case {
    const EnvCell& cell;
    std::size_t size;
  };
  // Expected sizes come from the 48-byte base. One stab adds a 4-byte count plus a 32-byte Stab
  // (4-byte id and 28-byte frame), giving 84. The restriction word adds 4, giving 52. SEEN_OUTSIDE
  // adds nothing.
  for (const auto& c : {Case{with_stab, 84}, Case{with_restriction, 52}, Case{seen_outside, 48}}) {
    SCOPED_TRACE(c.size);
    const auto bytes = c.cell.pack().value();
    EXPECT_EQ(bytes.size(), c.size);
    Reader r(bytes);
    EXPECT_EQ(EnvCell::unpack(r).value(), c.cell);
    EXPECT_EQ(r.pos(), c.size);
  }
  const auto restriction_bytes = with_restriction.pack().value();
  // The restriction word is the record's last four bytes, little-endian.
  EXPECT_EQ(std::vector(restriction_bytes.end() - 4, restriction_bytes.end()), hex("0D F0 FE CA"));
}

TEST(EnvCell, FlagsDecideWhichOptionalPartsAreWritten) {
  // Held without their bit, static objects and the restriction object are not written.
  EnvCell cell = bare_cell(0x0D020004, 0);
  cell.static_objects.push_back(Stab{1, {}});
  cell.restriction_obj = 7;
  // Neither optional bit is set, so the held stab and restriction value are dropped from the
  // output.
  EXPECT_EQ(cell.pack().value().size(), 48u);
  // Bits 0x1 and 0x4, alone or together, leave the layout alone and are written back.
  for (const std::uint32_t flags : {0x1u, 0x4u, 0x5u, 0xFFFFFFF5u}) {
    SCOPED_TRACE(flags);
    cell.flags = flags;
    const auto bytes = cell.pack().value();
    // 0xFFFFFFF5 sets every bit except 0x2 and 0x8, the two that add parts. The layout therefore
    // stays 48 bytes while the whole word survives the round trip.
    EXPECT_EQ(bytes.size(), 48u);
    EXPECT_EQ(EnvCell::unpack(bytes).value().flags, flags);
  }
}

TEST(EnvCell, RestrictionBitWithoutObjectIsRefused) {
  // Those bytes would end short of the word the bit announces: refused, not written unreadable.
  const EnvCell cell = bare_cell(0x0D020005, EnvCell::HAS_RESTRICTION_OBJ);
  Writer w;
  const auto result = cell.pack(w);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
  // 0x30 is 48, the end of a bare cell's bytes, where the announced restriction word would have to
  // start.
  EXPECT_EQ(result.error().to_string(),
            "EnvCell has HAS_RESTRICTION_OBJ set but no restriction_obj at 0x30");
}

TEST(EnvCell, ListsTooLongForTheirCountsAreRefused) {
  struct Case {
    const char* name;
    std::size_t surfaces;
    std::size_t portals;
    std::size_t visible_cells;
    std::optional<std::uint64_t> failure_offset;  // from the start position
  };
  // Failure offsets are the counts that cannot hold their list. The surface count at 12 and the
  // portal count at 13 are one byte each, with a maximum of 255. The visible cell count at 14 is
  // two bytes, with a maximum of 65535.
  const Case cases[] = {
      {"256 surfaces", 256, 0, 0, 12},
      {"256 portals", 0, 256, 0, 13},
      {"65536 visible cells", 0, 0, 65536, 14},
      {"largest counts", 255, 255, 65535, std::nullopt},
  };
  constexpr std::uint64_t kStart = 5;  // packs after 5 bytes already in the buffer
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvCell cell = bare_cell(0x0D020006, 0);
    cell.surfaces.assign(c.surfaces, 1);
    cell.portals.assign(c.portals, CellPortal{});
    cell.visible_cells.assign(c.visible_cells, 2);
    // Five 0xAA bytes come before the cell, so error positions and sizes are absolute offsets in
    // the Writer's buffer rather than offsets within the cell.
    Writer w(std::vector<std::uint8_t>(kStart, 0xAA));
    w.seek(kStart);
    const auto result = cell.pack(w);
    if (!c.failure_offset) {
      ASSERT_TRUE(result.has_value()) << result.error().to_string();
      const std::vector<std::uint8_t> bytes(w.data().begin() + kStart, w.data().end());
      EXPECT_EQ(EnvCell::unpack(bytes).value(), cell);
      continue;
    }
    ASSERT_FALSE(result.has_value());
    // For 256 surfaces, at = 5 + 12 = 17, reported as 0x11.
    const std::uint64_t at = kStart + *c.failure_offset;
    EXPECT_EQ(result.error().kind(), RecordError::Kind::Rejected);
    EXPECT_EQ(result.error().position(), at);
    EXPECT_EQ(result.error().to_string(),
              fmt::format("out of range integral type conversion attempted at 0x{:x}", at));
    // What was written before the refusal stays, and the cursor stands after it.
    EXPECT_EQ(w.size(), at);
    EXPECT_EQ(w.pos(), at);
  }
}

TEST(EnvCell, PackOverwritesAtThePositionAndFillsAGap) {
  const EnvCell cell = bare_cell(0x0D020007, 0);
  Writer w(std::vector<std::uint8_t>(60, 0xAA));
  w.seek(4);
  ASSERT_TRUE(cell.pack(w).has_value());
  // 52 = 4 + 48: the cursor stops after the cell while the buffer keeps its length of 60, and byte
  // 52 still holds the prefill.
  EXPECT_EQ(w.pos(), 52u);
  EXPECT_EQ(w.size(), 60u);
  EXPECT_EQ(std::vector(w.data().begin() + 4, w.data().begin() + 52), cell.pack().value());
  EXPECT_EQ(w.data()[52], 0xAA);

  Writer gap;
  // Seeking three bytes into an empty Writer and then packing fills the skipped bytes with zeros.
  gap.seek(3);
  ASSERT_TRUE(cell.pack(gap).has_value());
  EXPECT_EQ(std::vector(gap.data().begin(), gap.data().begin() + 3), hex("00 00 00"));
}

TEST(EnvCell, PruneKeepsOnlyWhatCollisionNeeds) {
  EnvCell cell = bare_cell(0x0D020008, 0);
  cell.surfaces = {1, 2, 3};
  cell.cell_structure = 1;
  // prune empties surfaces, and the unpacked copy shows that every identifying field and
  // cell_structure survive.
  cell.prune();
  const EnvCell back = EnvCell::unpack(cell.pack().value()).value();
  EXPECT_TRUE(back.surfaces.empty());
  EXPECT_EQ(back.id, 0x0D020008u);
  EXPECT_EQ(back.cell_id, 0x0D020008u);
  EXPECT_EQ(back.environment_id, 0x0D01);
  EXPECT_EQ(back.cell_structure, 1);

  EnvCell full = EnvCell::unpack(kFullCell).value();
  EnvCell expected = full;
  expected.surfaces.clear();
  full.prune();
  // On the full record, prune clears surfaces and nothing else: portals, visible cells, static
  // objects and the restriction object all stay.
  EXPECT_EQ(full, expected);
}

TEST(EnvCell, RecordCutShortFailsWithThePartsContext) {
  const auto read = [](Reader& r) { return EnvCell::unpack(r); };
  test::expect_every_cut_fails(kFullCell, read);
  struct Case {
    std::size_t cut;
    std::vector<std::string> context;
    std::uint64_t position;  // where the failure leaves the cursor
  };
  // A plain integer fails with no context and the cursor at its own start. A failure inside a
  // frame, portal or stab instead rewinds to that part's start and adds one context entry per
  // nesting level, innermost first. For example, cut 38 lands in the orientation's w at 36 and
  // rewinds to the frame at 24.
  const Case cases[] = {
      {2, {}, 0},                                             // id
      {13, {}, 13},                                           // portal count
      {18, {}, 18},                                           // second surface
      {38, {"w in Quaternion", "orientation in Frame"}, 24},  // position frame
      {57, {"other_cell_id in CellPortal"}, 52},              // portal
      {64, {}, 64},                                           // third visible cell
      {68, {}, 66},                                           // static object count
      {72, {"stab_id in Stab"}, 70},                          // stab id
      {80, {"y in Vector3", "origin in Frame", "position in Stab"}, 70},
      {104, {}, 102},  // restriction object
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cut);
    test::expect_cut_short(kFullCell, c.cut, read, c.context, c.position);
  }
}

TEST(EnvCell, HugeStaticObjectCountFailsAtTheFirstMissingObject) {
  // The count says 0xFFFFFFFF; the second object runs into the end.
  const auto bytes = Bytes().raw(kFullCell).put_u32_at(66, 0xFFFFFFFF).take();
  // Cut at 104, the first stab fills bytes 70 to 102. The second stab's id then finds only two
  // bytes, so the error names stab_id and leaves the cursor at 102.
  test::expect_cut_short(
      bytes, 104, [](Reader& r) { return EnvCell::unpack(r); }, {"stab_id in Stab"}, 102);
}

}  // namespace
}  // namespace quarnell::dat

/*
 * Tests CellLandblock, a fixed-size record on a 9 by 9 vertex grid: an id, has_objects, 81 terrain
 * words and 81 height bytes. terrain_at and height_at index the grid. terrain_road, terrain_type
 * and terrain_scenery cut bit fields out of a terrain word. The grid functions lay these values
 * out as [x][y] arrays for meshing. Fixtures encode each vertex index in its values so a swapped x
 * and y shows. Short inputs must fail on the field they end in and rewind the Reader.
 */
#include "quarnell/dat/landblock.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/bytes.hpp"
#include "support/cell_archive.hpp"

namespace quarnell::dat {
namespace {

// A landblock record whose terrain word and height of vertex i are derived from i, so a mixed-up
// index shows.
std::vector<std::uint8_t> indexed_landblock(std::uint32_t id) {
  // 4 + 4 + 81 * 2 + 81 = 251 bytes, the size the first test expects as RECORD_SIZE.
  test::Bytes b;
  b.u32(id);           // id
  b.u32(0x80000002);   // has_objects: kept whole, not reduced to a flag
  for (std::uint32_t i = 0; i < 81; ++i) b.u16(static_cast<std::uint16_t>(0x1000 + i));  // terrain
  for (std::uint32_t i = 0; i < 81; ++i) b.u8(static_cast<std::uint8_t>(200 - i));       // height
  return b.take();
}

std::vector<std::uint8_t> uniform_landblock(std::uint16_t word, std::uint8_t height) {
  test::Bytes b;
  // Every vertex gets the same word and height, so in-grid and out-of-grid results are easy to
  // tell apart.
  b.u32(0xA9B4FFFF).u32(0);
  for (int i = 0; i < 81; ++i) b.u16(word);
  b.fill(81, height);
  return b.take();
}

TEST(CellLandblock, DecodesFieldsAndIndexesVerticesByXThenY) {
  const auto bytes = indexed_landblock(0xA9B4FFFF);
  ASSERT_EQ(bytes.size(), CellLandblock::RECORD_SIZE);
  const auto lb = CellLandblock::unpack(bytes);
  ASSERT_TRUE(lb) << lb.error().to_string();
  EXPECT_EQ(lb->id, 0xA9B4FFFFu);
  EXPECT_EQ(lb->has_objects, 0x80000002u);
  EXPECT_EQ(lb->terrain_at(0, 0), 0x1000);
  EXPECT_EQ(lb->terrain_at(0, 1), 0x1001);  // y is the inner index
  // The index is x * 9 + y, so (1, 0) is entry 9. Likewise height_at(2, 3) is entry 21, giving 200
  // - 21.
  EXPECT_EQ(lb->terrain_at(1, 0), 0x1009);
  EXPECT_EQ(lb->terrain_at(8, 8), 0x1000 + 80);
  EXPECT_EQ(lb->height_at(0, 0), 200);
  EXPECT_EQ(lb->height_at(2, 3), 200 - 21);
  EXPECT_EQ(lb->height_at(8, 8), 200 - 80);

  // Bytes after the record are not looked at.
  auto longer = bytes;
  longer.insert(longer.end(), {0xDE, 0xAD, 0xBE, 0xEF});
  EXPECT_EQ(CellLandblock::unpack(longer).value(), *lb);
}

TEST(CellLandblock, ShortRecordsFailOnTheFieldTheyEndIn) {
  struct Case {
    std::size_t length;
    std::string field;
    std::string_view message;
  };
  // Field spans: id 0-4, has_objects 4-8, terrain 8-170, height 170-251. The 32-bit and 16-bit
  // fields report the fill-whole-buffer message, while the height byte block reports
  // not-enough-bytes.
  const Case cases[] = {
      {0, "id", kFailedToFillWholeBuffer},
      {3, "id", kFailedToFillWholeBuffer},
      {4, "has_objects", kFailedToFillWholeBuffer},
      {7, "has_objects", kFailedToFillWholeBuffer},
      {8, "terrain", kFailedToFillWholeBuffer},
      {169, "terrain", kFailedToFillWholeBuffer},
      {170, "height", kNotEnoughBytesInReader},
      {250, "height", kNotEnoughBytesInReader},
  };
  const auto full = indexed_landblock(0x0102FFFF);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    Reader r(std::span<const std::uint8_t>(full).first(c.length));
    const auto result = CellLandblock::read(r);
    ASSERT_FALSE(result);
    const RecordError& e = result.error();
    // The Io root is wrapped in exactly one FieldContext frame naming the field and CellLandblock.
    ASSERT_EQ(e.kind(), RecordError::Kind::FieldContext);
    ASSERT_EQ(e.frames().size(), 1u);
    EXPECT_EQ(e.frames()[0].field, c.field);
    EXPECT_EQ(e.frames()[0].type, "CellLandblock");
    EXPECT_EQ(e.root().kind(), RecordError::Kind::Io);
    EXPECT_EQ(e.root().to_string(), c.message);
    const std::string text = e.to_string();
    // rfind at position 0 tests that the text starts with the root message followed by the context
    // line.
    EXPECT_EQ(text.rfind(fmt::format("{}\nWhile parsing field '{}' in CellLandblock", c.message, c.field), 0), 0u)
        << text;
    // A failed read leaves the Reader at 0 for every cut.
    EXPECT_EQ(r.pos(), 0u);
  }
}

TEST(CellLandblock, TerrainOutsideTheGridIsZero) {
  const auto lb = CellLandblock::unpack(uniform_landblock(0xA87E, 7)).value();
  EXPECT_EQ(lb.terrain_at(0, 0), 0xA87E);
  EXPECT_EQ(lb.terrain_at(8, 8), 0xA87E);
  // Any x or y of 9 or more returns 0, including 0xFFFFFFFF.
  EXPECT_EQ(lb.terrain_at(9, 0), 0);
  EXPECT_EQ(lb.terrain_at(0, 9), 0);
  EXPECT_EQ(lb.terrain_at(0xFFFFFFFF, 0), 0);
  EXPECT_EQ(lb.height_at(8, 8), 7);
  EXPECT_EQ(lb.height_at(9, 8), 0);
}

TEST(CellLandblock, TerrainWordFieldsAreCutToTheirWidths) {
  struct Case {
    std::uint16_t word;
    std::uint8_t road, type, scenery;
  };
  // From the cases: road is bits 0-1 (0xFFFF gives 3), type is bits 2-6 (0x0044 >> 2 = 17) and
  // scenery is bits 11-15 (0x0801 gives 1). For 0xA87E: 0x7E & 3 = 2, 0x7E >> 2 = 31 and 0xA87E >>
  // 11 = 21.
  const Case cases[] = {
      {0xA87E, 2, 31, 21},
      {0x0000, 0, 0, 0},
      {0xFFFF, 3, 31, 31},
      {0x0780, 0, 0, 0},   // bits 7-10 belong to no field
      {0x0801, 1, 0, 1},
      {0x0044, 0, 17, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(terrain_road(c.word), c.road);
    EXPECT_EQ(terrain_type(c.word), c.type);
    EXPECT_EQ(terrain_scenery(c.word), c.scenery);
  }
}

TEST(CellLandblock, MeshInputGridsFollowTheVertexIndexing) {
  const auto lb = CellLandblock::unpack(indexed_landblock(0)).value();
  // height_grid multiplies each height byte by the given scale, here 2.
  const auto heights = height_grid(lb, 2.0f);
  const auto types = terrain_type_grid(lb);
  const auto roads = terrain_road_grid(lb);
  for (std::uint32_t x = 0; x < 9; ++x) {
    for (std::uint32_t y = 0; y < 9; ++y) {
      // All three grids are indexed [x][y], matching terrain_at and height_at.
      EXPECT_EQ(heights[x][y], 2.0f * static_cast<float>(lb.height_at(x, y)));
      EXPECT_EQ(types[x][y], terrain_type(lb.terrain_at(x, y)));
      EXPECT_EQ(roads[x][y], terrain_road(lb.terrain_at(x, y)));
    }
  }
}

TEST(CellLandblockRetail, LandblockA9B4Decodes) {
  // A result that holds a value but an empty one means no retail cell archive is present, and the
  // test is skipped.
  const auto lb = test::retail_cell_landblock("CellLandblockRetail.LandblockA9B4Decodes", 0xA9B4FFFF);
  ASSERT_TRUE(lb) << lb.error().to_string();
  if (!*lb) GTEST_SKIP() << "no retail cell archive";
  EXPECT_EQ((*lb)->id, 0xA9B4FFFFu);
  // The block the retail mesh check subdivides is not flat.
  EXPECT_NE(*std::min_element((*lb)->height.begin(), (*lb)->height.end()),
            *std::max_element((*lb)->height.begin(), (*lb)->height.end()));
}

}  // namespace
}  // namespace quarnell::dat

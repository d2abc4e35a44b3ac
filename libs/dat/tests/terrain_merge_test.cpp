#include "quarnell/dat/terrain_merge.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using Record = std::array<std::uint8_t, 24>;
const TexMergeTables kRetail = TexMergeTables::retail();

Record record_of(std::string_view annotated) {
  const auto bytes = test::hex(annotated);
  Record r{};
  EXPECT_EQ(bytes.size(), r.size());
  std::copy(bytes.begin(), bytes.end(), r.begin());
  return r;
}

TEST(TerrainMerge, PcodeFieldsRoundTrip) {
  EXPECT_EQ(terrain_codes(99785), (std::array<std::uint8_t, 4>{3, 1, 14, 9}));
  EXPECT_EQ(pack_pcode({3, 1, 14, 9}, {0, 0, 0, 0}), 99785u);
  EXPECT_EQ(pack_pcode({31, 0, 31, 0}, {3, 0, 2, 1}), 0x0C9F83E0u);
  // Values wider than their fields are cut, never spilling into a neighbour.
  EXPECT_EQ(pack_pcode({0xFF, 0, 0, 0}, {0xFF, 0, 0, 0}), pack_pcode({31, 0, 0, 0}, {3, 0, 0, 0}));
  const std::uint32_t pcode = pack_pcode({7, 12, 0, 31}, {1, 0, 3, 0});
  EXPECT_EQ(terrain_codes(pcode), (std::array<std::uint8_t, 4>{7, 12, 0, 31}));
  EXPECT_EQ(road_mask(pcode), 0b0101u);
  EXPECT_EQ(road_mask(0xF0000000u | 101475u), 0u);  // bits 28-31 are not roads
}

TEST(TerrainMerge, PrngWrapsAndUsesTheClientScale) {
  EXPECT_EQ(merge_prng(99785), 0.38284848122746845);
  EXPECT_EQ(merge_prng(0x18421), 0.1908177153995504);
  EXPECT_NEAR(merge_prng(101486), 0.757, 0.001);
}

TEST(TerrainMerge, BaseAndOverlaysFollowTheCornerRule) {
  struct Case {
    std::array<std::uint8_t, 4> corners;
    std::uint8_t base;
    std::vector<TerrainPick> overlays;
  };
  const Case cases[] = {
      {{3, 3, 3, 3}, 3, {}},
      {{3, 1, 14, 9}, 3, {{1, 2}, {14, 4}, {9, 8}}},  // all differ: t0 is the base
      {{3, 3, 3, 9}, 3, {{9, 8}}},
      {{5, 3, 3, 3}, 3, {{5, 1}}},                     // t1 is the base when t0 matches nobody
      {{5, 6, 3, 3}, 3, {{5, 1}, {6, 2}}},             // t2 is the base
      {{3, 7, 7, 3}, 3, {{7, 6}}},                     // neighbours alike: one side overlay
      {{3, 3, 7, 7}, 3, {{7, 12}}},
      {{7, 3, 3, 7}, 7, {{3, 6}}},
      {{3, 4, 3, 4}, 3, {{4, 2}, {4, 8}}},             // a diagonal stays two corners
      {{7, 5, 5, 5}, 5, {{7, 1}}},
      {{5, 5, 6, 7}, 5, {{6, 4}, {7, 8}}},
      {{5, 3, 3, 6}, 3, {{5, 1}, {6, 8}}},             // corners 0 and 3: never one side overlay
      {{9, 2, 2, 9}, 9, {{2, 6}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.corners));
    const TerrainChoice choice = get_terrain(pack_pcode(c.corners, {}));
    EXPECT_EQ(choice.base, c.base);
    EXPECT_EQ(choice.overlays, c.overlays);
  }
}

TEST(TerrainMerge, RoadCodesSplitThreeCornerRoads) {
  struct Case {
    std::uint32_t mask;
    RoadCodes codes;
  };
  const Case cases[] = {
      {0, {0, 0, false}},  {1, {1, 0, false}},   {5, {5, 0, false}},   {9, {9, 0, false}},
      {7, {3, 6, false}},  {11, {9, 3, false}},  {13, {9, 12, false}}, {14, {6, 12, false}},
      {15, {0, 0, true}},
  };
  for (const auto& c : cases) EXPECT_EQ(road_codes(c.mask), c.codes) << c.mask;
  EXPECT_EQ(road_mask(pack_pcode({3, 1, 14, 9}, {2, 0, 0, 0})), 1u);
  EXPECT_EQ(road_mask(pack_pcode({3, 1, 14, 9}, {1, 2, 3, 1})), 15u);
}

TEST(TerrainMerge, AlphaRotationTurnsTheTableCodeOntoTheMask) {
  const double position0 = 0.38284848122746845;
  const std::uint32_t side[] = {9};
  const std::pair<std::uint32_t, AlphaRotation> cases[] = {
      {9, AlphaRotation::Rot0}, {3, AlphaRotation::Rot90}, {6, AlphaRotation::Rot180}, {12, AlphaRotation::Rot270}};
  for (const auto& [mask, rotation] : cases) {
    EXPECT_EQ(find_terrain_alpha(mask, side, 4, position0), (AlphaChoice{rotation, 4})) << mask;
  }
  EXPECT_EQ(find_terrain_alpha(5, side, 4, position0), std::nullopt);  // no turn makes a diagonal
  EXPECT_EQ(find_terrain_alpha(8, kRetail.corner, 0, 0.0), (AlphaChoice{AlphaRotation::Rot0, 0}));
  EXPECT_EQ(find_terrain_alpha(1, kRetail.corner, 0, 0.99), (AlphaChoice{AlphaRotation::Rot90, 3}));
  EXPECT_EQ(find_terrain_alpha(8, {}, 0, 0.5), std::nullopt);
  // Out-of-range or meaningless values pick position 0 instead of reading outside the table.
  const std::uint32_t two[] = {8, 1};
  for (const double prng : {1.0, 7.5, -0.5, -1e300, std::numeric_limits<double>::quiet_NaN()}) {
    EXPECT_EQ(find_terrain_alpha(8, two, 0, prng), (AlphaChoice{AlphaRotation::Rot0, 0})) << prng;
  }
  EXPECT_EQ(find_terrain_alpha(8, two, 0, 0.5), (AlphaChoice{AlphaRotation::Rot270, 1}));  // 1, 2, 4, 8
  const std::uint32_t diagonal_first[] = {5, 8};
  EXPECT_EQ(find_terrain_alpha(8, diagonal_first, 0, 0.0), std::nullopt);  // the picked code decides
  EXPECT_EQ(debug_string(AlphaRotation::Rot180), "Rot180");
}

TEST(TerrainMerge, UniformCellHasOnlyItsBase) {
  const auto info = texture_merge_info(101475, kRetail);
  ASSERT_TRUE(info);
  EXPECT_FALSE(info->all_road);
  EXPECT_EQ(info->base, 3);
  EXPECT_TRUE(info->overlays.empty());
  EXPECT_TRUE(info->roads.empty());
  EXPECT_EQ(info->corners, (std::array<std::uint8_t, 4>{3, 3, 3, 3}));
  EXPECT_EQ(pack_merge_record(*info), record_of("03 FF 00 FF  00000000 00000000 00000000 00000000 00000000"));
}

TEST(TerrainMerge, SingleCornerOverlayTakesThePrngPosition) {
  // Corner 3 is terrain 14; merge_prng is about 0.757, so position 3 of the corner table.
  const auto info = texture_merge_info(101486, kRetail);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->base, 3);
  EXPECT_EQ(info->overlays, (std::vector<TerrainOverlay>{{3, 8, 14, AlphaRotation::Rot0}}));
  EXPECT_EQ(pack_merge_record(*info), record_of(R"(
      03 FF 00 FF   # base
      0E 03 00 FF   # terrain 14, alpha map 3, Rot0
      00000000 00000000 00000000 00000000)"));
}

TEST(TerrainMerge, AllRoadCellsNeedNoTables) {
  for (const std::uint32_t pcode : {0xFF18C63u, 0x5518C63u, 0x6D1B921u}) {
    SCOPED_TRACE(pcode);
    const auto info = texture_merge_info(pcode, TexMergeTables{});
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->all_road);
    EXPECT_EQ(info->base, ROAD_TYPE);
    EXPECT_TRUE(info->overlays.empty());
    EXPECT_TRUE(info->roads.empty());
    EXPECT_EQ(info->corners, terrain_codes(pcode));
    EXPECT_EQ(pack_merge_record(*info), record_of("20 FF 00 FF  00000000 00000000 00000000 00000000 00000000"));
  }
}

TEST(TerrainMerge, RoadsSearchOnwardFromOneStartAndFallBackWithoutAMap) {
  // Three road corners (0, 1, 2) split into sides 3 and 6; terrain all 5.
  const std::uint32_t pcode = pack_pcode({5, 5, 5, 5}, {1, 1, 1, 0});
  const auto info = texture_merge_info(pcode, kRetail);
  ASSERT_TRUE(info);
  ASSERT_EQ(info->roads.size(), 2u);
  // The retail road table is 9, 10, 8: a side mask is served only by the 9 at position 0.
  EXPECT_EQ(info->roads[0], (RoadOverlay{3, 5, AlphaRotation::Rot90}));
  EXPECT_EQ(info->roads[1], (RoadOverlay{6, 5, AlphaRotation::Rot180}));
  EXPECT_EQ(pack_merge_record(*info), record_of("05 FF 00 FF  00000000 00000000 00000000  20 05 01 FF  20 05 02 FF"));

  // A single road corner: the search starts at floor(3 * prng), walks on and wraps. Only the 2 at
  // position 0 turns onto corner 3's mask 8 (two turns), and this cell starts past it.
  TexMergeTables tables = kRetail;
  tables.road = {2, 5, 10};
  const std::uint32_t one = pack_pcode({5, 5, 5, 5}, {0, 0, 0, 3});
  ASSERT_GE(3.0 * merge_prng(one), 1.0);
  const auto walked = texture_merge_info(one, tables);
  ASSERT_TRUE(walked);
  EXPECT_EQ(walked->roads, (std::vector<RoadOverlay>{{8, 5, AlphaRotation::Rot180}}));

  // A diagonal road takes the retail 10 turned once; with no diagonal map it is listed with -1
  // and left out of the record.
  const std::uint32_t diagonal = pack_pcode({5, 5, 5, 5}, {1, 0, 1, 0});
  EXPECT_EQ(texture_merge_info(diagonal, kRetail)->roads, (std::vector<RoadOverlay>{{5, 6, AlphaRotation::Rot90}}));
  tables.road = {3, 9};
  const auto unfit = texture_merge_info(diagonal, tables);
  ASSERT_TRUE(unfit);
  EXPECT_EQ(unfit->roads, (std::vector<RoadOverlay>{{5, -1, AlphaRotation::Rot0}}));
  EXPECT_EQ(pack_merge_record(*unfit), record_of("05 FF 00 FF  00000000 00000000 00000000 00000000 00000000"));
  tables.road.clear();
  EXPECT_EQ(texture_merge_info(one, tables)->roads, (std::vector<RoadOverlay>{{8, -1, AlphaRotation::Rot0}}));
}

TEST(TerrainMerge, MissingAlphaMapsMakeThePlanAbsent) {
  TexMergeTables no_corner = kRetail;
  no_corner.corner.clear();
  EXPECT_EQ(texture_merge_info(101486, no_corner), std::nullopt);   // one corner overlay
  EXPECT_TRUE(texture_merge_info(101475, no_corner));               // all corners alike
  TexMergeTables no_side = kRetail;
  no_side.side.clear();
  EXPECT_EQ(texture_merge_info(pack_pcode({3, 7, 7, 3}, {}), no_side), std::nullopt);
  TexMergeTables wrong_side = kRetail;
  wrong_side.side = {5};  // a diagonal turns onto no side mask
  EXPECT_EQ(texture_merge_info(pack_pcode({3, 7, 7, 3}, {}), wrong_side), std::nullopt);
}

TEST(TerrainMerge, FourTerrainsFillThreeSlots) {
  const auto info = texture_merge_info(99785, kRetail);  // corners 3, 1, 14, 9, prng ~0.383
  ASSERT_TRUE(info);
  // Position 1 of the corner table, whose 8 turns to 1, 2, 4.
  EXPECT_EQ(info->overlays, (std::vector<TerrainOverlay>{{1, 2, 1, AlphaRotation::Rot180},
                                                         {1, 4, 14, AlphaRotation::Rot270},
                                                         {1, 8, 9, AlphaRotation::Rot0}}));
  EXPECT_EQ(pack_merge_record(*info), record_of("03 FF 00 FF  01 01 02 FF  0E 01 03 FF  09 01 00 FF  00000000 00000000"));
}

TEST(TerrainMerge, LandblockCellCornersRunAnticlockwiseFromSouthWest) {
  CellLandblock lb;
  const auto word = [](std::uint8_t type, std::uint8_t road) { return static_cast<std::uint16_t>(type << 2 | road); };
  lb.terrain[2 * 9 + 5] = word(1, 1);  // (2, 5) south-west
  lb.terrain[3 * 9 + 5] = word(2, 0);  // (3, 5) south-east
  lb.terrain[3 * 9 + 6] = word(3, 2);  // (3, 6) north-east
  lb.terrain[2 * 9 + 6] = word(4, 3);  // (2, 6) north-west
  EXPECT_EQ(landblock_cell_pcode(lb, 2, 5), pack_pcode({1, 2, 3, 4}, {1, 0, 2, 3}));
}

}  // namespace
}  // namespace quarnell::dat

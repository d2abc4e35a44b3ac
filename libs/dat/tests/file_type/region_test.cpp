#include "quarnell/dat/file_type/region.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "file_type/region_test_support.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::aligned_string;
using test::Bytes;
using test::expect_unexpected_end;

// ------------------------------------------------------------------------------- the fixtures

// Identifier words, name, fixed words and the zero fixed table of a region named `name`.
Bytes& head(Bytes& b, std::string_view name) {
  b.u32(0x13000000).u32(1).u32(0);  // id, region_number, unknown_int
  aligned_string(b, name);
  return b.zeros(8 * 4).zeros(256 * 4);  // fixed_words, fixed_table
}

// A calendar with empty lists: a zero f64, three zero numbers, an empty year_spec.
Bytes& empty_calendar(Bytes& b) { return aligned_string(b.f64(0).zeros(3 * 4), "").zeros(3 * 4); }

// The empty terrain description: seven zero u32.
Bytes& empty_terrain(Bytes& b) { return b.zeros(7 * 4); }

// The smallest region: name "X", every number zero, no optional part.
std::vector<std::uint8_t> minimal_region() {
  Bytes b;
  head(b, "X");
  empty_calendar(b);
  b.u32(0);  // parts_mask
  return empty_terrain(b).take();
}

constexpr RegionMisc kRetailMisc{1, 0x0600127D, 0x06000261, 4, 0x01000FDE, 0x01001612};

Bytes& misc(Bytes& b) {
  return b.u32(kRetailMisc.version)
      .u32(kRetailMisc.game_map_id)
      .u32(kRetailMisc.autotest_map_id)
      .u32(kRetailMisc.autotest_map_size)
      .u32(kRetailMisc.clear_cell_id)
      .u32(kRetailMisc.clear_monster_id);
}

// A region carrying every part, with the offset at which each part begins. The mask lists the bits
// low to high (sound 0x01, scene 0x02, sky 0x10, miscellany 0x200) plus an unknown bit; the parts
// stand sky first. Every value differs from its neighbours, so a part read in the wrong order or
// from the wrong place shows.
struct FullRegion {
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::string, std::size_t>> parts;  // name, first byte

  std::string part_at(std::size_t offset) const {
    std::string name = "header";
    for (const auto& [part, start] : parts)
      if (start <= offset) name = part;
    return name;
  }
};

FullRegion full_region() {
  FullRegion out;
  Bytes b;
  const auto mark = [&](std::string name) { out.parts.emplace_back(std::move(name), b.size()); };
  b.u32(0x13000000).u32(1).u32(7);  // id, region_number, unknown_int
  mark("name");
  aligned_string(b, "Vale");  // 18 bytes, padded to 20
  mark("fixed words");
  b.u32(1).u32(2).f32(0.5f).u32(3).u32(4).f32(-1.25f).u32(5).u32(6);
  mark("fixed table");
  for (std::uint32_t i = 0; i < 256; ++i) b.u32(3 * i + 1);
  mark("calendar");
  b.f64(1234.5).u32(10).f32(7620.0f).u32(360);
  aligned_string(b, "PY");
  b.u32(1).f32(0.5f).u32(1);
  aligned_string(b, "Night");
  b.u32(1);
  aligned_string(b, "Morndas");
  b.u32(1).u32(90);
  aligned_string(b, "Snow");
  mark("parts mask");
  b.u32(Region::HasSoundInfo | Region::HasSceneInfo | Region::HasSkyInfo | Region::HasRegionMisc |
        0x8000);
  mark("sky");
  b.f64(0.25).f64(0.125).u32(1);  // ticks, one day group
  b.f32(0.75f);
  aligned_string(b, "Clear");
  b.u32(1).f32(0.1f).f32(0.9f).f32(0).f32(3.0f).f32(0.01f).f32(0.02f);  // one sky object
  b.u32(0x02000456).u32(0).u32(0xCAFE);
  b.u32(1);  // one keyframe with one entry
  for (std::uint32_t w = 100; w < 111; ++w) b.u32(w);
  b.u32(1);
  for (std::uint32_t w = 200; w < 206; ++w) b.u32(w);
  mark("sound");
  b.u32(2);                                                        // stb_descs
  b.u32(0x20000001).u32(1).u32(3).f32(0.8f).f32(0).f32(1).f32(2);  // one continuous sound
  b.u32(0x20000002).u32(0);
  mark("scene");
  b.u32(2).i32(1).u32(1).u32(0x12000001).i32(-1).u32(0);
  mark("terrain");
  b.u32(1);
  aligned_string(b, "Grass").u32(0x44).u32(2).u32(8).u32(9);
  b.u32(0x51).u32(0x52).u32(1).u32(0x61).u32(0x62).u32(0).u32(0).u32(1).u32(0xAB);
  for (std::uint32_t w = 1; w <= 10; ++w) b.u32(w);
  mark("miscellany");
  misc(b);
  out.bytes = b.take();
  return out;
}

// ---------------------------------------------------------------------------------- the checks

TEST(Region, MinimalRecordDecodesCompletely) {
  const auto bytes = minimal_region();
  ASSERT_EQ(bytes.size(), 1140u);
  Reader r(bytes);
  const Region region = Region::unpack(r).value();
  EXPECT_EQ(region.id, 0x13000000u);
  EXPECT_EQ(region.region_number, 1u);
  EXPECT_EQ(region.name, "X");
  EXPECT_EQ(region.game_time, GameTime{});
  EXPECT_EQ(region.parts_mask, 0u);
  EXPECT_FALSE(region.sky_info);
  EXPECT_FALSE(region.sound_info);
  EXPECT_FALSE(region.scene_info);
  EXPECT_FALSE(region.region_misc);
  EXPECT_EQ(region.terrain_info, TerrainDesc{});
  EXPECT_EQ(r.pos(), 1140u);
}

TEST(Region, ReadsEveryPartSkyFirstWhateverTheOrderOfTheBits) {
  const auto fixture = full_region();
  Reader r(fixture.bytes);
  const Region region = Region::unpack(r).value();
  EXPECT_EQ(r.pos(), fixture.bytes.size());

  EXPECT_EQ(region.unknown_int, 7u);
  EXPECT_EQ(region.name, "Vale");
  EXPECT_EQ(region.fixed_words, (RegionFixedWords{1, 2, 0.5f, 3, 4, -1.25f, 5, 6}));
  EXPECT_EQ(region.fixed_table[0], 1u);
  EXPECT_EQ(region.fixed_table[255], 766u);
  EXPECT_EQ(region.game_time.year_spec, "PY");
  EXPECT_EQ(region.game_time.times_of_day, (std::vector<TimeOfDay>{{0.5f, true, "Night"}}));
  EXPECT_EQ(region.game_time.days_of_week, (std::vector<std::string>{"Morndas"}));
  EXPECT_EQ(region.game_time.seasons, (std::vector<Season>{{90, "Snow"}}));
  EXPECT_EQ(region.parts_mask, 0x8213u);  // the unknown bit is kept

  ASSERT_TRUE(region.sky_info);
  EXPECT_EQ(region.sky_info->tick_size, 0.25);
  ASSERT_EQ(region.sky_info->day_groups.size(), 1u);
  const DayGroup& group = region.sky_info->day_groups[0];
  EXPECT_EQ(group.name, "Clear");
  EXPECT_EQ(group.sky_objects,
            (std::vector<SkyObject>{{0.1f, 0.9f, 0, 3.0f, {0.01f, 0.02f}, 0x02000456, 0, 0xCAFE}}));
  ASSERT_EQ(group.sky_time_keyframes.size(), 1u);
  EXPECT_EQ(group.sky_time_keyframes[0].entries,
            (std::vector<SkyTimeEntry>{{{200, 201, 202, 203, 204, 205}}}));

  ASSERT_TRUE(region.sound_info);
  EXPECT_EQ(region.sound_info->stb_descs,
            (std::vector<AmbientSTBDesc>{{0x20000001, {{3, 0.8f, 0, 1, 2}}}, {0x20000002, {}}}));
  EXPECT_TRUE(region.sound_info->stb_descs[0].ambient_sounds[0].is_continuous());

  ASSERT_TRUE(region.scene_info);
  EXPECT_EQ(region.scene_info->scene_types, (std::vector<SceneType>{{1, {0x12000001}}, {-1, {}}}));

  EXPECT_EQ(region.terrain_info.terrain_types, (std::vector<TerrainType>{{"Grass", 0x44, {8, 9}}}));
  EXPECT_EQ(region.terrain_info.pair_list_1, (std::vector<TerrainPair>{{0x61, 0x62}}));
  EXPECT_TRUE(region.terrain_info.pair_list_2.empty());
  ASSERT_EQ(region.terrain_info.terrain_records.size(), 1u);
  EXPECT_EQ(region.terrain_info.terrain_records[0].lead_word, 0xABu);
  EXPECT_EQ(region.terrain_info.terrain_records[0].words[9], 10u);

  EXPECT_EQ(region.region_misc, kRetailMisc);
}

TEST(Region, MiscellanyAloneFollowsTheTerrainDescription) {
  Bytes b;
  head(b, "X");
  empty_calendar(b);
  b.u32(Region::HasRegionMisc);
  empty_terrain(b);
  misc(b);
  const auto bytes = b.take();
  Reader r(bytes);
  const Region region = Region::unpack(r).value();
  EXPECT_FALSE(region.sky_info);
  EXPECT_FALSE(region.sound_info);
  EXPECT_FALSE(region.scene_info);
  EXPECT_EQ(region.region_misc, kRetailMisc);
  EXPECT_EQ(r.pos(), bytes.size());
}

TEST(Region, UnknownMaskBitsAnnounceNothing) {
  Bytes b;
  head(b, "X");
  empty_calendar(b);
  b.u32(
      ~(Region::HasSoundInfo | Region::HasSceneInfo | Region::HasSkyInfo | Region::HasRegionMisc));
  const auto bytes = empty_terrain(b).take();
  const Region region = Region::unpack(bytes).value();
  EXPECT_EQ(region.parts_mask, 0xFFFFFDECu);
  EXPECT_FALSE(region.sky_info || region.sound_info || region.scene_info || region.region_misc);
}

TEST(Region, BytesAfterTheLastPartAreNotExamined) {
  const auto fixture = full_region();
  const Region plain = Region::unpack(fixture.bytes).value();
  const auto bytes = Bytes().raw(fixture.bytes).hex("ff ff ff ff ff").take();
  Reader r(bytes);
  EXPECT_EQ(Region::unpack(r).value(), plain);
  EXPECT_EQ(r.pos(), fixture.bytes.size());
}

TEST(Region, EveryCutShortRecordFails) {
  // The record ends with the miscellany's words, so every shorter prefix lacks a byte it needs,
  // whichever part the cut falls in (the fixed table included).
  const auto fixture = full_region();
  test::expect_every_cut_fails<Region>(fixture.bytes, 0,
                                       [&](std::size_t size) { return fixture.part_at(size); });
}

TEST(Region, NameOfU32LengthAndImplausibleLengthsFail) {
  Bytes b;
  b.u32(0x13000000).u32(1).u32(0).u16(0xFFFF).u32(3).ascii("Big").align(4);
  b.zeros(8 * 4 + 256 * 4);
  empty_calendar(b);
  const auto bytes = empty_terrain(b.u32(0)).take();
  EXPECT_EQ(Region::unpack(bytes).value().name, "Big");

  const auto huge = Bytes().u32(0x13000000).u32(1).u32(0).u16(0xFFFF).u32(0xFFFFFFFF).take();
  expect_unexpected_end(Region::unpack(huge));
}

}  // namespace
}  // namespace quarnell::dat

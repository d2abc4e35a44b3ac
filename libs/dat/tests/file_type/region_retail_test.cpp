// Checks on the retail region 0x13000000 of the portal archive; without an archive they skip.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/file_type/region.hpp"
#include "quarnell/dat/file_type/sound_table.hpp"
#include "support/data_locator.hpp"

namespace quarnell::dat {
namespace {

constexpr std::uint32_t kRetailRegion = 0x13000000;

// A region with the bytes of its record that the decoder left unread.
struct DecodedRegion {
  Region region;
  std::vector<std::uint8_t> rest;
};

RecordResult<DecodedRegion> decode_region(std::span<const std::uint8_t> record) {
  Reader reader(record);
  Region region = QN_TRY(Region::unpack(reader));
  const auto unread = record.subspan(std::min<std::uint64_t>(reader.pos(), record.size()));
  return DecodedRegion{std::move(region), {unread.begin(), unread.end()}};
}

TEST(RegionRetail, DecodesWithEveryPartAndNothingButZerosLeft) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  const auto decoded = test::decode_record(archive, kRetailRegion, decode_region);
  ASSERT_TRUE(decoded) << decoded.error().to_string();
  const Region& region = decoded->region;
  EXPECT_EQ(region.id, kRetailRegion);
  EXPECT_EQ(region.region_number, 1u);
  for (std::uint32_t bit :
       {Region::HasSkyInfo, Region::HasSoundInfo, Region::HasSceneInfo, Region::HasRegionMisc}) {
    EXPECT_NE(region.parts_mask & bit, 0u) << fmt::format("bit 0x{:X}", bit);
  }
  EXPECT_TRUE(region.sky_info && region.sound_info && region.scene_info);
  ASSERT_TRUE(region.region_misc);
  EXPECT_EQ(*region.region_misc,
            (RegionMisc{1, 0x0600127D, 0x06000261, 4, 0x01000FDE, 0x01001612}));
  // The layout accounts for the whole record, terrain description included.
  EXPECT_LE(decoded->rest.size(), 16u);
  EXPECT_TRUE(std::ranges::all_of(decoded->rest, [](std::uint8_t b) { return b == 0; }));
}

TEST(RegionRetail, CalendarHasDaysYearsAndTimesOfDay) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  const auto decoded = test::decode_record(archive, kRetailRegion, decode_region);
  ASSERT_TRUE(decoded) << decoded.error().to_string();
  const GameTime& calendar = decoded->region.game_time;
  EXPECT_GT(calendar.day_length, 0.0f);
  EXPECT_GT(calendar.days_per_year, 0u);
  EXPECT_FALSE(calendar.times_of_day.empty());
}

TEST(RegionRetail, FirstDayGroupSkyObjectsNameModels) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  const auto decoded = test::decode_record(archive, kRetailRegion, decode_region);
  ASSERT_TRUE(decoded) << decoded.error().to_string();
  const auto& sky = decoded->region.sky_info;
  ASSERT_TRUE(sky);
  ASSERT_FALSE(sky->day_groups.empty());
  const auto& objects = sky->day_groups.front().sky_objects;
  EXPECT_FALSE(objects.empty());
  std::size_t with_model = 0;
  std::size_t setup_models = 0;
  for (const SkyObject& object : objects) {
    const std::uint32_t model = object.default_gfx_object_id;
    if (model == 0) continue;
    ++with_model;
    if ((model >> 24) == 0x02) ++setup_models;
    EXPECT_TRUE((model >> 24) == 0x01 || (model >> 24) == 0x02) << fmt::format("{:08X}", model);
  }
  EXPECT_GE(with_model, 7u);
  EXPECT_GE(setup_models, 1u);
}

TEST(RegionRetail, SceneTypesIndexTheSoundDescriptions) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  const auto decoded = test::decode_record(archive, kRetailRegion, decode_region);
  ASSERT_TRUE(decoded) << decoded.error().to_string();
  const Region& region = decoded->region;
  ASSERT_TRUE(region.sound_info);
  ASSERT_TRUE(region.scene_info);
  const std::size_t descriptions = region.sound_info->stb_descs.size();
  for (const SceneType& scene : region.scene_info->scene_types) {
    if (scene.stb_index >= 0) {
      EXPECT_LT(static_cast<std::size_t>(scene.stb_index), descriptions);
    }
  }
}

TEST(RegionRetail, AmbientSoundTablesDecodeUnderTheirIds) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  const auto decoded = test::decode_record(archive, kRetailRegion, decode_region);
  ASSERT_TRUE(decoded) << decoded.error().to_string();
  ASSERT_TRUE(decoded->region.sound_info);
  std::size_t present = 0;
  for (const AmbientSTBDesc& desc : decoded->region.sound_info->stb_descs) {
    if (!archive.files().contains(desc.stb_id)) continue;  // a missing table is tolerated
    ++present;
    const auto table = test::decode_record(archive, desc.stb_id, &SoundTable::unpack);
    ASSERT_TRUE(table) << fmt::format("{:08X}: {}", desc.stb_id, table.error().to_string());
    EXPECT_EQ(table->id, desc.stb_id);
  }
  EXPECT_GE(present, 1u);
}

}  // namespace
}  // namespace quarnell::dat

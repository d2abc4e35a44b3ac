// Checks on the retail region 0x13000000 of the portal archive; without an archive they skip.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "quarnell/dat/file_type/gfx_obj.hpp"
#include "quarnell/dat/file_type/region.hpp"
#include "quarnell/dat/file_type/setup_model.hpp"
#include "quarnell/dat/file_type/sound_table.hpp"
#include "quarnell/dat/file_type/surface.hpp"
#include "quarnell/dat/file_type/surface_texture.hpp"
#include "quarnell/dat/file_type/texture.hpp"
#include "support/data_locator.hpp"

namespace quarnell::dat {
namespace {

// Record id that every test fetches and decodes with decode_region; the first test also requires
// the decoded id to equal it.
constexpr std::uint32_t kRetailRegion = 0x13000000;

// A region with the bytes of its record that the decoder left unread.
struct DecodedRegion {
  Region region;
  // Copy of the record bytes from the reader's final position on; it is empty when the decoder
  // read up to or past the end.
  std::vector<std::uint8_t> rest;
};

// Decodes with a Reader over the whole record. QN_TRY hands an unpack error back unchanged, so a
// failed decode never reaches the copy of the rest.
RecordResult<DecodedRegion> decode_region(std::span<const std::uint8_t> record) {
  Reader reader(record);
  Region region = QN_TRY(Region::unpack(reader));
  // The reader position is clamped to the record size before subspan, which would be out of range
  // past the end. A position equal to the size gives an empty rest.
  const auto unread = record.subspan(std::min<std::uint64_t>(reader.pos(), record.size()));
  return DecodedRegion{std::move(region), {unread.begin(), unread.end()}};
}

// Ties the decoder to the real record: the four announce bits must be set, the matching optional
// parts filled and the miscellany exact, with at most 16 bytes left and all of them zero.
TEST(RegionRetail, DecodesWithEveryPartAndNothingButZerosLeft) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  const auto decoded = test::decode_record(archive, kRetailRegion, decode_region);
  ASSERT_TRUE(decoded) << decoded.error().to_string();
  const Region& region = decoded->region;
  EXPECT_EQ(region.id, kRetailRegion);
  EXPECT_EQ(region.region_number, 1u);
  // Each bit is checked on its own, so a failure names its bit in hex.
  for (std::uint32_t bit :
       {Region::HasSkyInfo, Region::HasSoundInfo, Region::HasSceneInfo, Region::HasRegionMisc}) {
    EXPECT_NE(region.parts_mask & bit, 0u) << fmt::format("bit 0x{:X}", bit);
  }
  EXPECT_TRUE(region.sky_info && region.sound_info && region.scene_info);
  ASSERT_TRUE(region.region_misc);
  // The six miscellany words in field order, the same values the hand-made unit fixture writes.
  EXPECT_EQ(*region.region_misc,
            (RegionMisc{1, 0x0600127D, 0x06000261, 4, 0x01000FDE, 0x01001612}));
  // The layout accounts for the whole record, terrain description included.
  EXPECT_LE(decoded->rest.size(), 16u);
  // all_of holds on an empty range, so a record read to its last byte passes both checks.
  EXPECT_TRUE(std::ranges::all_of(decoded->rest, [](std::uint8_t b) { return b == 0; }));
}

// Checks only that the calendar is not left at its zero defaults: a positive day length and year,
// and at least one time of day.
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
    // The top byte picks the kind: 0x02000456 >> 24 is 0x02, a setup model that the texture test
    // later expands into parts. 0x01 is accepted as a geometry object. The count is taken before
    // the check, so a bad top byte still counts in with_model.
    if ((model >> 24) == 0x02) ++setup_models;
    EXPECT_TRUE((model >> 24) == 0x01 || (model >> 24) == 0x02) << fmt::format("{:08X}", model);
  }
  EXPECT_GE(with_model, 7u);
  EXPECT_GE(setup_models, 1u);
}

// A negative stb_index means no sound description, as with the unit fixture's -1; any other index
// must fall inside stb_descs.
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
      // The cast to size_t comes after the sign test, so -1 is never compared as a huge unsigned
      // number.
      EXPECT_LT(static_cast<std::size_t>(scene.stb_index), descriptions);
    }
  }
}

// ---------------------------------------------------------------- references out of the region

// How many textures a geometry object draws with decode, following each surface to the last
// texture of its surface texture. A missing or undecodable surface, a surface without texture
// references, a missing, undecodable or empty surface texture and a missing texture are passed
// over; a texture that exists must decode.
std::size_t decodable_textures(const DatDatabase& archive, const GfxObj& gfx) {
  std::size_t decoded = 0;
  for (std::uint32_t surface_id : gfx.surfaces) {
    const auto surface = test::decode_record(archive, surface_id, &Surface::unpack);
    // texture_refs is optional; a surface without it has nothing to follow.
    if (!surface || !surface->texture_refs) continue;
    const auto st = test::decode_record(archive, surface->texture_refs->orig_texture_id,
                                        &SurfaceTexture::unpack);
    // Existence is tested before decoding, so a missing texture is skipped silently while one that
    // exists but fails to decode is reported.
    if (!st || st->textures.empty() || !archive.files().contains(st->textures.back())) continue;
    const auto texture = test::decode_record(archive, st->textures.back(), &Texture::unpack);
    // ADD_FAILURE marks the test failed without leaving the loop, so later surfaces are still
    // visited; the continue keeps the failed texture out of the count.
    if (!texture) {
      ADD_FAILURE() << fmt::format("texture {:08X}: {}", st->textures.back(),
                                   texture.error().to_string());
      continue;
    }
    ++decoded;
  }
  return decoded;
}

std::string sphere_text(const Sphere& s) {
  return fmt::format("({}, {}, {}; r {})", s.center.x, s.center.y, s.center.z, s.radius);
}

// The span of the object's vertex heights, "low..high", or "none" without vertices.
std::string height_range(const GfxObj& gfx) {
  if (gfx.vertex_array.vertices.empty()) return "none";
  // Starting at +infinity and -infinity lets the first vertex set both bounds. Heights 2, -1 and 5
  // give "-1..5".
  float low = std::numeric_limits<float>::infinity();
  float high = -low;
  for (const auto& [index, vertex] : gfx.vertex_array.vertices) {
    low = std::min(low, vertex.origin.z);
    high = std::max(high, vertex.origin.z);
  }
  return fmt::format("{}..{}", low, high);
}

// Follows each nonzero sky model of the first day group down to textures. A setup model (top byte
// 0x02) is replaced by its parts, anything else is decoded as a geometry object itself, and each
// model must reach at least one decodable texture.
TEST(RegionRetail, FirstDayGroupSkyModelsResolveToTextures) {
  QN_REQUIRE_PORTAL_ARCHIVE(archive);
  const auto decoded = test::decode_record(archive, kRetailRegion, decode_region);
  ASSERT_TRUE(decoded) << decoded.error().to_string();
  const auto& sky = decoded->region.sky_info;
  ASSERT_TRUE(sky && !sky->day_groups.empty());
  // decode_record takes callables over the record bytes; these lambdas pass the span straight to
  // unpack.
  const auto decode_gfx = [](std::span<const std::uint8_t> b) { return GfxObj::unpack(b); };
  const auto decode_setup = [](std::span<const std::uint8_t> b) { return SetupModel::unpack(b); };

  for (const SkyObject& object : sky->day_groups.front().sky_objects) {
    const std::uint32_t model = object.default_gfx_object_id;
    if (model == 0) continue;
    SCOPED_TRACE(fmt::format("sky model {:08X}", model));
    std::vector<std::uint32_t> gfx_ids{model};
    if ((model >> 24) == 0x02) {
      const auto setup = test::decode_record(archive, model, decode_setup);
      ASSERT_TRUE(setup) << setup.error().to_string();
      EXPECT_FALSE(setup->parts.empty());
      // Printed to stderr for inspection only; nothing printed is checked.
      fmt::print(stderr, "setup 0x{:08X}: parts={} radius={} height={} sorting={} selection={}\n",
                 model, setup->parts.size(), setup->radius, setup->height,
                 sphere_text(setup->sorting_sphere), sphere_text(setup->selection_sphere));
      gfx_ids = setup->parts;
    }
    std::size_t textures = 0;
    for (std::uint32_t gfx_id : gfx_ids) {
      const auto gfx = test::decode_record(archive, gfx_id, decode_gfx);
      // ASSERT ends the whole test at the first geometry object that fails to decode, not only
      // this model.
      ASSERT_TRUE(gfx) << fmt::format("{:08X}: {}", gfx_id, gfx.error().to_string());
      fmt::print(stderr, "  gfx 0x{:08X}: surfaces={} vertices={} z {}\n", gfx_id,
                 gfx->surfaces.size(), gfx->vertex_array.vertices.size(), height_range(*gfx));
      textures += decodable_textures(archive, *gfx);
    }
    // The count is summed over all parts, so one textured part is enough for a setup model.
    EXPECT_GE(textures, 1u);
  }
}

// Every ambient sound table the region names that the archive holds must decode and report the id
// it was looked up under.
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
  // Fails the run in which every table was skipped as missing.
  EXPECT_GE(present, 1u);
}

}  // namespace
}  // namespace quarnell::dat

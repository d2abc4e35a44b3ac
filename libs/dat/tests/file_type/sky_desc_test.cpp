#include "quarnell/dat/file_type/sky_desc.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "file_type/region_test_support.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::aligned_string;
using test::Bytes;
using test::expect_unexpected_end;

Bytes& sky_object_bytes(Bytes& b) {
  return b
      .f32(0.25f)       // begin_time
      .f32(0.75f)       // end_time
      .f32(0.0f)        // begin_angle
      .f32(3.14f)       // end_angle
      .f32(0.1f)        // tex_velocity x
      .f32(0.2f)        // tex_velocity y
      .u32(0x01000123)  // default_gfx_object_id
      .u32(0)           // default_pes_object_id
      .u32(0xCAFE);     // properties
}

const SkyObject kSkyObject{0.25f, 0.75f, 0.0f, 3.14f, {0.1f, 0.2f}, 0x01000123, 0, 0xCAFE};

TEST(SkyObject, ReadsItsNineFields) {
  Bytes b;
  const auto bytes = sky_object_bytes(b).take();
  Reader r(bytes);
  EXPECT_EQ(SkyObject::unpack(r).value(), kSkyObject);
  EXPECT_EQ(r.pos(), 36u);
}

TEST(SkyObject, AlignsAfterItsFieldsWithoutNeedingThePadding) {
  // Starting 2 past a multiple of 4 the object takes its 36 bytes and 2 of alignment; the
  // alignment neither needs the bytes nor looks at them.
  Bytes b;
  b.hex("ee ee");
  sky_object_bytes(b);
  const auto unpadded = b.bytes();
  const auto padded = Bytes(b).hex("ff ff").take();
  for (const auto* bytes : {&unpadded, &padded}) {
    SCOPED_TRACE(bytes->size());
    Reader r(*bytes, 2);
    EXPECT_EQ(SkyObject::unpack(r).value(), kSkyObject);
    EXPECT_EQ(r.pos(), 40u);
  }
}

TEST(SkyDesc, WithoutDayGroupsOccupiesTwentyBytes) {
  const auto bytes = Bytes().f64(0.5).f64(2.0).u32(0).hex("ee").take();
  Reader r(bytes);
  const SkyDesc sky = SkyDesc::unpack(r).value();
  EXPECT_EQ(sky.tick_size, 0.5);
  EXPECT_EQ(sky.light_tick_size, 2.0);
  EXPECT_TRUE(sky.day_groups.empty());
  EXPECT_EQ(r.pos(), 20u);
}

TEST(SkyTimeOfDay, WithoutEntriesOccupiesFortyEightBytes) {
  Bytes b;
  for (std::uint32_t w = 1; w <= 11; ++w) b.u32(w);
  const auto bytes = b.u32(0).take();
  Reader r(bytes);
  const SkyTimeOfDay keyframe = SkyTimeOfDay::unpack(r).value();
  EXPECT_EQ(keyframe.words, (std::array<std::uint32_t, 11>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
  EXPECT_TRUE(keyframe.entries.empty());
  EXPECT_EQ(r.pos(), 48u);
}

// A sky description starting 2 past a multiple of 4, so that the alignment after the tick sizes
// really moves (counted from the buffer start): two day groups, the first with two sky objects and
// a keyframe of two entries.
std::vector<std::uint8_t> full_sky() {
  Bytes b;
  b.hex("ee ee");          // bytes before the description
  b.f64(0.25).f64(0.125);  // tick_size, light_tick_size: end at 18
  b.hex("ff ff");          // alignment to 20
  b.u32(2);                // day groups
  b.f32(0.75f);            // chance
  aligned_string(b, "Clear");
  b.u32(2);  // sky objects
  sky_object_bytes(b);
  b.f32(0).f32(1).f32(2).f32(3).f32(4).f32(5).u32(0x02000456).u32(0x33000001).u32(1);
  b.u32(1);  // keyframes
  for (std::uint32_t w = 100; w < 111; ++w) b.u32(w);
  b.u32(2);  // entries
  for (std::uint32_t w = 200; w < 212; ++w) b.u32(w);
  b.f32(0.25f);  // second day group
  aligned_string(b, "Storm");
  b.u32(0).u32(0);
  return b.take();
}

TEST(SkyDesc, ReadsDayGroupsObjectsKeyframesAndEntries) {
  const auto bytes = full_sky();
  Reader r(bytes, 2);
  const SkyDesc sky = SkyDesc::unpack(r).value();
  EXPECT_EQ(r.pos(), bytes.size());
  EXPECT_EQ(sky.tick_size, 0.25);
  EXPECT_EQ(sky.light_tick_size, 0.125);
  ASSERT_EQ(sky.day_groups.size(), 2u);

  const DayGroup& clear = sky.day_groups[0];
  EXPECT_EQ(clear.chance, 0.75f);
  EXPECT_EQ(clear.name, "Clear");
  EXPECT_EQ(clear.sky_objects,
            (std::vector<SkyObject>{kSkyObject, {0, 1, 2, 3, {4, 5}, 0x02000456, 0x33000001, 1}}));
  ASSERT_EQ(clear.sky_time_keyframes.size(), 1u);
  const SkyTimeOfDay& keyframe = clear.sky_time_keyframes[0];
  EXPECT_EQ(keyframe.words[0], 100u);
  EXPECT_EQ(keyframe.words[10], 110u);
  EXPECT_EQ(keyframe.entries, (std::vector<SkyTimeEntry>{{{200, 201, 202, 203, 204, 205}},
                                                         {{206, 207, 208, 209, 210, 211}}}));

  EXPECT_EQ(sky.day_groups[1], (DayGroup{0.25f, "Storm", {}, {}}));
}

TEST(SkyDesc, EveryCutShortDescriptionFails) {
  const auto bytes = full_sky();
  test::expect_every_cut_fails<SkyDesc>(bytes, 2);
}

TEST(SkyDesc, ImplausibleCountsFailOnTheirFirstMissingElement) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> after_ticks;
  };
  const Case cases[] = {
      {"day groups", test::hex("ff ff ff ff  00 00 00 00")},
      {"sky objects", test::hex("01 00 00 00  00 00 00 00  00 00 00 00  ff ff ff ff  01 02 03")},
      {"keyframes", test::hex("01 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  ff ff ff 7f")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = Bytes().f64(0).f64(0).raw(c.after_ticks).take();
    Reader r(bytes);
    expect_unexpected_end(SkyDesc::unpack(r));
  }
}

}  // namespace
}  // namespace quarnell::dat

/*
 * Tests SoundDesc::unpack, which decodes a u32 count of stb descriptions. Each description is an
 * stb_id followed by a u32 count of 20-byte ambient sounds (a u32 then four f32). The tests cover
 * an empty list, a full decode, failure at every cut and on a huge count, and
 * AmbientSoundDesc::is_continuous.
 */
#include "quarnell/dat/file_type/sound_desc.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "file_type/region_test_support.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::expect_unexpected_end;

TEST(SoundDesc, EmptyListOccupiesItsCount) {
  // The four 0xee bytes after the zero count must stay unread, so the position stops at 4.
  const auto bytes = Bytes().u32(0).hex("ee ee ee ee").take();
  Reader r(bytes);
  EXPECT_TRUE(SoundDesc::unpack(r).value().stb_descs.empty());
  EXPECT_EQ(r.pos(), 4u);
}

std::vector<std::uint8_t> one_table_two_sounds() {
  Bytes b;
  b.u32(1).u32(0x20000042).u32(2);                      // stb_descs, stb_id, ambient_sounds
  b.u32(3).f32(0.8f).f32(0.0f).f32(1.0f).f32(2.0f);     // a continuous sound
  b.u32(4).f32(0.5f).f32(0.25f).f32(10.0f).f32(20.0f);  // a sound by chance
  return b.take();
}

TEST(SoundDesc, ReadsTablesAndTheirSounds) {
  const auto bytes = one_table_two_sounds();
  // 4 bytes for the table count, 8 for the stb_id and sound count, and 20 for each of the two
  // sounds.
  ASSERT_EQ(bytes.size(), 4u + 8u + 40u);
  Reader r(bytes);
  const SoundDesc sound = SoundDesc::unpack(r).value();
  ASSERT_EQ(sound.stb_descs.size(), 1u);
  EXPECT_EQ(sound.stb_descs[0].stb_id, 0x20000042u);
  EXPECT_EQ(
      sound.stb_descs[0].ambient_sounds,
      (std::vector<AmbientSoundDesc>{{3, 0.8f, 0.0f, 1.0f, 2.0f}, {4, 0.5f, 0.25f, 10.0f, 20.0f}}));
  EXPECT_EQ(r.pos(), bytes.size());
}

TEST(SoundDesc, EveryCutShortDescriptionFails) {
  const auto bytes = one_table_two_sounds();
  test::expect_every_cut_fails<SoundDesc>(bytes);
  // The second count, 0xFFFFFFFF, is followed by only four bytes. Decoding must fail with an
  // unexpected end rather than succeed.
  const auto huge = test::hex("01 00 00 00  42 00 00 20  ff ff ff ff  03 00 00 00");
  Reader r(huge);
  expect_unexpected_end(SoundDesc::unpack(r));
}

TEST(AmbientSoundDesc, ContinuousExactlyWhenBaseChanceComparesEqualToZero) {
  // -0.0 compares equal to zero, so it counts as continuous. denorm_min is nonzero and NaN
  // compares unequal to everything, so neither counts as continuous.
  const std::pair<float, bool> cases[] = {
      {0.0f, true},
      {-0.0f, true},
      {0.25f, false},
      {std::numeric_limits<float>::denorm_min(), false},
      {std::numeric_limits<float>::quiet_NaN(), false},
  };
  for (const auto& [chance, continuous] : cases) {
    SCOPED_TRACE(chance);
    AmbientSoundDesc sound;
    sound.base_chance = chance;
    EXPECT_EQ(sound.is_continuous(), continuous);
  }
}

}  // namespace
}  // namespace quarnell::dat

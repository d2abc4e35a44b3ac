/*
 * Tests the surface statistics and the classifier. compute_stats is checked on uniform colours and
 * on a checkerboard, and classify is checked rule by rule on statistics set directly, so each rule
 * is reached without building an image. The last test checks the mapping between category codes
 * and names.
 */
#include "quarnell/dat/surface_classify.hpp"

#include <gtest/gtest.h>

namespace quarnell::dat {
namespace {

using Image = std::vector<std::uint8_t>;

Image filled(std::size_t pixels, std::array<std::uint8_t, 3> rgb) {
  Image rgba;
  // Alpha is a fixed value; every expected statistic below follows from the RGB bytes alone.
  for (std::size_t i = 0; i < pixels; ++i) rgba.insert(rgba.end(), {rgb[0], rgb[1], rgb[2], 77});
  return rgba;
}

TEST(SurfaceStats, BadDimensionsGiveZeros) {
  // 8 bytes cannot hold a 4×4 RGBA image (64 bytes), and zero width is rejected too; both give
  // all-zero statistics.
  EXPECT_EQ(compute_stats(Image(8), 4, 4), SurfaceStats{});
  EXPECT_EQ(compute_stats(filled(4, {255, 255, 255}), 0, 4), SurfaceStats{});
  // Zeroed statistics classify as Generic even with several flag bits set.
  EXPECT_EQ(classify(SurfaceStats{}, 0x54), SurfaceCategory::Generic);
}

TEST(SurfaceStats, UniformColours) {
  const SurfaceStats grey = compute_stats(filled(16, {128, 128, 128}), 4, 4);
  // 128 / 255 ≈ 0.5019608 in each channel.
  for (float m : grey.mean) EXPECT_NEAR(m, 0.5019608f, 1e-4);
  EXPECT_NEAR(grey.luminance, 0.5019608f, 1e-4);
  EXPECT_LT(grey.variance, 1e-5f);
  EXPECT_GE(grey.variance, 0.0f);
  // A grey has no saturation, and its hue is reported as 0.
  EXPECT_EQ(grey.saturation, 0.0f);
  EXPECT_EQ(grey.dominant_hue, 0.0f);

  const SurfaceStats red = compute_stats(filled(4, {255, 0, 0}), 2, 2);
  EXPECT_EQ(red.mean[0], 1.0f);
  EXPECT_EQ(red.saturation, 1.0f);
  EXPECT_EQ(red.dominant_hue, 0.0f);  // not 360
  // Pure red gives luminance 0.299, the red weight of the luminance formula.
  EXPECT_NEAR(red.luminance, 0.299f, 1e-6);

  // Red is largest and (g - b) / D is negative: the hue wraps to 360 - 30.12.
  const SurfaceStats pink = compute_stats(filled(1, {255, 0, 128}), 1, 1);
  // The 30.12 is 60 × (128 / 255) with a colour spread of 1.
  EXPECT_NEAR(pink.dominant_hue, 329.88f, 0.01f);
  EXPECT_EQ(pink.saturation, 1.0f);

  const SurfaceStats green = compute_stats(filled(1, {0, 255, 0}), 1, 1);
  EXPECT_EQ(green.dominant_hue, 120.0f);
  const SurfaceStats blue = compute_stats(filled(1, {0, 0, 255}), 1, 1);
  EXPECT_EQ(blue.dominant_hue, 240.0f);
}

TEST(SurfaceStats, CheckerboardSpread) {
  Image board;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Alternates 0 and 255, so 32 pixels are black and 32 white.
      const std::uint8_t v = (x + y) % 2 == 0 ? 0 : 255;
      board.insert(board.end(), {v, v, v, 255});
    }
  }
  board.insert(board.end(), 12, 255);  // bytes past the image are ignored
  const SurfaceStats s = compute_stats(board, 8, 8);
  EXPECT_NEAR(s.luminance, 0.5f, 0.01f);
  // Half the values at 0 and half at 1: mean 0.5, variance 0.25, standard deviation 0.5.
  EXPECT_NEAR(s.variance, 0.25f, 0.01f);
  for (float d : s.std_dev) EXPECT_NEAR(d, 0.5f, 1e-6);
}

TEST(SurfaceClassify, RulesInOrder) {
  struct Case {
    const char* name;
    float r, g, b, luminance, variance, hue, saturation;
    std::uint32_t flags;
    SurfaceCategory expected;
  };
  // Luminance values follow 0.299 r + 0.587 g + 0.114 b, e.g. lava is 0.2691 + 0.1174 + 0.0114 =
  // 0.3979. The lava rows differ only in flags: 0x40 gives Lava, while 0x50, 0x10 and 0 fall
  // through to Dirt. The NaN row fails every comparison and ends at Generic.
  const Case cases[] = {
      {"lava", 0.9f, 0.2f, 0.1f, 0.3979f, 0.01f, 5, 0.88f, 0x40, SurfaceCategory::Lava},
      {"lava but translucent", 0.9f, 0.2f, 0.1f, 0.3979f, 0.01f, 5, 0.88f, 0x50, SurfaceCategory::Dirt},
      {"lava but not luminous", 0.9f, 0.2f, 0.1f, 0.3979f, 0.01f, 5, 0.88f, 0x10, SurfaceCategory::Dirt},
      {"lava without flags", 0.9f, 0.2f, 0.1f, 0.3979f, 0.01f, 5, 0.88f, 0, SurfaceCategory::Dirt},
      {"water", 0.2f, 0.4f, 0.7f, 0.3744f, 0.015f, 210, 0.6f, 0x10, SurfaceCategory::Water},
      {"clip-map foliage", 0.25f, 0.6f, 0.2f, 0.44975f, 0.04f, 110, 0.55f, 0x4, SurfaceCategory::Foliage},
      {"saturated foliage", 0.2f, 0.55f, 0.18f, 0.40317f, 0.035f, 110, 0.65f, 0, SurfaceCategory::Foliage},
      {"snow", 0.92f, 0.93f, 0.94f, 0.92815f, 0.005f, 0, 0.02f, 0, SurfaceCategory::Snow},
      {"sand", 0.78f, 0.66f, 0.42f, 0.66852f, 0.02f, 40, 0.46f, 0, SurfaceCategory::Sand},
      {"reddish dirt", 0.58f, 0.36f, 0.24f, 0.4121f, 0.025f, 22, 0.586f, 0, SurfaceCategory::Dirt},
      {"reddish wood", 0.36f, 0.18f, 0.12f, 0.22698f, 0.025f, 18, 0.667f, 0, SurfaceCategory::Wood},
      {"brown wood", 0.3f, 0.25f, 0.2f, 0.25f, 0.05f, 30, 0.33f, 0, SurfaceCategory::Wood},
      {"brown dirt", 0.5f, 0.42f, 0.34f, 0.43f, 0.05f, 30, 0.32f, 0, SurfaceCategory::Dirt},
      {"light brown goes on to metal", 0.62f, 0.6f, 0.58f, 0.6f, 0.01f, 30, 0.11f, 0, SurfaceCategory::Metal},
      {"metal", 0.62f, 0.62f, 0.63f, 0.62114f, 0.015f, 0, 0.02f, 0, SurfaceCategory::Metal},
      {"flat stone", 0.38f, 0.38f, 0.38f, 0.38f, 0.025f, 0, 0, 0, SurfaceCategory::Stone},
      {"rough stone", 0.45f, 0.44f, 0.42f, 0.44071f, 0.06f, 35, 0.07f, 0, SurfaceCategory::Stone},
      {"purple", 0.5f, 0.3f, 0.5f, 0.3826f, 0.02f, 300, 0.4f, 0, SurfaceCategory::Generic},
      {"NaN", NAN, NAN, NAN, NAN, NAN, NAN, NAN, 0x54, SurfaceCategory::Generic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SurfaceStats s;
    s.mean = {c.r, c.g, c.b};
    s.luminance = c.luminance;
    s.variance = c.variance;
    s.dominant_hue = c.hue;
    s.saturation = c.saturation;
    // The message prints the category actually returned, through its fmt formatter.
    EXPECT_EQ(classify(s, c.flags), c.expected) << fmt::format("{}", classify(s, c.flags));
  }
}

TEST(SurfaceCategory, CodesAndNames) {
  // Codes 0 to 12 each map back to the same value; 13 and 255 map to nothing.
  for (std::uint8_t code = 0; code <= 12; ++code) {
    const auto category = surface_category_from_code(code);
    ASSERT_TRUE(category);
    EXPECT_EQ(static_cast<std::uint8_t>(*category), code);
  }
  EXPECT_EQ(surface_category_from_code(13), std::nullopt);
  EXPECT_EQ(surface_category_from_code(255), std::nullopt);
  EXPECT_EQ(fmt::format("{}", SurfaceCategory::Foliage), "Foliage");
  EXPECT_EQ(surface_category_name(SurfaceCategory::Tile), "Tile");
}

}  // namespace
}  // namespace quarnell::dat

/*
 * Checks the luminance-based normal-map and height-map generators and the 3x3 Gaussian blur on
 * small synthetic images: flat, checkerboard and horizontal ramp. The helpers build opaque grey
 * RGBA images row by row, four bytes per pixel. normal_at picks the three-byte RGB normal of one
 * pixel from a row-major map. The tests fix expected bytes at chosen pixels, the empty result on
 * inconsistent sizes, and that repeated calls give identical output.
 */
#include "quarnell/dat/normal_gen.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

namespace quarnell::dat {
namespace {

using Image = std::vector<std::uint8_t>;

// An opaque grey image whose level at (x, y) is grey(x, y).
Image grey_image(std::uint32_t width, std::uint32_t height,
                 const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& grey) {
  // Pixels are appended top row first, each with R = G = B = level and alpha 255, so the image is
  // width * height * 4 bytes.
  Image rgba;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t v = grey(x, y);
      rgba.insert(rgba.end(), {v, v, v, 255});
    }
  }
  return rgba;
}

Image uniform(std::uint32_t side, std::uint8_t level) {
  return grey_image(side, side, [=](auto, auto) { return level; });
}

Image checkerboard(std::uint32_t side, std::uint8_t even, std::uint8_t odd) {
  // A pixel takes the even level when x + y is even, so horizontal and vertical neighbours always
  // differ.
  return grey_image(side, side, [=](auto x, auto y) { return (x + y) % 2 == 0 ? even : odd; });
}

// The 128 x 128 horizontal ramp byte(roundf(x / 127 x top)).
Image ramp(float top) {
  // Column 0 is 0 and column 127 is top. With top 255, column 10 gets roundf(20.08) = 20 and
  // column 64 gets roundf(128.50) = 129.
  return grey_image(128, 128, [=](auto x, auto) {
    return static_cast<std::uint8_t>(std::roundf(static_cast<float>(x) / 127.0f * top));
  });
}

std::array<std::uint8_t, 3> normal_at(const Image& map, std::uint32_t width, std::uint32_t x,
                                      std::uint32_t y) {
  // Three bytes per pixel; widening y to size_t keeps y * width from wrapping in 32 bits.
  const std::size_t at = 3 * (std::size_t{y} * width + x);
  return {map[at], map[at + 1], map[at + 2]};
}

TEST(NormalGen, BadDimensionsGiveEmptyMaps) {
  EXPECT_TRUE(normal_from_luminance({}, 0, 0, 1.0f).empty());
  EXPECT_TRUE(height_from_luminance({}, 0, 0, 1.0f).empty());
  // Eight bytes, each 200, cannot be a 4 x 4 RGBA image, which needs 64.
  const Image eight(8, 200);
  EXPECT_TRUE(normal_from_luminance(eight, 4, 4, 1.0f).empty());
  EXPECT_TRUE(height_from_luminance(eight, 4, 4, 1.0f).empty());
  // Dimensions of 0xFFFFFFFF each still give an empty map for this 8-byte input.
  EXPECT_TRUE(normal_from_luminance(eight, 0xFFFFFFFF, 0xFFFFFFFF, 1.0f).empty());
  // A 2 x 2 blur needs four floats and gets three.
  EXPECT_TRUE(gaussian_blur_3x3(std::vector<float>(3), 2, 2).empty());
}

TEST(NormalGen, FlatImagesAreFlat) {
  const std::pair<std::uint32_t, std::uint8_t> cases[] = {{128, 128}, {16, 80}};
  for (const auto& [side, level] : cases) {
    SCOPED_TRACE(side);
    // (128, 128, 255) is the encoded normal pointing straight out of the surface, whatever the
    // grey level.
    const Image map = normal_from_luminance(uniform(side, level), side, side, 1.0f);
    ASSERT_EQ(map.size(), std::size_t{side} * side * 3);
    for (std::size_t i = 0; i < map.size(); i += 3) {
      ASSERT_EQ((std::array<std::uint8_t, 3>{map[i], map[i + 1], map[i + 2]}),
                (std::array<std::uint8_t, 3>{128, 128, 255}));
    }
  }
  // Without relief there is no height map.
  EXPECT_TRUE(height_from_luminance(uniform(128, 80), 128, 128, 1.0f).empty());
}

TEST(NormalGen, SmoothedCheckerboard) {
  const Image board = checkerboard(8, 0, 255);
  const Image map = normal_from_luminance(board, 8, 8, 1.0f);
  ASSERT_EQ(map.size(), 192u);
  // The corners lean by about the same amount on opposite sides of 128: 0x50 = 80 is 48 below, and
  // 0xAF = 175 is 47 above. (3, 3) comes out flat.
  EXPECT_EQ(normal_at(map, 8, 0, 0), (std::array<std::uint8_t, 3>{0x50, 0x50, 0xD8}));
  EXPECT_EQ(normal_at(map, 8, 3, 3), (std::array<std::uint8_t, 3>{0x80, 0x80, 0xFF}));
  EXPECT_EQ(normal_at(map, 8, 7, 7), (std::array<std::uint8_t, 3>{0xAF, 0xAF, 0xD8}));
  EXPECT_EQ(normal_at(map, 8, 1, 1)[1], 0x70);
  EXPECT_EQ(normal_at(map, 8, 1, 2)[1], 0x80);
  // Blue never falls below 128, so every normal faces out of the surface.
  for (std::size_t i = 2; i < map.size(); i += 3) EXPECT_GE(map[i], 128);
  // A second call on the same input must give the same bytes.
  EXPECT_EQ(normal_from_luminance(board, 8, 8, 1.0f), map);

  const Image heights = height_from_luminance(board, 8, 8, 1.0f);
  ASSERT_EQ(heights.size(), 64u);
  // The heights are stretched over the full 0..255 range.
  EXPECT_EQ(*std::min_element(heights.begin(), heights.end()), 0);
  EXPECT_EQ(*std::max_element(heights.begin(), heights.end()), 255);

  const Image grey_board = checkerboard(16, 10, 240);
  const Image grey_heights = height_from_luminance(grey_board, 16, 16, 1.0f);
  EXPECT_EQ(grey_heights.size(), 256u);
  EXPECT_EQ(height_from_luminance(grey_board, 16, 16, 1.0f), grey_heights);
}

TEST(NormalGen, RampLeansAgainstTheSlope) {
  const Image full = ramp(255.0f);
  // The grey level rises with x, so red falls below 128 (0x77) and the normal leans towards
  // smaller x. Green stays 0x80 because nothing changes down a column.
  EXPECT_EQ(normal_at(normal_from_luminance(full, 128, 128, 1.0f), 128, 60, 60),
            (std::array<std::uint8_t, 3>{0x77, 0x80, 0xFE}));

  const Image heights = height_from_luminance(full, 128, 128, 1.0f);
  ASSERT_EQ(heights.size(), 16384u);
  const std::uint8_t* row64 = heights.data() + 64 * 128;
  // The heights are not a copy of the grey levels. Column 64 has grey 129 but height 130, and
  // column 118 has grey 237 but height 238.
  EXPECT_EQ(row64[10], 20);
  EXPECT_EQ(row64[64], 130);
  EXPECT_EQ(row64[118], 238);
  for (std::size_t y = 0; y < 128; ++y) {
    ASSERT_EQ(heights[y * 128], 0) << y;
    ASSERT_EQ(heights[y * 128 + 127], 255) << y;
  }

  // A larger strength moves red further below 128.
  const Image gentle = ramp(200.0f);
  // With the same ramp, strength 0.5 gives red 0x7D (3 below 128) and strength 2.0 gives 0x74 (12
  // below), while blue drops to 0xFE as the tilt grows.
  EXPECT_EQ(normal_at(normal_from_luminance(gentle, 128, 128, 0.5f), 128, 60, 60),
            (std::array<std::uint8_t, 3>{0x7D, 0x80, 0xFF}));
  EXPECT_EQ(normal_at(normal_from_luminance(gentle, 128, 128, 2.0f), 128, 60, 60),
            (std::array<std::uint8_t, 3>{0x74, 0x80, 0xFE}));
}

TEST(NormalGen, BlurClampsAtTheEdges) {
  // A single pixel is its own neighbourhood; 16 x v x 1/16 gives v back.
  EXPECT_EQ(gaussian_blur_3x3(std::vector<float>{0.3f}, 1, 1), std::vector<float>{0.3f});
  // A 1 x 3 column 0, 1, 0: the clamped left and right neighbours repeat the column itself, so
  // the middle pixel gets its whole row (weights 2 + 4 + 2 of 16) and each end the row next to it
  // (1 + 2 + 1 of 16).
  const auto out = gaussian_blur_3x3(std::vector<float>{0.0f, 1.0f, 0.0f}, 1, 3);
  ASSERT_EQ(out.size(), 3u);
  // Exact float equality holds here because each expected value is a multiple of 1/16, which a
  // float represents exactly.
  EXPECT_EQ(out[1], 0.5f);
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(out[2], 0.25f);
}

}  // namespace
}  // namespace quarnell::dat

#include "quarnell/dat/file_type/dxt.hpp"

#include <gtest/gtest.h>

#include <array>
#include <chrono>

#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using Pixel = std::array<std::uint8_t, 4>;

Pixel pixel(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x,
            std::uint32_t y) {
  const std::size_t at = 4 * (std::size_t{y} * width + x);
  return {rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]};
}

// A colour block whose sixteen texels all use `index`.
Bytes& colour_block(Bytes& b, std::uint16_t c0, std::uint16_t c1, std::uint32_t index) {
  std::uint32_t indices = 0;
  for (int k = 0; k < 16; ++k) indices |= index << (2 * k);
  return b.u16(c0).u16(c1).u32(indices);
}

std::vector<std::uint8_t> dxt1_block(std::uint16_t c0, std::uint16_t c1, std::uint32_t index) {
  Bytes b;
  return colour_block(b, c0, c1, index).take();
}

TEST(Dxt1, ColourModes) {
  struct Case {
    const char* name;
    std::uint16_t c0, c1;
    std::uint32_t index;
    Pixel expected;
  };
  const Case cases[] = {
      {"four colours: c0", 0xF800, 0x001F, 0, {255, 0, 0, 255}},
      {"four colours: c1", 0xF800, 0x001F, 1, {0, 0, 255, 255}},
      {"four colours: two thirds c0", 0xF800, 0x001F, 2, {170, 0, 85, 255}},
      {"four colours: two thirds c1", 0xF800, 0x001F, 3, {85, 0, 170, 255}},
      {"three colours: half way", 0x001F, 0xF800, 2, {127, 0, 127, 255}},
      {"three colours: transparent black", 0x001F, 0xF800, 3, {0, 0, 0, 0}},
      {"equal endpoints select three colours", 0, 0, 3, {0, 0, 0, 0}},
      // The block formats' rounding: 5-bit 3 gives 25, 5-bit 20 gives 164, 6-bit 53 gives 214.
      {"endpoint expansion", (3 << 11) | (53 << 5) | 20, 0, 0, {25, 214, 164, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto rgba = decompress_dxt1(dxt1_block(c.c0, c.c1, c.index), 4, 4);
    ASSERT_EQ(rgba.size(), 64u);
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(pixel(rgba, 4, i % 4, i / 4), c.expected);
  }
}

TEST(Dxt1, EndpointExpansionTables) {
  const int expand5[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,
                           90,  99,  107, 115, 123, 132, 140, 148, 156, 164, 173,
                           181, 189, 197, 205, 214, 222, 230, 238, 247, 255};
  for (std::uint16_t v = 0; v < 32; ++v) {
    // Red from c0 and blue from c1 through index 0 and 1 of a four-colour block.
    const auto red = decompress_dxt1(dxt1_block(static_cast<std::uint16_t>(v << 11 | 0x7FF), 0, 0), 1, 1);
    EXPECT_EQ(red[0], expand5[v]) << v;
    const auto blue = decompress_dxt1(dxt1_block(0xFFFF, v, 1), 1, 1);
    EXPECT_EQ(blue[2], expand5[v]) << v;
  }
  for (std::uint16_t v = 0; v < 64; ++v) {
    const int expected = 4 * v + (v <= 10 ? 0 : v <= 31 ? 1 : v <= 53 ? 2 : 3);
    const auto green = decompress_dxt1(dxt1_block(static_cast<std::uint16_t>(0xF800 | v << 5), 0, 0), 1, 1);
    EXPECT_EQ(green[1], expected) << v;
  }
}

TEST(Dxt1, BlockWalkAndClipping) {
  // Texel k of a block is at column k & 3, row k >> 2: index 1 only on texel 6 (column 2, row 1).
  const auto one_texel = Bytes().u16(0xF800).u16(0x001F).u32(1u << 12).take();
  auto rgba = decompress_dxt1(one_texel, 4, 4);
  EXPECT_EQ(pixel(rgba, 4, 2, 1), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixel(rgba, 4, 1, 2), (Pixel{255, 0, 0, 255}));

  // 3 x 3: one block, its outer texels dropped.
  EXPECT_EQ(decompress_dxt1(dxt1_block(0xF800, 0x001F, 0), 3, 3).size(), 36u);

  // 8 x 4 with one block of data: the right half stays transparent black.
  rgba = decompress_dxt1(dxt1_block(0xF800, 0x001F, 0), 8, 4);
  ASSERT_EQ(rgba.size(), 128u);
  EXPECT_EQ(pixel(rgba, 8, 3, 3), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(rgba, 8, 4, 0), (Pixel{0, 0, 0, 0}));

  // 5 x 5: a 2 x 2 grid; only column and row 4 of the outer blocks reach the image.
  Bytes grid;
  colour_block(grid, 0xF800, 0, 0);   // red
  colour_block(grid, 0x07E0, 0, 0);   // green
  colour_block(grid, 0x001F, 1, 0);   // blue
  colour_block(grid, 0xFFFF, 0, 0);   // white
  grid.u32(0xDEADBEEF);               // past the grid: ignored
  rgba = decompress_dxt1(grid.take(), 5, 5);
  ASSERT_EQ(rgba.size(), 100u);
  EXPECT_EQ(pixel(rgba, 5, 3, 3), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(rgba, 5, 4, 0), (Pixel{0, 255, 0, 255}));
  EXPECT_EQ(pixel(rgba, 5, 0, 4), (Pixel{0, 0, 255, 255}));
  EXPECT_EQ(pixel(rgba, 5, 4, 4), (Pixel{255, 255, 255, 255}));

  // A block cut short is not decoded.
  EXPECT_EQ(decompress_dxt1(hex("00 f8 1f 00 00 00 00"), 4, 4), std::vector<std::uint8_t>(64));
  EXPECT_TRUE(decompress_dxt1({}, 0, 7).empty());
}

TEST(Dxt1, RefusesImagesPastThePixelLimitWithAnEmptyList) {
  EXPECT_TRUE(decompress_dxt1({}, 0xFFFFFFFF, 0xFFFFFFFF).empty());
  EXPECT_TRUE(decompress_dxt5({}, 4097, 4096).empty());
  EXPECT_TRUE(decompress_dxt3({}, 0xFFFFFFFF, 0).empty());
}

TEST(Dxt1, AZeroWidthImageEndsAtOnceWhateverItsHeight) {
  // No block row of a zero-width image holds a block: walking its 2^30 rows used to take seconds.
  const auto start = std::chrono::steady_clock::now();
  for (auto* decompress : {decompress_dxt1, decompress_dxt3, decompress_dxt5}) {
    EXPECT_TRUE(decompress(hex("00 f8 1f 00 00 00 00 00"), 0, 0xFFFFFFFF).empty());
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(Dxt3, FourBitAlphaAndAlwaysFourColours) {
  auto rgba = decompress_dxt3(hex("ff 00 00 00 00 00 00 00  00 f8 1f 00 00 00 00 00"), 4, 4);
  ASSERT_EQ(rgba.size(), 64u);
  EXPECT_EQ(pixel(rgba, 4, 0, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(rgba, 4, 1, 0), (Pixel{255, 0, 0, 255}));
  EXPECT_EQ(pixel(rgba, 4, 2, 0), (Pixel{255, 0, 0, 0}));  // low nibble of byte 1

  // Nibble k: texel k's alpha is 17 x k; c0 <= c1 with index 3 is a blend, never transparent.
  Bytes block;
  for (int k = 0; k < 16; k += 2) block.u8(static_cast<std::uint8_t>(k | (k + 1) << 4));
  colour_block(block, 0x001F, 0xF800, 3);
  rgba = decompress_dxt3(block.take(), 4, 4);
  for (std::uint32_t k = 0; k < 16; ++k) {
    EXPECT_EQ(pixel(rgba, 4, k % 4, k / 4), (Pixel{170, 0, 85, static_cast<std::uint8_t>(17 * k)}));
  }
}

TEST(Dxt5, InterpolatedAlpha) {
  // Alpha indices 0 to 7 on texels 0 to 7, as one 48-bit little-endian value.
  std::uint64_t bits = 0;
  for (std::uint64_t k = 0; k < 8; ++k) bits |= k << (3 * k);
  auto block = [&](std::uint8_t a0, std::uint8_t a1) {
    Bytes b;
    b.u8(a0).u8(a1);
    for (int i = 0; i < 6; ++i) b.u8(static_cast<std::uint8_t>(bits >> (8 * i)));
    return colour_block(b, 0xF800, 0x001F, 0).take();
  };
  struct Case {
    std::uint8_t a0, a1;
    std::array<int, 8> alphas;
  };
  const Case cases[] = {
      {255, 0, {255, 0, 218, 182, 145, 109, 72, 36}},  // eight values
      {0, 255, {0, 255, 51, 102, 153, 204, 0, 255}},   // six values, then 0 and 255
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a0);
    const auto rgba = decompress_dxt5(block(c.a0, c.a1), 4, 4);
    for (std::uint32_t k = 0; k < 8; ++k) {
      EXPECT_EQ(pixel(rgba, 4, k % 4, k / 4), (Pixel{255, 0, 0, static_cast<std::uint8_t>(c.alphas[k])}));
    }
  }
  const auto opaque = decompress_dxt5(hex("ff 00 00 00 00 00 00 00  00 f8 1f 00 00 00 00 00"), 4, 4);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(pixel(opaque, 4, i % 4, i / 4)[3], 255);
}

}  // namespace
}  // namespace quarnell::dat

#include "quarnell/dat/file_type/dxt.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "quarnell/dat/image.hpp"

namespace quarnell::dat {

namespace {

using Texel = std::array<std::uint8_t, 4>;
// The sixteen decoded texels of one block, row by row: texel k is at column k & 3, row k >> 2.
using BlockTexels = std::array<Texel, 16>;
static_assert(sizeof(BlockTexels) == 64, "a block's texels are copied row by row as bytes");

std::uint16_t load_u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t load_u32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}

// 5- and 6-bit endpoint channels widened to 8 bits by the block formats' rounding rule (not the
// bit replication of the 16-bit texture formats: 5-bit 3 gives 25 here, 24 there).
std::uint8_t expand5(std::uint32_t v) {
  const std::uint32_t t = 255 * v;
  return static_cast<std::uint8_t>((t + 16 + ((t + 16) >> 5)) >> 5);
}

std::uint8_t expand6(std::uint32_t v) {
  const std::uint32_t t = 255 * v;
  return static_cast<std::uint8_t>((t + 32 + ((t + 32) >> 6)) >> 6);
}

Texel expand565(std::uint16_t c) {
  return {expand5(c >> 11), expand6((c >> 5) & 63), expand5(c & 31), 255};
}

// Each channel of (a_weight x a + b_weight x b) / divisor, truncated; alpha stays opaque.
Texel blend(const Texel& a, std::uint32_t a_weight, const Texel& b, std::uint32_t b_weight,
            std::uint32_t divisor) {
  Texel out{0, 0, 0, 255};
  for (int ch = 0; ch < 3; ++ch) {
    out[ch] = static_cast<std::uint8_t>((a_weight * a[ch] + b_weight * b[ch]) / divisor);
  }
  return out;
}

// The colour half of a block (8 bytes: two 5-6-5 endpoints, then 2-bit indices) written into all
// sixteen texels. Only DXT1 knows the three-colour mode, chosen when c0 <= c1 before expansion.
void decode_colour_block(const std::uint8_t* block, bool three_colour_allowed, BlockTexels& texels) {
  const std::uint16_t c0 = load_u16(block);
  const std::uint16_t c1 = load_u16(block + 2);
  const Texel e0 = expand565(c0);
  const Texel e1 = expand565(c1);
  std::array<Texel, 4> colours;
  colours[0] = e0;
  colours[1] = e1;
  if (three_colour_allowed && c0 <= c1) {
    colours[2] = blend(e0, 1, e1, 1, 2);
    colours[3] = {0, 0, 0, 0};
  } else {
    colours[2] = blend(e0, 2, e1, 1, 3);
    colours[3] = blend(e0, 1, e1, 2, 3);
  }
  const std::uint32_t indices = load_u32(block + 4);
  for (unsigned k = 0; k < 16; ++k) texels[k] = colours[(indices >> (2 * k)) & 3];
}

void decode_dxt1_block(const std::uint8_t* block, BlockTexels& texels) {
  decode_colour_block(block, true, texels);
}

// Sixteen 4-bit alphas, texel k in byte k >> 1 (low nibble for even k), scaled by 17.
void decode_dxt3_block(const std::uint8_t* block, BlockTexels& texels) {
  decode_colour_block(block + 8, false, texels);
  for (unsigned k = 0; k < 16; ++k) {
    const unsigned nibble = (block[k >> 1] >> ((k & 1) * 4)) & 15;
    texels[k][3] = static_cast<std::uint8_t>(17 * nibble);
  }
}

// Two alpha endpoints and 3-bit indices into eight values interpolated between them (a0 > a1), or
// six values plus 0 and 255 (a0 <= a1).
void decode_dxt5_block(const std::uint8_t* block, BlockTexels& texels) {
  decode_colour_block(block + 8, false, texels);
  const std::uint32_t a0 = block[0];
  const std::uint32_t a1 = block[1];
  std::array<std::uint8_t, 8> alphas{static_cast<std::uint8_t>(a0), static_cast<std::uint8_t>(a1)};
  if (a0 > a1) {
    for (std::uint32_t i = 2; i < 8; ++i) {
      alphas[i] = static_cast<std::uint8_t>(((8 - i) * a0 + (i - 1) * a1) / 7);
    }
  } else {
    for (std::uint32_t i = 2; i < 6; ++i) {
      alphas[i] = static_cast<std::uint8_t>(((6 - i) * a0 + (i - 1) * a1) / 5);
    }
    alphas[6] = 0;
    alphas[7] = 255;
  }
  std::uint64_t bits = 0;
  for (int i = 5; i >= 0; --i) bits = bits << 8 | block[2 + i];
  for (unsigned k = 0; k < 16; ++k) texels[k][3] = alphas[(bits >> (3 * k)) & 7];
}

// The block walk shared by the three formats: blocks in stored order until the grid is done or the
// next block would run past the data.
template <std::size_t kBlockBytes, class DecodeBlock>
std::vector<std::uint8_t> decode_blocks(std::span<const std::uint8_t> data, std::uint32_t width,
                                        std::uint32_t height, DecodeBlock decode_block) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  // An empty image is done: with a width of 0 the walk below would visit up to 2^30 block rows
  // that hold no block.
  if (pixels == 0 || pixels > kMaxImagePixels) return {};
  std::vector<std::uint8_t> out(pixels * 4);
  const std::uint64_t blocks_across = (std::uint64_t{width} + 3) / 4;
  const std::uint64_t blocks_down = (std::uint64_t{height} + 3) / 4;
  const std::size_t row_bytes = std::size_t{width} * 4;
  BlockTexels texels;
  std::size_t offset = 0;
  for (std::uint64_t by = 0; by < blocks_down; ++by) {
    for (std::uint64_t bx = 0; bx < blocks_across; ++bx) {
      if (data.size() - offset < kBlockBytes) return out;
      decode_block(data.data() + offset, texels);
      offset += kBlockBytes;
      const std::size_t x0 = bx * 4;
      const std::size_t y0 = by * 4;
      const std::size_t columns = std::min<std::size_t>(4, width - x0);
      const std::size_t rows = std::min<std::size_t>(4, height - y0);
      for (std::size_t row = 0; row < rows; ++row) {
        std::memcpy(out.data() + (y0 + row) * row_bytes + x0 * 4,
                    reinterpret_cast<const std::uint8_t*>(texels.data() + row * 4), columns * 4);
      }
    }
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> decompress_dxt1(std::span<const std::uint8_t> data, std::uint32_t width,
                                          std::uint32_t height) {
  return decode_blocks<8>(data, width, height, decode_dxt1_block);
}

std::vector<std::uint8_t> decompress_dxt3(std::span<const std::uint8_t> data, std::uint32_t width,
                                          std::uint32_t height) {
  return decode_blocks<16>(data, width, height, decode_dxt3_block);
}

std::vector<std::uint8_t> decompress_dxt5(std::span<const std::uint8_t> data, std::uint32_t width,
                                          std::uint32_t height) {
  return decode_blocks<16>(data, width, height, decode_dxt5_block);
}

}  // namespace quarnell::dat

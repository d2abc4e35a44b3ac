// DXT1, DXT3 and DXT5 block data (BC1, BC2, BC3) decoded to RGBA8.
//
// Blocks of 4 x 4 texels are stored one after another, block rows from the top and blocks of a row
// from the left. The output always holds width x height pixels and starts transparent black: data
// that ends early leaves the undecoded blocks (0, 0, 0, 0), and texels of edge blocks that fall
// outside the image are decoded and dropped. These functions report nothing; an image of more than
// kMaxImagePixels pixels is refused with an empty list before anything is reserved (callers that
// must tell it apart from an empty image check the size first).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quarnell::dat {

std::vector<std::uint8_t> decompress_dxt1(std::span<const std::uint8_t> data, std::uint32_t width,
                                          std::uint32_t height);
std::vector<std::uint8_t> decompress_dxt3(std::span<const std::uint8_t> data, std::uint32_t width,
                                          std::uint32_t height);
std::vector<std::uint8_t> decompress_dxt5(std::span<const std::uint8_t> data, std::uint32_t width,
                                          std::uint32_t height);

}  // namespace quarnell::dat

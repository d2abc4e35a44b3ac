// Relief from brightness: a tangent-space normal map and a height map derived from an RGBA8 image's
// luminance. Pure functions: bad dimensions or a short input give an empty list, never an error.
//
// Every step is 32-bit float arithmetic in a fixed order; the bytes match only with that order.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace quarnell::dat {

// Three bytes a pixel (the x, y and z components mapped to 0..255); a flat neighbourhood encodes as
// (128, 128, 255). Empty when width x height is 0 or `rgba` holds fewer than 4 bytes a pixel.
std::vector<std::uint8_t> normal_from_luminance(std::span<const std::uint8_t> rgba,
                                                std::uint32_t width, std::uint32_t height,
                                                float strength);

// One byte a pixel, each row integrated from the left and the whole map stretched to 0..255.
// Empty as above, and also for an image without relief.
std::vector<std::uint8_t> height_from_luminance(std::span<const std::uint8_t> rgba,
                                                std::uint32_t width, std::uint32_t height,
                                                float strength);

// The 3 x 3 binomial blur (1 2 1 / 2 4 2 / 1 2 1, over 16) with neighbours clamped to the edge.
// Empty when `plane` holds fewer than width x height values.
std::vector<float> gaussian_blur_3x3(std::span<const float> plane, std::uint32_t width,
                                     std::uint32_t height);

}  // namespace quarnell::dat

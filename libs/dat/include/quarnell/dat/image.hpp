// What the image code shares: the pixel limit of decoded images, the checked pixel count of an
// RGBA8 buffer and the luminance weights.
//
// An RGBA8 image is a plain byte list: four bytes a pixel (red, green, blue, alpha), pixels row
// after row from the top, each row from left to right.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace quarnell::dat {

// The largest image, in pixels, that a decoder sizes from stored dimensions alone (block data and
// JPEG streams, whose size does not bound the image): 4096 x 4096, a 64 MiB RGBA8 image. Formats
// whose pixels are all stored need no limit: their input bounds their output.
inline constexpr std::uint64_t kMaxImagePixels = std::uint64_t{4096} * 4096;

// width x height when both are non-zero and `rgba` holds at least four bytes for each of those
// pixels; nothing otherwise. Bytes past the image are ignored.
inline std::optional<std::uint64_t> rgba8_pixel_count(std::span<const std::uint8_t> rgba,
                                                      std::uint32_t width, std::uint32_t height) {
  const std::uint64_t pixels = std::uint64_t{width} * height;  // cannot overflow 64 bits
  if (pixels == 0 || pixels > rgba.size() / 4) return std::nullopt;
  return pixels;
}

// Luminance of channels scaled to 0..1: the red and green terms are added first, the blue term
// last. Callers get identical bits only by keeping this order, in the precision they pass.
template <class Real>
Real luminance(Real r, Real g, Real b) {
  return (r * Real(0.299) + g * Real(0.587)) + b * Real(0.114);
}

}  // namespace quarnell::dat

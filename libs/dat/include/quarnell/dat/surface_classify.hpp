// A coarse material category for a surface, from the colour statistics of its RGBA8 image and its
// surface type bits. Pure functions without errors: bad dimensions give all-zero statistics.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include <fmt/format.h>

namespace quarnell::dat {

struct SurfaceStats {
  std::array<float, 3> mean{};     // red, green, blue, each 0..1
  std::array<float, 3> std_dev{};  // population standard deviation of each channel
  float luminance = 0;             // mean luminance, 0..1
  float variance = 0;              // variance of the luminance, never negative
  float dominant_hue = 0;          // hue of the mean colour in degrees, 0..360
  float saturation = 0;            // saturation of the mean colour, 0..1

  friend bool operator==(const SurfaceStats&, const SurfaceStats&) = default;
};

// Carried and compared as its code. Cloth, Brick and Tile are never produced by classify.
enum class SurfaceCategory : std::uint8_t {
  Stone = 0,
  Wood = 1,
  Metal = 2,
  Sand = 3,
  Lava = 4,
  Water = 5,
  Foliage = 6,
  Cloth = 7,
  Dirt = 8,
  Snow = 9,
  Brick = 10,
  Tile = 11,
  Generic = 12,
};

std::string_view surface_category_name(SurfaceCategory category);
// The category of a code; nothing for codes past 12.
std::optional<SurfaceCategory> surface_category_from_code(std::uint8_t code);

// Statistics of width x height RGBA8 pixels (alpha ignored); all zero when that is no pixel or
// `rgba` is shorter than 4 bytes a pixel.
SurfaceStats compute_stats(std::span<const std::uint8_t> rgba, std::uint32_t width,
                           std::uint32_t height);

// The first of a fixed list of rules that holds. Of `flags` (a surface type) only Base1ClipMap
// (0x4), Translucent (0x10) and Luminous (0x40) are looked at.
SurfaceCategory classify(const SurfaceStats& stats, std::uint32_t flags);

}  // namespace quarnell::dat

template <>
struct fmt::formatter<quarnell::dat::SurfaceCategory> : fmt::formatter<std::string_view> {
  auto format(quarnell::dat::SurfaceCategory c, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(quarnell::dat::surface_category_name(c), ctx);
  }
};

/*
 * Turns an RGBA8 image into colour statistics and picks a surface category from them and the
 * surface's flags; it also converts categories to display names and from byte codes. compute_stats
 * makes two passes over the pixels. The first gathers channel and luminance means and the
 * luminance variance, and the second gathers per-channel standard deviations around those means.
 * The hue and saturation of the mean colour are added last. classify reads only those statistics
 * and three flag bits, testing its rules in a fixed order so that the first match wins.
 */
#include "quarnell/dat/surface_classify.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "quarnell/dat/file_type/surface.hpp"
#include "quarnell/dat/image.hpp"

namespace quarnell::dat {

std::string_view surface_category_name(SurfaceCategory category) {
  switch (category) {
    case SurfaceCategory::Stone: return "Stone";
    case SurfaceCategory::Wood: return "Wood";
    case SurfaceCategory::Metal: return "Metal";
    case SurfaceCategory::Sand: return "Sand";
    case SurfaceCategory::Lava: return "Lava";
    case SurfaceCategory::Water: return "Water";
    case SurfaceCategory::Foliage: return "Foliage";
    case SurfaceCategory::Cloth: return "Cloth";
    case SurfaceCategory::Dirt: return "Dirt";
    case SurfaceCategory::Snow: return "Snow";
    case SurfaceCategory::Brick: return "Brick";
    case SurfaceCategory::Tile: return "Tile";
    case SurfaceCategory::Generic: return "Generic";
  }
  // Reached only for a value that matches no enumerator, such as one cast from an out-of-range
  // integer.
  return "?";
}

std::optional<SurfaceCategory> surface_category_from_code(std::uint8_t code) {
  // Any code up to Generic's numeric value is cast directly; larger codes give nullopt.
  if (code > static_cast<std::uint8_t>(SurfaceCategory::Generic)) return std::nullopt;
  return static_cast<SurfaceCategory>(code);
}

namespace {

// Hue (degrees) and saturation of a colour, in 32-bit arithmetic. A near-black or grey colour has
// neither. Red wins a tie for the largest channel, then green.
void hue_and_saturation(float r, float g, float b, SurfaceStats& stats) {
  const float max = std::max({r, g, b});
  const float min = std::min({r, g, b});
  // On either early return the stats keep whatever hue and saturation they already hold.
  if (max <= FLT_EPSILON) return;
  const float d = max - min;
  if (d <= FLT_EPSILON) return;
  float h = 0;
  if (max == r) {
    // fmod keeps the sign: r = 1, g = 0, b = 0.5 gives d = 1 and h = -0.5, so degrees is -30 and
    // becomes 330 on the next step.
    h = std::fmod((g - b) / d, 6.0f);
  } else if (max == g) {
    h = (b - r) / d + 2.0f;
  } else {
    h = (r - g) / d + 4.0f;
  }
  float degrees = h * 60.0f;
  if (degrees < 0.0f) degrees += 360.0f;
  stats.dominant_hue = degrees;
  stats.saturation = d / max;
}

}  // namespace

SurfaceStats compute_stats(std::span<const std::uint8_t> rgba, std::uint32_t width,
                           std::uint32_t height) {
  SurfaceStats stats;
  const auto pixels = rgba8_pixel_count(rgba, width, height);
  // A buffer that rgba8_pixel_count rejects yields the default-constructed stats.
  if (!pixels) return stats;
  const double n = static_cast<double>(*pixels);
  const auto channel = [&](std::uint64_t i, int c) { return rgba[4 * i + c] / 255.0; };

  double sums[3] = {0, 0, 0};
  double sum_y = 0;
  double sum_y2 = 0;
  for (std::uint64_t i = 0; i < *pixels; ++i) {
    const double r = channel(i, 0);
    const double g = channel(i, 1);
    const double b = channel(i, 2);
    const double y = luminance(r, g, b);
    sums[0] += r;
    sums[1] += g;
    sums[2] += b;
    sum_y += y;
    sum_y2 += y * y;
  }
  double means[3];
  for (int c = 0; c < 3; ++c) means[c] = sums[c] / n;
  const double mean_y = sum_y / n;
  // This is the mean of squares minus the squared mean; rounding can leave it slightly below zero,
  // hence the clamp.
  const double variance = std::max(sum_y2 / n - mean_y * mean_y, 0.0);

  double squares[3] = {0, 0, 0};
  // The second pass measures squared distance from the finished means rather than using the
  // one-pass formula.
  for (std::uint64_t i = 0; i < *pixels; ++i) {
    for (int c = 0; c < 3; ++c) {
      const double delta = channel(i, c) - means[c];
      squares[c] += delta * delta;
    }
  }
  for (int c = 0; c < 3; ++c) {
    stats.mean[c] = static_cast<float>(means[c]);
    stats.std_dev[c] = static_cast<float>(std::sqrt(squares[c] / n));
  }
  stats.luminance = static_cast<float>(mean_y);
  stats.variance = static_cast<float>(variance);
  // Hue comes from the mean colour, not from each pixel, so a texture of red and green patches is
  // judged by their average.
  hue_and_saturation(stats.mean[0], stats.mean[1], stats.mean[2], stats);
  return stats;
}

SurfaceCategory classify(const SurfaceStats& s, std::uint32_t flags) {
  const float r = s.mean[0];
  const float g = s.mean[1];
  const float b = s.mean[2];
  const float lum = s.luminance;
  const float var = s.variance;
  const float hue = s.dominant_hue;
  const float sat = s.saturation;
  const bool clip_map = (flags & surface_type::Base1ClipMap) != 0;
  const bool translucent = (flags & surface_type::Translucent) != 0;
  const bool luminous = (flags & surface_type::Luminous) != 0;

  // A luminous, non-translucent, strongly red, low-variance texture is Lava before any brown rule
  // sees it.
  if (luminous && r > 0.4f && r > 1.2f * g && !translucent && r > 1.5f * b && var < 0.05f) {
    return SurfaceCategory::Lava;
  }
  if (b > 0.2f && b > g && b > r && translucent) return SurfaceCategory::Water;
  if ((g > b && g > r && clip_map && sat > 0.15f) || (g > r && g > b && sat > 0.3f)) {
    return SurfaceCategory::Foliage;
  }
  if (sat < 0.12f && lum > 0.78f && var < 0.02f) return SurfaceCategory::Snow;
  if (var < 0.06f && lum >= 0.55f && sat >= 0.2f && sat <= 0.5f && hue >= 30.0f && hue <= 60.0f) {
    return SurfaceCategory::Sand;
  }
  // Reddish colours: this rule outranks the broader brown rule below.
  if (r > 1.4f * g && r > 1.4f * b && hue >= 5.0f && hue <= 50.0f) {
    // Worked: mean (0.5, 0.3, 0.2) has r above 1.4g and 1.4b and a hue of 20 degrees. It is Wood
    // when luminance is under 0.35 and Dirt otherwise.
    return lum < 0.35f ? SurfaceCategory::Wood : SurfaceCategory::Dirt;
  }
  if (hue >= 15.0f && hue <= 55.0f && var < 0.13f && sat >= 0.1f && sat <= 0.65f) {
    if (lum < 0.35f) return SurfaceCategory::Wood;
    // Brownish textures with luminance 0.55 or above match neither branch and fall through to the
    // grey rules.
    if (lum < 0.55f) return SurfaceCategory::Dirt;
  }
  if (sat < 0.12f && lum > 0.45f && var < 0.025f) return SurfaceCategory::Metal;
  // Two Stone rules: first a flat mid-grey range, then any busier, low-saturation texture that is
  // not near black.
  if (lum >= 0.1f && lum <= 0.65f && sat < 0.2f && var < 0.04f) return SurfaceCategory::Stone;
  if (var >= 0.025f && sat < 0.25f && lum >= 0.1f) return SurfaceCategory::Stone;
  // Anything else ends here, including dark textures under luminance 0.1 that matched nothing
  // above.
  return SurfaceCategory::Generic;
}

}  // namespace quarnell::dat

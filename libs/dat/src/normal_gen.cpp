#include "quarnell/dat/normal_gen.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "quarnell/dat/image.hpp"

namespace quarnell::dat {

namespace {

// A plane of one float a pixel, read with neighbours clamped to the edge.
class Plane {
 public:
  Plane(std::span<const float> values, std::uint32_t width, std::uint32_t height)
      : values_(values), width_(width), height_(height) {}

  // The 3 x 3 neighbourhood of (x, y); "top" is the row above (smaller y).
  struct Neighbourhood {
    float tl, t, tr, l, c, r, bl, b, br;
  };

  Neighbourhood around(std::uint32_t x, std::uint32_t y) const {
    const std::uint32_t xm = x == 0 ? 0 : x - 1;
    const std::uint32_t xp = std::min(x + 1, width_ - 1);
    const std::uint32_t ym = y == 0 ? 0 : y - 1;
    const std::uint32_t yp = std::min(y + 1, height_ - 1);
    return {at(xm, ym), at(x, ym), at(xp, ym), at(xm, y), at(x, y),
            at(xp, y),  at(xm, yp), at(x, yp), at(xp, yp)};
  }

 private:
  float at(std::uint32_t x, std::uint32_t y) const {
    return values_[std::size_t{y} * width_ + x];
  }

  std::span<const float> values_;
  std::uint32_t width_;
  std::uint32_t height_;
};

// The Sobel sums of the four sides of a neighbourhood.
struct SideSums {
  float left, right, top, bottom;
};

// roundf, then clamped to a byte; NaN becomes 0.
std::uint8_t to_byte(float v) {
  const float rounded = std::roundf(v);
  if (!(rounded > 0.0f)) return 0;
  if (rounded >= 255.0f) return 255;
  return static_cast<std::uint8_t>(rounded);
}

}  // namespace

std::vector<float> gaussian_blur_3x3(std::span<const float> plane, std::uint32_t width,
                                     std::uint32_t height) {
  const std::uint64_t pixels = std::uint64_t{width} * height;
  if (pixels == 0 || plane.size() < pixels) return {};
  const Plane in(plane, width, height);
  std::vector<float> out(pixels);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto n = in.around(x, y);
      const float sum =
          (((((((((n.t + n.t) + n.tl) + n.tr) + (n.l + n.l)) + 4.0f * n.c) + (n.r + n.r)) + n.bl) +
            (n.b + n.b)) +
           n.br);
      out[std::size_t{y} * width + x] = sum * 0.0625f;
    }
  }
  return out;
}

namespace {

// The front end both maps share: the luminance of each pixel, smoothed when either side is 64
// pixels or less, read as the Sobel sums of each pixel's clamped neighbourhood.
class SobelField {
 public:
  // Nothing when width x height is 0 or `rgba` is short.
  static std::optional<SobelField> of(std::span<const std::uint8_t> rgba, std::uint32_t width,
                                      std::uint32_t height) {
    const auto pixels = rgba8_pixel_count(rgba, width, height);
    if (!pixels) return std::nullopt;
    std::vector<float> plane(*pixels);
    for (std::uint64_t i = 0; i < *pixels; ++i) {
      const std::uint8_t* p = rgba.data() + 4 * i;
      plane[i] = luminance(float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f);
    }
    if (width < 65 || height < 65) plane = gaussian_blur_3x3(plane, width, height);
    return SobelField(std::move(plane), width, height);
  }

  std::uint64_t pixels() const { return luminance_.size(); }

  SideSums at(std::uint32_t x, std::uint32_t y) const {
    const auto n = Plane(luminance_, width_, height_).around(x, y);
    return {(n.tl + (n.l + n.l)) + n.bl, (n.tr + (n.r + n.r)) + n.br, (n.tl + (n.t + n.t)) + n.tr,
            (n.bl + (n.b + n.b)) + n.br};
  }

 private:
  SobelField(std::vector<float> luminance, std::uint32_t width, std::uint32_t height)
      : luminance_(std::move(luminance)), width_(width), height_(height) {}

  std::vector<float> luminance_;
  std::uint32_t width_;
  std::uint32_t height_;
};

}  // namespace

std::vector<std::uint8_t> normal_from_luminance(std::span<const std::uint8_t> rgba,
                                                std::uint32_t width, std::uint32_t height,
                                                float strength) {
  const auto field = SobelField::of(rgba, width, height);
  if (!field) return {};
  std::vector<std::uint8_t> out(field->pixels() * 3);
  std::uint8_t* dst = out.data();
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x, dst += 3) {
      const SideSums s = field->at(x, y);
      float nx = (s.left - s.right) * strength;
      float ny = (s.top - s.bottom) * strength;
      const float q = nx * nx + ny * ny;
      if (q > 1.0f) {
        // The in-plane part is shortened to 0.999, not 1, so that z keeps a little height.
        const float k = 1.0f / std::sqrt(q);
        nx = (nx * k) * 0.999f;
        ny = (ny * k) * 0.999f;
      }
      const float nz = std::sqrt(std::max((1.0f - nx * nx) - ny * ny, 0.0f));
      dst[0] = to_byte(((nx + 1.0f) * 0.5f) * 255.0f);
      dst[1] = to_byte(((ny + 1.0f) * 0.5f) * 255.0f);
      dst[2] = to_byte(nz * 255.0f);
    }
  }
  return out;
}

std::vector<std::uint8_t> height_from_luminance(std::span<const std::uint8_t> rgba,
                                                std::uint32_t width, std::uint32_t height,
                                                float strength) {
  const auto field = SobelField::of(rgba, width, height);
  if (!field) return {};
  // Each row integrates its slopes from the left; column 0 starts at 0 and its slope is unused.
  std::vector<float> heights(field->pixels());
  for (std::uint32_t y = 0; y < height; ++y) {
    float* row = heights.data() + std::size_t{y} * width;
    row[0] = 0.0f;
    for (std::uint32_t x = 1; x < width; ++x) {
      const SideSums s = field->at(x, y);
      row[x] = row[x - 1] + (s.right - s.left) * strength;
    }
  }
  float lo = std::numeric_limits<float>::infinity();
  float hi = -std::numeric_limits<float>::infinity();
  for (float h : heights) {
    if (h < lo) lo = h;
    if (h > hi) hi = h;
  }
  const float range = hi - lo;
  if (!std::isfinite(range) || std::fabs(range) < 1e-6f) return {};
  std::vector<std::uint8_t> out(heights.size());
  for (std::size_t i = 0; i < heights.size(); ++i) {
    out[i] = to_byte(((heights[i] - lo) / range) * 255.0f);
  }
  return out;
}

}  // namespace quarnell::dat

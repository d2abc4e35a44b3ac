// Image records on arbitrary bytes: every decoder must fail cleanly or succeed. A texture that
// decodes is converted to RGBA8 with a palette source that serves palettes of varied sizes (and
// refuses some identifiers), and the image it gives must have the size its format promises; small
// images go on through the luminance maps and the colour statistics.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "quarnell/dat/file_type/dxt.hpp"
#include "quarnell/dat/file_type/palette.hpp"
#include "quarnell/dat/file_type/palette_set.hpp"
#include "quarnell/dat/file_type/surface.hpp"
#include "quarnell/dat/file_type/surface_texture.hpp"
#include "quarnell/dat/file_type/texture.hpp"
#include "quarnell/dat/normal_gen.hpp"
#include "quarnell/dat/surface_classify.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

// Identifiers with the top bit set are missing; any other names a palette of (id & 0x1FF) colours.
TextureResult<Palette> fetch_palette(std::uint32_t id) {
  if (id & 0x80000000u) return std::unexpected(TextureDecodeError::palette_fetch("NotFound"));
  Palette palette{id, std::vector<std::uint32_t>(id & 0x1FF)};
  for (std::uint32_t i = 0; i < palette.colors.size(); ++i) palette.colors[i] = i * 0x01030507u;
  return palette;
}

// What one conversion may hold at its peak: the largest image sized from stored dimensions alone
// (64 MiB of RGBA8) and the JPEG decoder's working memory beside it.
constexpr std::uint64_t kConversionHeap = std::uint64_t{80} << 20;

void convert(const Texture& texture) {
  fuzz::allow_heap(kConversionHeap);
  auto rgba = texture.to_rgba8(fetch_palette);
  if (!rgba) return;
  const auto format = texture.pixel_format();
  if (format != SurfacePixelFormat::CustomRawJpeg) {
    // Every other format gives exactly width x height pixels.
    const std::uint64_t pixels = std::uint64_t(std::int64_t{texture.width}) *
                                 std::uint64_t(std::int64_t{texture.height});
    if (rgba->size() != pixels * 4) std::abort();
  }
  if (rgba->size() % 4 != 0) std::abort();
  if (texture.width > 0 && texture.height > 0 && rgba->size() <= 4 * 4096 &&
      format != SurfacePixelFormat::CustomRawJpeg) {
    const auto w = static_cast<std::uint32_t>(texture.width);
    const auto h = static_cast<std::uint32_t>(texture.height);
    if (normal_from_luminance(*rgba, w, h, 1.5f).size() != rgba->size() / 4 * 3) std::abort();
    const auto heights = height_from_luminance(*rgba, w, h, 1.0f);
    if (!heights.empty() && heights.size() != rgba->size() / 4) std::abort();
    (void)classify(compute_stats(*rgba, w, h), texture.format_raw);
  }
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (auto texture = Texture::unpack(bytes)) convert(*texture);
  (void)Palette::unpack(bytes);
  (void)PaletteSet::unpack(bytes);
  (void)Surface::unpack(bytes);
  (void)SurfaceTexture::unpack(bytes);
  if (size >= 2) {
    // Block data at small sizes chosen by the first two bytes.
    const std::uint32_t width = data[0] % 67;
    const std::uint32_t height = data[1] % 67;
    const auto blocks = bytes.subspan(2);
    for (auto* decompress : {decompress_dxt1, decompress_dxt3, decompress_dxt5}) {
      if (decompress(blocks, width, height).size() != std::size_t{width} * height * 4) std::abort();
    }
  }
  return 0;
}

// Texture conversion to RGBA8 (direct, palettised and block formats) and the DXT decoders alone,
// each beside a memcpy of the same number of output bytes: the least any conversion must write.
// JPEG conversion beside TurboJPEG decoding the same stream alone, and the crafted JPEG streams of
// the texture fuzz corpus beside allocating and filling the largest image.
#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstring>
#include <memory>
#include <random>

#include "quarnell/dat/file_type/dxt.hpp"
#include "quarnell/dat/file_type/texture.hpp"
#include "quarnell/dat/image.hpp"
#include "support/jpeg_streams.hpp"

namespace {

using namespace quarnell::dat;

constexpr std::int32_t kSide = 1024;
constexpr std::size_t kPixels = std::size_t{kSide} * kSide;

std::vector<std::uint8_t> random_bytes(std::size_t n) {
  std::mt19937 random(42);
  std::vector<std::uint8_t> out(n);
  for (auto& b : out) b = static_cast<std::uint8_t>(random());
  return out;
}

Texture texture(std::uint32_t format, std::size_t bytes_per_pixel_times_8) {
  Texture t;
  t.width = kSide;
  t.height = kSide;
  t.format_raw = format;
  t.source_data = random_bytes(kPixels * bytes_per_pixel_times_8 / 8);
  t.length = static_cast<std::int32_t>(t.source_data.size());
  t.default_palette_id = 0x04000001;
  return t;
}

// Serves a copy of one full 16-bit palette, as a caller holding the palette already would.
const PaletteFetcher kPalette = [](std::uint32_t) -> TextureResult<Palette> {
  static const Palette palette = [] {
    Palette p{0x04000001, std::vector<std::uint32_t>(65536)};
    for (std::uint32_t i = 0; i < p.colors.size(); ++i) p.colors[i] = i * 0x9E3779B9u;
    return p;
  }();
  return palette;
};

void BM_Memcpy(benchmark::State& state) {
  const auto source = random_bytes(kPixels * 4);
  std::vector<std::uint8_t> destination(source.size());
  for (auto _ : state) {
    std::memcpy(destination.data(), source.data(), source.size());
    benchmark::DoNotOptimize(destination.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}
BENCHMARK(BM_Memcpy);

void convert(benchmark::State& state, std::uint32_t format, std::size_t eighths_per_pixel) {
  const Texture t = texture(format, eighths_per_pixel);
  for (auto _ : state) {
    auto rgba = t.to_rgba8(kPalette);
    benchmark::DoNotOptimize(rgba);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels * 4));
}

void BM_ToRgba8_R8G8B8(benchmark::State& s) { convert(s, SurfacePixelFormat::R8G8B8, 24); }
void BM_ToRgba8_A8R8G8B8(benchmark::State& s) { convert(s, SurfacePixelFormat::A8R8G8B8, 32); }
void BM_ToRgba8_R5G6B5(benchmark::State& s) { convert(s, SurfacePixelFormat::R5G6B5, 16); }
void BM_ToRgba8_A8(benchmark::State& s) { convert(s, SurfacePixelFormat::A8, 8); }
void BM_ToRgba8_P8(benchmark::State& s) { convert(s, SurfacePixelFormat::P8, 8); }
void BM_ToRgba8_Index16(benchmark::State& s) { convert(s, SurfacePixelFormat::Index16, 16); }
void BM_ToRgba8_Dxt1(benchmark::State& s) { convert(s, SurfacePixelFormat::Dxt1, 4); }
void BM_ToRgba8_Dxt5(benchmark::State& s) { convert(s, SurfacePixelFormat::Dxt5, 8); }
BENCHMARK(BM_ToRgba8_R8G8B8);
BENCHMARK(BM_ToRgba8_A8R8G8B8);
BENCHMARK(BM_ToRgba8_R5G6B5);
BENCHMARK(BM_ToRgba8_A8);
BENCHMARK(BM_ToRgba8_P8);
BENCHMARK(BM_ToRgba8_Index16);
BENCHMARK(BM_ToRgba8_Dxt1);
BENCHMARK(BM_ToRgba8_Dxt5);

void decompress(benchmark::State& state, decltype(&decompress_dxt1) decoder, std::size_t block_bytes) {
  const auto blocks = random_bytes(kPixels / 16 * block_bytes);
  for (auto _ : state) {
    auto rgba = decoder(blocks, kSide, kSide);
    benchmark::DoNotOptimize(rgba);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels * 4));
}

void BM_DecompressDxt1(benchmark::State& s) { decompress(s, decompress_dxt1, 8); }
void BM_DecompressDxt3(benchmark::State& s) { decompress(s, decompress_dxt3, 16); }
void BM_DecompressDxt5(benchmark::State& s) { decompress(s, decompress_dxt5, 16); }
BENCHMARK(BM_DecompressDxt1);
BENCHMARK(BM_DecompressDxt3);
BENCHMARK(BM_DecompressDxt5);

// A 1024 x 1024 baseline 4:2:0 picture of gradients and fine detail, about 600 KiB.
const std::vector<std::uint8_t>& picture_jpeg() {
  static const auto jpeg = quarnell::dat::test::encode_picture_jpeg(kSide, TJSAMP_420, 0);
  return jpeg;
}

void BM_ToRgba8_Jpeg(benchmark::State& state) {
  Texture t;
  t.width = kSide;
  t.height = kSide;
  t.format_raw = SurfacePixelFormat::CustomRawJpeg;
  t.source_data = picture_jpeg();
  t.length = static_cast<std::int32_t>(t.source_data.size());
  for (auto _ : state) {
    auto rgba = t.to_rgba8(kPalette);
    benchmark::DoNotOptimize(rgba);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels * 4));
}
BENCHMARK(BM_ToRgba8_Jpeg);

// TurboJPEG alone: one handle, tjDecompress2 straight to RGBA8 into a buffer allocated once, or
// into one allocated for each image as the conversion must.
void turbojpeg_to_rgba(benchmark::State& state, bool allocate_each) {
  const auto& jpeg = picture_jpeg();
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  std::vector<std::uint8_t> rgba(kPixels * 4);
  for (auto _ : state) {
    if (allocate_each) rgba = std::vector<std::uint8_t>(kPixels * 4);
    if (tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), rgba.data(), kSide, 0, kSide,
                      TJPF_RGBA, 0) != 0) {
      state.SkipWithError(tjGetErrorStr2(handle.get()));
    }
    benchmark::DoNotOptimize(rgba.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPixels * 4));
}
void BM_TurboJpegToRgba(benchmark::State& s) { turbojpeg_to_rgba(s, false); }
void BM_TurboJpegToRgbaAllocating(benchmark::State& s) { turbojpeg_to_rgba(s, true); }
BENCHMARK(BM_TurboJpegToRgba);
BENCHMARK(BM_TurboJpegToRgbaAllocating);

// The bound of any JPEG texture record: allocating and filling the largest image, 64 MiB.
void BM_AllocateAndFillLargestImage(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::uint8_t> image(kMaxImagePixels * 4, 0xFF);
    benchmark::DoNotOptimize(image.data());
  }
}
BENCHMARK(BM_AllocateAndFillLargestImage)->Unit(benchmark::kMillisecond);

// Each crafted stream converts or is refused within four times the fill above.
const bool kCraftedJpegRegistered = [] {
  for (const auto& fixture : quarnell::dat::test::crafted_jpeg_fixtures()) {
    const Texture t = Texture::unpack(fixture.record).value();
    benchmark::RegisterBenchmark(("BM_ToRgba8_JpegCrafted/" + fixture.name).c_str(),
                                 [t](benchmark::State& state) {
                                   for (auto _ : state) {
                                     auto rgba = t.to_rgba8(kPalette);
                                     benchmark::DoNotOptimize(rgba);
                                   }
                                 })
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

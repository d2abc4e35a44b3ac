// Texture conversion to RGBA8 (direct, palettised and block formats) and the DXT decoders alone,
// each beside a memcpy of the same number of output bytes: the least any conversion must write.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

#include "quarnell/dat/file_type/dxt.hpp"
#include "quarnell/dat/file_type/texture.hpp"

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

}  // namespace

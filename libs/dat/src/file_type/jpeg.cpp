#include "jpeg.hpp"

#include <fmt/format.h>
#include <turbojpeg.h>

#include <memory>

namespace quarnell::dat::detail {

namespace {

struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using DecompressHandle = std::unique_ptr<void, HandleCloser>;

// A failed call, unless TurboJPEG only warned: its warnings describe damage it recovered from.
bool failed(tjhandle handle, int status) {
  return status != 0 && tjGetErrorCode(handle) != TJERR_WARNING;
}

std::string error_text(tjhandle handle) { return tjGetErrorStr2(handle); }

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_jpeg_rgba8(
    std::span<const std::uint8_t> stream, std::uint64_t max_pixels) {
  DecompressHandle owner(tjInitDecompress());
  tjhandle handle = owner.get();
  if (handle == nullptr) return std::unexpected(std::string(tjGetErrorStr2(nullptr)));

  const unsigned long stream_size = stream.size();
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (failed(handle, tjDecompressHeader3(handle, stream.data(), stream_size, &width, &height,
                                         &subsampling, &colorspace))) {
    return std::unexpected(error_text(handle));
  }
  if (width <= 0 || height <= 0) return std::unexpected(std::string("JPEG image has no pixels"));
  const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
  if (pixels > max_pixels) {
    return std::unexpected(fmt::format("JPEG image of {}x{} pixels exceeds the limit of {} pixels",
                                       width, height, max_pixels));
  }

  // CMYK is decoded too, into a buffer of the output's size, so that a damaged stream reports
  // its damage before its pixel format is refused.
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  std::vector<std::uint8_t> image(pixels * 4);
  // Each progressive scan is a pass over the whole image and costs only a few stored bytes: without
  // the decoder's limit of 500 scans a small stream could keep it busy for minutes.
  if (failed(handle, tjDecompress2(handle, stream.data(), stream_size, image.data(), width, 0,
                                   height, cmyk ? TJPF_CMYK : TJPF_RGBA, TJFLAG_LIMITSCANS))) {
    return std::unexpected(error_text(handle));
  }
  if (cmyk) return std::unexpected(std::string("unsupported JPEG pixel format: CMYK32"));
  return image;
}

}  // namespace quarnell::dat::detail

// The JPEG decoder behind CustomRawJpeg textures, a thin wrapper over TurboJPEG that keeps its types
// out of the public headers.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quarnell::dat::detail {

// The sample layouts a JPEG stream decodes to. TurboJPEG decodes 8-bit streams only: L16 is named
// for completeness and never produced.
enum class JpegPixelFormat : std::uint8_t { L8, L16, RGB24, CMYK32 };

std::string_view jpeg_pixel_format_name(JpegPixelFormat format);

struct JpegImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  JpegPixelFormat format = JpegPixelFormat::L8;
  std::vector<std::uint8_t> samples;  // rows from the top, no padding
};

// Decodes one complete JPEG stream held in memory. Fails with the decoder's message, or when the
// stream declares more than `max_pixels` pixels (checked before anything is sized from it), or
// when a progressive stream holds more than 500 scans.
// Recoverable damage that the decoder only warns about (a stream cut short, say) still yields the
// image it could decode.
std::expected<JpegImage, std::string> decode_jpeg(std::span<const std::uint8_t> stream,
                                                  std::uint64_t max_pixels);

}  // namespace quarnell::dat::detail

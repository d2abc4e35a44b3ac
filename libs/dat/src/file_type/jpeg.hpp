// The JPEG decoder behind CustomRawJpeg textures, a thin wrapper over TurboJPEG that keeps its
// types out of the public headers.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quarnell::dat::detail {

// Decodes one complete JPEG stream held in memory to RGBA8 (grey expanded, alpha 255). Fails with
// the decoder's message; when the stream declares more than `max_pixels` pixels (checked before
// anything is sized from it); when a progressive stream holds more than 500 scans; and for CMYK
// and YCCK streams, which are decoded first so that the decoder's own failure comes first.
// Recoverable damage that the decoder only warns about (a stream cut short, say) still yields the
// image it could decode.
std::expected<std::vector<std::uint8_t>, std::string> decode_jpeg_rgba8(
    std::span<const std::uint8_t> stream, std::uint64_t max_pixels);

}  // namespace quarnell::dat::detail

// The JPEG decoder behind CustomRawJpeg textures, a thin wrapper over TurboJPEG that keeps its
// types out of the public headers.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace quarnell::dat::detail {

// What a JPEG stream may cost beyond its image. A stream that needs more than one scan (a
// progressive one, or one whose first scan leaves out a component) keeps whole-image coefficient
// buffers, 128 bytes per 8x8 block, and each of its scans is a pass over the blocks it covers; one
// that stops short of these limits decodes within a few times the cost of filling the largest
// image, whatever its few bytes say.
struct JpegLimits {
  // Common encoders write about ten scans.
  std::uint64_t max_scans = 64;
  // Coefficient buffers plus the RGBA8 output: the size of the largest image allowed at all, so a
  // multi-scan stream never costs more memory than the largest single-scan one.
  std::uint64_t max_memory_bytes = std::uint64_t{64} << 20;
  // Coefficient positions decoded over all scans: each block of each component a scan covers
  // counts the width of the scan's spectral band (64 for a sequential scan, 1 for a DC scan). An
  // arithmetic-coded scan costs the decoder about a decision per position however few bytes it
  // holds (a long run of likely decisions costs almost no bits), and a Huffman refinement scan
  // visits every position of the blocks in an end-of-band run. The limit is one sequential pass
  // over a 4096 x 4096 image of four components; common progressive scripts take 130 to 190
  // positions a block, within the limit at every size the memory limit allows.
  std::uint64_t max_coefficient_steps = std::uint64_t{4} * 4096 * 4096;
};

// Decodes one complete JPEG stream held in memory to RGBA8 (grey expanded, alpha 255). Fails with
// the decoder's message; when the stream declares more than `max_pixels` pixels (checked before
// anything is sized from it); when a multi-scan stream exceeds `limits` (checked before decoding);
// and for CMYK and YCCK streams, which are decoded first so that the decoder's own failure comes
// first. Recoverable damage that the decoder only warns about (a stream cut short, say) still
// yields the image it could decode.
std::expected<std::vector<std::uint8_t>, std::string> decode_jpeg_rgba8(
    std::span<const std::uint8_t> stream, std::uint64_t max_pixels, const JpegLimits& limits = {});

}  // namespace quarnell::dat::detail

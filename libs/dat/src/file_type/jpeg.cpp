#include "jpeg.hpp"

#include <fmt/format.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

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

// ------------------------------------------------------------------------------- the marker walk

constexpr std::uint8_t kEndOfImage = 0xD9;
constexpr std::uint8_t kStartOfScan = 0xDA;

// Markers the decoder reads a length after: the frame headers and the table, restart-interval,
// line-count, application and comment segments. It refuses the others of 0xC0..0xFE (JPG, DHP,
// EXP, JPGn) when it meets them; they are walked over as segments too, which changes nothing since
// no scan past them is decoded. Restart markers, the start of image and 0x01..0xBF stand alone:
// the decoder skips them where it meets them inside entropy-coded data, so the walk looks past
// them for the next marker and never misses a scan the decoder would read.
bool has_length(std::uint8_t marker) {
  return marker >= 0xC0 && marker != 0xFF && (marker < 0xD0 || marker > kEndOfImage);
}

bool is_frame_header(std::uint8_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// SOF2, SOF6, SOF10 and SOF14.
bool is_progressive(std::uint8_t marker) { return (marker & 0x03) == 0x02; }

std::uint64_t round_up(std::uint64_t value, std::uint64_t multiple) {
  return (value + multiple - 1) / multiple * multiple;
}

std::uint64_t divide_round_up(std::uint64_t value, std::uint64_t divisor) {
  return (value + divisor - 1) / divisor;
}

struct Component {
  std::uint8_t id = 0;
  // 8x8 blocks, padded as the decoder pads its coefficient buffers: to whole MCUs of the component.
  std::uint64_t blocks = 0;
};

struct Frame {
  bool progressive = false;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::vector<Component> components;

  // The decoder's blocks of the component whose identifier is `id`; the largest component's for an
  // identifier the frame lacks (the decoder refuses such a scan).
  std::uint64_t blocks_of(std::uint8_t id) const {
    std::uint64_t largest = 0;
    for (const Component& c : components) {
      if (c.id == id) return c.blocks;
      largest = std::max(largest, c.blocks);
    }
    return largest;
  }
};

// What decoding a stream would cost, as far as its markers tell.
struct StreamCost {
  std::optional<Frame> frame;
  // Whether the decoder keeps whole-image coefficient buffers and reads every scan: a progressive
  // frame, or a first scan that does not hold every component. A single-scan stream is decoded in
  // one pass, and the decoder refuses a second scan.
  bool multi_scan = false;
  std::uint64_t scans = 0;
  std::uint64_t coefficient_steps = 0;
};

std::optional<Frame> parse_frame(std::uint8_t marker, std::span<const std::uint8_t> p) {
  // precision, height, width, component count, then identifier, sampling factors (h << 4 | v) and
  // quantisation table of each component.
  if (p.size() < 6) return std::nullopt;
  Frame frame;
  frame.progressive = is_progressive(marker);
  frame.height = std::uint64_t{p[1]} << 8 | p[2];
  frame.width = std::uint64_t{p[3]} << 8 | p[4];
  const std::size_t count = p[5];
  if (p.size() < 6 + 3 * count) return std::nullopt;
  std::uint64_t max_h = 1;
  std::uint64_t max_v = 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t factors = p[7 + 3 * i];
    const std::uint64_t h = factors >> 4;
    const std::uint64_t v = factors & 15;
    if (h < 1 || h > 4 || v < 1 || v > 4) return std::nullopt;
    max_h = std::max(max_h, h);
    max_v = std::max(max_v, v);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t factors = p[7 + 3 * i];
    const std::uint64_t h = factors >> 4;
    const std::uint64_t v = factors & 15;
    // 16-bit sides and factors of at most 4: nothing here comes near overflowing.
    const std::uint64_t across = round_up(divide_round_up(frame.width * h, 8 * max_h), h);
    const std::uint64_t down = round_up(divide_round_up(frame.height * v, 8 * max_v), v);
    frame.components.push_back({p[6 + 3 * i], across * down});
  }
  return frame;
}

// A scan header: component count, identifier and tables of each, then Ss, Se and Ah/Al. A scan
// header the decoder would refuse still counts, with whatever components it lists.
void add_scan(StreamCost& cost, std::span<const std::uint8_t> p) {
  const Frame& frame = *cost.frame;
  const std::size_t listed = p.empty() ? 0 : p[0];
  const std::size_t count = std::min(listed, p.empty() ? 0 : (p.size() - 1) / 2);
  if (cost.scans == 0) cost.multi_scan = frame.progressive || listed < frame.components.size();
  ++cost.scans;
  // A sequential scan decodes all 64 coefficients whatever its band says; a progressive band
  // Ss..Se counts its width, and one the decoder refuses counts as the whole block.
  std::uint64_t band = 64;
  const std::size_t band_at = 1 + 2 * listed;
  if (frame.progressive && band_at + 1 < p.size()) {
    const std::uint8_t ss = p[band_at];
    const std::uint8_t se = p[band_at + 1];
    if (ss <= se && se < 64) band = std::uint64_t{se} - ss + 1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    cost.coefficient_steps += frame.blocks_of(p[1 + 2 * i]) * band;
  }
}

// The next marker code at or after `pos`, found as the decoder finds one: any bytes up to a 0xFF
// are skipped, fill bytes 0xFF are skipped, and 0xFF 0x00 is a stuffed data byte.
std::optional<std::uint8_t> next_marker(std::span<const std::uint8_t> stream, std::size_t& pos) {
  for (;;) {
    if (pos >= stream.size()) return std::nullopt;
    // Entropy-coded data is most of a progressive stream: memchr finds its next 0xFF fast.
    const void* fill = std::memchr(stream.data() + pos, 0xFF, stream.size() - pos);
    if (fill == nullptr) return std::nullopt;
    pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(fill) - stream.data());
    while (pos < stream.size() && stream[pos] == 0xFF) ++pos;
    if (pos >= stream.size()) return std::nullopt;
    const std::uint8_t code = stream[pos++];
    if (code != 0) return code;
  }
}

// Walks the stream's segments from after the start of image to the end of image or the end of the
// bytes, one pass, every read bounded. The frame header is the first one; scans before it cannot
// occur in a stream whose header the decoder accepted.
StreamCost walk_markers(std::span<const std::uint8_t> stream) {
  StreamCost cost;
  std::size_t pos = 2;
  while (const std::optional<std::uint8_t> marker = next_marker(stream, pos)) {
    if (*marker == kEndOfImage) break;
    if (!has_length(*marker)) continue;
    if (stream.size() - pos < 2) break;
    const std::size_t length = std::size_t{stream[pos]} << 8 | stream[pos + 1];
    // The decoder skips a length below 2 as if it were 2; one past the end ends the stream.
    const std::size_t segment = std::max<std::size_t>(length, 2);
    if (stream.size() - pos < segment) break;
    const auto payload = stream.subspan(pos + 2, segment - 2);
    pos += segment;
    if (is_frame_header(*marker) && !cost.frame) {
      cost.frame = parse_frame(*marker, payload);
      if (!cost.frame) break;
    } else if (*marker == kStartOfScan && cost.frame) {
      add_scan(cost, payload);
      // A single-scan stream's decoder reads no further scan.
      if (!cost.multi_scan) break;
    }
  }
  return cost;
}

std::uint64_t coefficient_bytes(const Frame& frame) {
  std::uint64_t blocks = 0;
  for (const Component& c : frame.components) blocks += c.blocks;
  return blocks * 128;  // 64 coefficients of 2 bytes
}

// The refusal of a stream that would cost more than `limits` allow, if it would.
std::optional<std::string> over_limits(std::span<const std::uint8_t> stream,
                                       const JpegLimits& limits) {
  const StreamCost cost = walk_markers(stream);
  if (!cost.frame) return "JPEG frame header is malformed";
  if (!cost.multi_scan) return std::nullopt;
  const Frame& frame = *cost.frame;
  if (cost.scans > limits.max_scans) {
    return fmt::format("JPEG stream has more than {} scans", limits.max_scans);
  }
  const std::uint64_t coefficients = coefficient_bytes(frame);
  const std::uint64_t image = frame.width * frame.height * 4;
  if (coefficients + image > limits.max_memory_bytes) {
    return fmt::format(
        "multi-scan JPEG image of {}x{} pixels needs {} bytes of coefficient buffers beside its {} "
        "bytes of pixels, more than the limit of {} bytes",
        frame.width, frame.height, coefficients, image, limits.max_memory_bytes);
  }
  if (cost.coefficient_steps > limits.max_coefficient_steps) {
    return fmt::format("JPEG scans decode {} coefficients in all, more than the limit of {}",
                       cost.coefficient_steps, limits.max_coefficient_steps);
  }
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<std::uint8_t>, std::string> decode_jpeg_rgba8(
    std::span<const std::uint8_t> stream, std::uint64_t max_pixels, const JpegLimits& limits) {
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
  if (auto refusal = over_limits(stream, limits)) return std::unexpected(std::move(*refusal));

  // CMYK is decoded too, into a buffer of the output's size, so that a damaged stream reports
  // its damage before its pixel format is refused.
  const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
  std::vector<std::uint8_t> image(pixels * 4);
  // TJFLAG_LIMITSCANS (500 scans) stays as a second line behind the limits above.
  if (failed(handle, tjDecompress2(handle, stream.data(), stream_size, image.data(), width, 0,
                                   height, cmyk ? TJPF_CMYK : TJPF_RGBA, TJFLAG_LIMITSCANS))) {
    return std::unexpected(error_text(handle));
  }
  if (cmyk) return std::unexpected(std::string("unsupported JPEG pixel format: CMYK32"));
  return image;
}

}  // namespace quarnell::dat::detail

/*
 * Writes JPEG streams marker by marker into a Bytes builder, wraps them as texture records, and
 * builds the crafted and encoded fixture sets. JpegStream methods append in call order, so the
 * caller fixes the segment order: tables, then the frame header, then the scans with their entropy
 * data. end then adds the end-of-image marker and moves the bytes out. encode_picture_jpeg instead
 * renders a picture and has TurboJPEG compress it.
 */
#include "support/jpeg_streams.hpp"

#include <turbojpeg.h>

#include <memory>
#include <stdexcept>

namespace quarnell::dat::test {

// Every stream begins with the start-of-image marker FF D8.
JpegStream::JpegStream() { bytes_.hex("ff d8"); }

// Marker segment fields are big-endian, unlike the builder's little-endian u16, so the high byte
// is written first.
JpegStream& JpegStream::be16(int value) {
  bytes_.u8(static_cast<std::uint8_t>(value >> 8)).u8(static_cast<std::uint8_t>(value));
  return *this;
}

JpegStream& JpegStream::quantisation_table() {
  // Length 0x43 = 67 counts the 2 length bytes, the byte 00 (8-bit values, table 0) and the 64
  // values.
  bytes_.hex("ff db 00 43 00").fill(64, 1);
  return *this;
}

JpegStream& JpegStream::frame(std::uint8_t marker, int width, int height,
                              const std::vector<std::uint8_t>& sampling) {
  bytes_.u8(0xFF).u8(marker);
  // The 2 length bytes, precision, height, width and component count take 8 bytes, plus 3 per
  // component; three components give 17.
  be16(8 + 3 * static_cast<int>(sampling.size()));
  bytes_.u8(8);  // precision
  be16(height).be16(width);
  bytes_.u8(static_cast<std::uint8_t>(sampling.size()));
  std::uint8_t id = 1;
  // Component ids count up from 1, each with its sampling byte and quantisation table 0.
  for (std::uint8_t factors : sampling) bytes_.u8(id++).u8(factors).u8(0);
  return *this;
}

JpegStream& JpegStream::huffman_table(int table_class, std::span<const std::uint8_t> counts,
                                      std::span<const std::uint8_t> symbols) {
  bytes_.hex("ff c4");
  // The length covers the 2 length bytes and the class byte, plus the counts and symbols as
  // passed; sixteen counts and one symbol give 3 + 16 + 1 = 20.
  be16(3 + static_cast<int>(counts.size() + symbols.size()));
  // The class goes in the high nibble and table id 0 in the low one.
  bytes_.u8(static_cast<std::uint8_t>(table_class << 4)).raw(counts).raw(symbols);
  return *this;
}

JpegStream& JpegStream::restart_interval(int mcus) {
  // A restart-interval segment has a fixed length of 4, followed by the interval in MCUs.
  bytes_.hex("ff dd 00 04");
  return be16(mcus);
}

JpegStream& JpegStream::scan(const std::vector<std::uint8_t>& components, int ss, int se, int ah,
                             int al) {
  bytes_.hex("ff da");
  // The 6 covers the 2 length bytes, the count byte, Ss, Se and the approximation byte; each
  // component adds its id and a byte of table selectors 0/0.
  be16(6 + 2 * static_cast<int>(components.size()));
  bytes_.u8(static_cast<std::uint8_t>(components.size()));
  for (std::uint8_t id : components) bytes_.u8(id).u8(0x00);
  bytes_.u8(static_cast<std::uint8_t>(ss)).u8(static_cast<std::uint8_t>(se));
  // Ah fills the high nibble and Al the low one, so ah = 1 and al = 0 give 0x10.
  bytes_.u8(static_cast<std::uint8_t>(ah << 4 | al));
  return *this;
}

JpegStream& JpegStream::hex(std::string_view annotated) {
  bytes_.hex(annotated);
  return *this;
}

JpegStream& JpegStream::raw(std::span<const std::uint8_t> bytes) {
  bytes_.raw(bytes);
  return *this;
}

std::vector<std::uint8_t> JpegStream::end() {
  // take moves the bytes out, so end is the last call on a stream.
  bytes_.hex("ff d9");
  return bytes_.take();
}

std::vector<std::uint8_t> jpeg_texture_record(std::int32_t width, std::int32_t height,
                                              std::span<const std::uint8_t> jpeg) {
  // Texture record layout: id, a zero word, width, height, format 500, the JPEG's byte count, then
  // the JPEG itself.
  return Bytes()
      .u32(0x06000500)  // id
      .u32(0)           // _unknown
      .i32(width)
      .i32(height)
      .u32(500)  // CustomRawJpeg
      .i32(static_cast<std::int32_t>(jpeg.size()))
      .raw(jpeg)
      .take();
}

namespace {

std::vector<std::uint8_t> one_by_one(int components) {
  // Sampling byte 0x11 is h = 1, v = 1, repeated for every component.
  return std::vector<std::uint8_t>(static_cast<std::size_t>(components), 0x11);
}

}  // namespace

std::vector<std::uint8_t> eob_run_progressive_jpeg(int side, int components, int scans,
                                                   int band_end) {
  // AC table 0: one code of one bit, "0", for symbol 0xE0: an end-of-band run whose length is
  // 2^14 plus the 14 bits that follow.
  const std::uint8_t counts[16] = {1};
  const std::uint8_t symbols[] = {0xE0};
  JpegStream jpeg;
  jpeg.quantisation_table().frame(0xC2, side, side, one_by_one(components));
  jpeg.huffman_table(1, counts, symbols);
  for (int i = 0; i < scans; ++i) {
    // Scan i covers component 1 + i % components, so with three components the scans go 1, 2, 3,
    // 1, and so on.
    jpeg.scan({static_cast<std::uint8_t>(1 + i % components)}, 1, band_end);
    // Nine codes "0" each followed by fourteen 1 bits (32,767 blocks), packed from the top bit;
    // every 0xFF data byte is followed by a stuffed 0x00.
    jpeg.hex("7f fe ff 00 fd ff 00 fb ff 00 f7 ff 00 ef ff 00 df ff 00 bf ff 00 7f ff 00 ff");
  }
  return jpeg.end();
}

std::vector<std::uint8_t> last_coefficient_arithmetic_progressive_jpeg(int ac_scans) {
  // The entropy-coded data as an arithmetic encoder writes it for 418 x 418 blocks under the
  // default conditioning: all DC coefficients 0; coefficient 63 of every block 1, the rest 0.
  JpegStream jpeg;
  // 0xCA is the arithmetic-coded progressive frame, here with one grey component at 1x1 sampling;
  // 3344 / 8 = 418 blocks a side.
  jpeg.quantisation_table().frame(0xCA, 3344, 3344, {0x11});
  // The DC scan over band 0..0 comes first; every AC scan that follows covers band 1..63 and
  // carries the same data.
  jpeg.scan({1}, 0, 0).hex("4b c6");
  for (int i = 0; i < ac_scans; ++i) {
    jpeg.scan({1}, 1, 63)
        .hex(
            "4b c6 00 00 00 00 00 01 68 74 00 4e ea 00 00 00 00 b5 6a 5d 80 00 00 00 00 0d fd a1 00"
            "00 00 00 02 b9 6f 30 92 9d e6 09 9a 37 e7 3a 6e b7 ba 79 e8 7d cd 31 4d 97 38 32 e8 "
            "be a0");
  }
  return jpeg.end();
}

std::vector<std::uint8_t> baseline_jpeg_without_data(int side, int components) {
  // DC and AC tables 0: one 1-bit code each, for symbol 0.
  const std::uint8_t counts[16] = {1};
  const std::uint8_t symbols[] = {0x00};
  std::vector<std::uint8_t> ids;
  // Ids 1..components match those that frame assigns, so the one scan covers every component.
  for (int i = 1; i <= components; ++i) ids.push_back(static_cast<std::uint8_t>(i));
  JpegStream jpeg;
  jpeg.quantisation_table().frame(0xC0, side, side, one_by_one(components));
  // The same one-code table serves as both DC table 0 and AC table 0.
  jpeg.huffman_table(0, counts, symbols).huffman_table(1, counts, symbols);
  // The scan header is followed directly by the end-of-image marker, with no entropy-coded bytes.
  return jpeg.scan(ids, 0, 63).end();
}

std::vector<JpegFixture> crafted_jpeg_fixtures() {
  // Each crafted stream is wrapped in a texture record whose width and height match those of its
  // frame.
  auto square = [](int side, const std::vector<std::uint8_t>& jpeg) {
    return jpeg_texture_record(side, side, jpeg);
  };
  // Single-component AC scans over 3344 x 3344 (174,724 blocks) count 63 coefficients a block:
  // six fit the limit of 64 Mi coefficients with room for a DC scan; 2584 x 2584 is the largest
  // three-component square within the memory limit, and ten such scans fit.
  return {
      {"jpeg-progressive-eob-runs-3-components-3-scans",
       square(4096, eob_run_progressive_jpeg(4096, 3, 3))},
      {"jpeg-progressive-eob-runs-3-components-500-scans",
       square(4096, eob_run_progressive_jpeg(4096, 3, 500))},
      {"jpeg-progressive-eob-runs-1-component-500-scans",
       square(4096, eob_run_progressive_jpeg(4096, 1, 500))},
      {"jpeg-progressive-eob-runs-1-component-3344-at-the-limits",
       square(3344, eob_run_progressive_jpeg(3344, 1, 6))},
      {"jpeg-progressive-eob-runs-3-components-2584-at-the-limits",
       square(2584, eob_run_progressive_jpeg(2584, 3, 10))},
      {"jpeg-progressive-eob-runs-band-of-1-64-scans",
       square(3344, eob_run_progressive_jpeg(3344, 1, 64, 1))},
      {"jpeg-arithmetic-progressive-last-coefficient-6-scans",
       square(3344, last_coefficient_arithmetic_progressive_jpeg(6))},
      {"jpeg-arithmetic-progressive-last-coefficient-60-scans",
       square(3344, last_coefficient_arithmetic_progressive_jpeg(60))},
      {"jpeg-baseline-4096-3-components-no-data",
       square(4096, baseline_jpeg_without_data(4096, 3))},
  };
}

std::vector<std::uint8_t> encode_picture_jpeg(int side, int subsampling, int flags) {
  std::vector<std::uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(side) * side * 3);
  // A fixed seed makes the linear congruential noise, and so the picture, the same on every run.
  std::uint32_t noise = 12345;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      noise = noise * 1103515245u + 12345u;
      // A checkerboard of 5 x 7 pixel cells worth 0 or 40, plus noise >> 27 in the range 0..31.
      const int detail = ((x / 5 + y / 7) % 2) * 40 + static_cast<int>(noise >> 27);
      // Red stays within a byte: at most 199 from the gradient plus 35 from detail / 2.
      rgb.push_back(static_cast<std::uint8_t>(x * 200 / side + detail / 2));
      rgb.push_back(static_cast<std::uint8_t>(y * 220 / side + (x * y) % 23));
      rgb.push_back(static_cast<std::uint8_t>(255 - (x + y) * 120 / side - detail / 3));
    }
  }
  // tjDestroy releases the handle whether the function returns or throws.
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // A pitch of 0 lets TurboJPEG take the row length as side x 3 bytes; the quality is 92.
  if (tjCompress2(handle.get(), rgb.data(), side, 0, side, TJPF_RGB, &out, &size, subsampling, 92,
                  flags) != 0) {
    throw std::runtime_error(tjGetErrorStr2(handle.get()));
  }
  // The output buffer belongs to TurboJPEG, so it is copied first and then released with tjFree.
  std::vector<std::uint8_t> jpeg(out, out + size);
  tjFree(out);
  return jpeg;
}

std::vector<JpegFixture> encoded_jpeg_seeds() {
  constexpr int kSide = 320;
  return {
      {"jpeg-seed-baseline-420-320x320",
       jpeg_texture_record(kSide, kSide, encode_picture_jpeg(kSide, TJSAMP_420, 0))},
      {"jpeg-seed-progressive-444-320x320",
       jpeg_texture_record(kSide, kSide,
                           encode_picture_jpeg(kSide, TJSAMP_444, TJFLAG_PROGRESSIVE))},
  };
}

}  // namespace quarnell::dat::test

/*
 * Tests for Texture, covering unpack of its 24-byte header, pixel bytes and conditional palette
 * identifier, including which field each failure names. Other cases cover the names of
 * SurfacePixelFormat codes, the text forms of TextureDecodeError, and to_rgba8 for direct,
 * palettised, block-compressed and JPEG data, including the order in which it chooses among
 * errors. The JPEG cases also check the limits it enforces before decoding. texture_record builds
 * wire bytes for unpack, while texture builds an already-parsed value for to_rgba8. PaletteSource
 * records which palette ids are fetched, and kNoPalette fails the test if it is ever called. The
 * last test keeps the fuzz corpus files equal to their generators' output.
 */
#include "quarnell/dat/file_type/texture.hpp"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "quarnell/dat/image.hpp"
#include "support/bytes.hpp"
#include "support/data_locator.hpp"
#include "support/field_path.hpp"
#include "support/jpeg_streams.hpp"

namespace quarnell::dat {
namespace {

using test::Bytes;
using test::hex;
using Image = std::vector<std::uint8_t>;

// A texture record: the 24-byte header, the pixel bytes, then a palette identifier if given.
std::vector<std::uint8_t> texture_record(std::uint32_t format, std::int32_t width,
                                         std::int32_t height, const std::vector<std::uint8_t>& data,
                                         std::optional<std::uint32_t> palette = std::nullopt) {
  Bytes b;
  // Field order on the wire is id, _unknown, width, height, format, length, then the pixel bytes.
  b.u32(0x06001234)  // id
      .u32(7)        // _unknown
      .i32(width)
      .i32(height)
      .u32(format)
      .i32(static_cast<std::int32_t>(data.size()))
      .raw(data);
  // The palette word is appended after the pixel bytes only when one is given, so a record can
  // omit it even for a palettised format.
  if (palette) b.u32(*palette);
  return b.take();
}

Texture texture(std::uint32_t format, std::int32_t width, std::int32_t height,
                std::vector<std::uint8_t> data, std::optional<std::uint32_t> palette = std::nullopt) {
  Texture t;
  t.width = width;
  t.height = height;
  t.format_raw = format;
  // length mirrors the data size, so the result compares equal to what unpack would produce from
  // texture_record.
  t.length = static_cast<std::int32_t>(data.size());
  t.source_data = std::move(data);
  t.default_palette_id = palette;
  return t;
}

// A palette source that serves one palette and counts its calls.
struct PaletteSource {
  Palette palette;
  std::vector<std::uint32_t> asked;
  PaletteFetcher fetcher() {
    // The lambda captures this, so the PaletteSource must outlive every fetcher it hands out. It
    // serves the same palette for any id and only records the id asked for.
    return [this](std::uint32_t id) -> TextureResult<Palette> {
      asked.push_back(id);
      return palette;
    };
  }
};

// Used wherever a format must not consult a palette. It returns an error so that a wrong call also
// fails the conversion.
const PaletteFetcher kNoPalette = [](std::uint32_t) -> TextureResult<Palette> {
  ADD_FAILURE() << "palette fetched for a texture that has none";
  return std::unexpected(TextureDecodeError::palette_fetch("unexpected"));
};

// ---------------------------------------------------------------------------------------- unpack

TEST(Texture, UnpacksFieldsAndPaletteOnlyForPalettisedCodes) {
  // Format 20 is a direct format, so no palette word is read and default_palette_id stays empty.
  const auto rgb = Texture::unpack(texture_record(20, 1, 1, hex("10 20 30"))).value();
  EXPECT_EQ(rgb.id, 0x06001234u);
  EXPECT_EQ(rgb._unknown, 7u);
  EXPECT_EQ(rgb.width, 1);
  EXPECT_EQ(rgb.height, 1);
  EXPECT_EQ(rgb.format_raw, 20u);
  EXPECT_EQ(rgb.length, 3);
  EXPECT_EQ(rgb.source_data, hex("10 20 30"));
  EXPECT_EQ(rgb.default_palette_id, std::nullopt);

  // Codes 41 (P8) and 101 (Index16) read the four bytes after the pixels as the palette id.
  const auto p8 = Texture::unpack(texture_record(41, 3, 1, hex("00 01 02"), 0x04001000)).value();
  EXPECT_EQ(p8.default_palette_id, 0x04001000u);
  EXPECT_EQ(p8.pixel_format(), SurfacePixelFormat::P8);
  const auto index16 = Texture::unpack(texture_record(101, 1, 1, hex("00 00"), 0x04000001)).value();
  EXPECT_EQ(index16.default_palette_id, 0x04000001u);

  // The same trailing four bytes under a direct format are ignored.
  const auto not_palettised = Texture::unpack(texture_record(20, 3, 1, hex("00 01 02"), 0x04001000));
  EXPECT_EQ(not_palettised.value().default_palette_id, std::nullopt);

  // Neither the format code nor the dimensions are checked here.
  const auto other = Texture::unpack(texture_record(22, 2, 2, std::vector<std::uint8_t>(16))).value();
  EXPECT_EQ(other.pixel_format(), SurfacePixelFormat::from_raw(22));
  EXPECT_EQ(Texture::unpack(texture_record(20, 0, 0, {})).value().source_data.size(), 0u);
}

TEST(Texture, UnpackFailuresNameTheField) {
  // Six 4-byte words and no pixel bytes give exactly 24 bytes.
  const auto header = texture_record(20, 1, 1, {});  // exactly 24 bytes, length 0
  // 24 header bytes plus 10 pixel bytes give 34, so a cut at 33 leaves 9 of the 10 pixel bytes.
  const auto ten_pixel_bytes = texture_record(20, 1, 1, Image(10));
  auto cut = [](const Image& record, std::size_t n) { return Image(record.begin(), record.begin() + n); };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string message;
    std::string field;
  };
  // Each cut ends inside the named field: bytes 0–3 are id, 4–7 _unknown, and so on up to length
  // at 20–23. Fixed-width fields fail with "failed to fill whole buffer", while the pixel bytes
  // fail with "not enough bytes in reader". A 0x0 P8 record still needs its palette word.
  const Case cases[] = {
      {"empty", cut(header, 0), "failed to fill whole buffer", "id"},
      {"3 bytes", cut(header, 3), "failed to fill whole buffer", "id"},
      {"7 bytes", cut(header, 7), "failed to fill whole buffer", "_unknown"},
      {"11 bytes", cut(header, 11), "failed to fill whole buffer", "width"},
      {"15 bytes", cut(header, 15), "failed to fill whole buffer", "height"},
      {"19 bytes", cut(header, 19), "failed to fill whole buffer", "format_raw"},
      {"23 bytes", cut(header, 23), "failed to fill whole buffer", "length"},
      {"9 of 10 pixel bytes", cut(ten_pixel_bytes, 33), "not enough bytes in reader", "source_data"},
      {"P8 without palette", texture_record(41, 0, 0, {}), "failed to fill whole buffer",
       "default_palette_id"},
      {"P8 with 3 palette bytes", Bytes().raw(texture_record(41, 1, 1, hex("00"))).hex("01 02 03").take(),
       "failed to fill whole buffer", "default_palette_id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = Texture::unpack(c.bytes);
    ASSERT_FALSE(result);
    ASSERT_EQ(result.error().kind(), DatError::Kind::BinRead);
    const RecordError& e = result.error().record_error();
    EXPECT_EQ(e.root().kind(), RecordError::Kind::Io);
    EXPECT_EQ(e.root().to_string(), c.message);
    EXPECT_EQ(test::field_path(e),
              std::vector<std::string>{c.field + " in Texture"});
  }
  // rfind with start position 0 only matches at the beginning, so this checks that the message
  // line is followed directly by the field context line.
  const std::string text = Texture::unpack(cut(header, 23)).error().to_string();
  EXPECT_EQ(text.rfind("Binary read error: failed to fill whole buffer\n"
                       "While parsing field 'length' in Texture", 0),
            0u)
      << text;
}

TEST(Texture, NegativeLengthIsACountAssertionWithoutContext) {
  // Length -1 sits at offset 20. The error reports 0x18 (24), the position just after it, and
  // carries no field path. The eight trailing zeros are never reached.
  auto bytes = Bytes().u32(0x06000001).u32(0).i32(1).i32(1).u32(20).i32(-1).zeros(8).take();
  auto result = Texture::unpack(bytes);
  ASSERT_FALSE(result);
  const RecordError& e = result.error().record_error();
  EXPECT_EQ(e.kind(), RecordError::Kind::Assertion);
  EXPECT_EQ(e.to_string(), "count -1 out of range of usize at 0x18");
}

// ---------------------------------------------------------------------------- formats and errors

TEST(SurfacePixelFormat, NamedCodesAndTheCatchAll) {
  // Each named code keeps its raw value and prints its name through both debug_string and fmt.
  const std::pair<std::uint32_t, const char*> named[] = {
      {0, "Unknown"},         {20, "R8G8B8"},   {21, "A8R8G8B8"},          {23, "R5G6B5"},
      {26, "A4R4G4B4"},       {28, "A8"},       {41, "P8"},                {101, "Index16"},
      {243, "CustomLscapeR8G8B8"}, {244, "CustomLscapeAlpha"}, {500, "CustomRawJpeg"},
      {0x31545844, "Dxt1"},   {0x33545844, "Dxt3"}, {0x35545844, "Dxt5"},
  };
  for (const auto& [code, name] : named) {
    SCOPED_TRACE(name);
    const auto format = SurfacePixelFormat::from_raw(code);
    EXPECT_TRUE(format.is_named());
    EXPECT_EQ(format.raw(), code);
    EXPECT_EQ(format.debug_string(), name);
    EXPECT_EQ(fmt::format("{}", format), name);
  }
  // Codes without a name keep their raw value and print as Other(n).
  for (std::uint32_t code : {1u, 19u, 22u, 24u, 27u, 40u, 0xFFFFFFFFu}) {
    const auto format = SurfacePixelFormat::from_raw(code);
    EXPECT_FALSE(format.is_named());
    EXPECT_EQ(format.raw(), code);
    EXPECT_EQ(format.debug_string(), fmt::format("Other({})", code));
  }
  // The block codes are their four-character names in stored order.
  EXPECT_EQ(Bytes().ascii("DXT1").ascii("DXT3").ascii("DXT5").take(),
            Bytes().u32(SurfacePixelFormat::Dxt1).u32(SurfacePixelFormat::Dxt3)
                .u32(SurfacePixelFormat::Dxt5).take());
}

TEST(TextureDecodeError, MessagesAndDiagnosticForms) {
  struct Case {
    TextureDecodeError error;
    std::string message;
    std::string debug;
  };
  // The debug form of palette_fetch escapes embedded quotes. The pixel limit in
  // dimensions_out_of_range is 16777216, which is 4096 x 4096.
  const Case cases[] = {
      {TextureDecodeError::unsupported_format(SurfacePixelFormat::from_raw(22)),
       "unsupported pixel format: Other(22)", "UnsupportedFormat(Other(22))"},
      {TextureDecodeError::unsupported_format(SurfacePixelFormat::Unknown),
       "unsupported pixel format: Unknown", "UnsupportedFormat(Unknown)"},
      {TextureDecodeError::short_read(), "source_data too short for declared width/height",
       "ShortRead"},
      {TextureDecodeError::dimension_overflow(), "width * height overflowed usize",
       "DimensionOverflow"},
      {TextureDecodeError::missing_palette_id(),
       "palettized format but no DefaultPaletteId in header", "MissingPaletteId"},
      {TextureDecodeError::palette_index_out_of_range(), "pixel index out of palette range",
       "PaletteIndexOutOfRange"},
      {TextureDecodeError::palette_fetch("NotFound(67113216)"),
       "palette fetch failed: NotFound(67113216)", "PaletteFetch(\"NotFound(67113216)\")"},
      {TextureDecodeError::palette_fetch("say \"hi\""), "palette fetch failed: say \"hi\"",
       "PaletteFetch(\"say \\\"hi\\\"\")"},
      {TextureDecodeError::jpeg_decode("bad"), "JPEG decode failed: bad", "JpegDecode(\"bad\")"},
      {TextureDecodeError::dimensions_out_of_range(-1, 1),
       "texture size -1x1 is negative or exceeds the limit of 16777216 pixels",
       "DimensionsOutOfRange { width: -1, height: 1 }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(c.error.to_string(), c.message);
    EXPECT_EQ(fmt::format("{}", c.error), c.message);
    EXPECT_EQ(c.error.debug_string(), c.debug);
  }
}

// ------------------------------------------------------------------------------------ conversion

TEST(TextureToRgba8, DirectFormats) {
  struct Case {
    const char* name;
    std::uint32_t format;
    std::int32_t width, height;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> rgba;
  };
  // In A4R4G4B4 the bytes 0f 8f read little-endian as 0x8f0f: alpha 8, red f, green 0, blue f.
  // Each nibble is doubled into a byte, giving ff 00 ff 88. Images with zero area yield empty
  // output even with a negative side.
  const Case cases[] = {
      {"R8G8B8 is stored blue first", 20, 1, 1, hex("10 20 30"), hex("30 20 10 ff")},
      {"CustomLscapeR8G8B8 is stored red first", 243, 2, 2,
       hex("ff 00 00  00 ff 00  00 00 ff  ff ff ff"),
       hex("ff 00 00 ff  00 ff 00 ff  00 00 ff ff  ff ff ff ff")},
      {"A8R8G8B8", 21, 1, 1, hex("10 20 30 40"), hex("30 20 10 40")},
      {"R5G6B5 red, green, blue", 23, 3, 1, hex("00 f8  e0 07  1f 00"),
       hex("ff 00 00 ff  00 ff 00 ff  00 00 ff ff")},
      // 5-bit 16 gives 132, 6-bit 32 gives 130, 5-bit 3 gives 24 (bit replication).
      {"R5G6B5 replicates bits", 23, 1, 1, hex("03 84"), hex("84 82 18 ff")},
      {"A4R4G4B4", 26, 1, 1, hex("0f 8f"), hex("ff 00 ff 88")},
      {"A8 is grey", 28, 2, 1, hex("00 7f"), hex("00 00 00 ff  7f 7f 7f ff")},
      {"CustomLscapeAlpha is grey", 244, 1, 1, hex("c8"), hex("c8 c8 c8 ff")},
      {"extra bytes are ignored", 28, 1, 1, hex("05 06 07"), hex("05 05 05 ff")},
      {"an empty image", 21, 0, 5, {}, {}},
      {"a negative side with the other 0", 20, -3, 0, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // kNoPalette makes the test fail if a direct format ever fetches a palette.
    auto result = texture(c.format, c.width, c.height, c.data).to_rgba8(kNoPalette);
    ASSERT_TRUE(result) << result.error().to_string();
    EXPECT_EQ(*result, c.rgba);
  }
}

TEST(TextureToRgba8, ErrorsInTheirOrder) {
  struct Case {
    const char* name;
    Texture texture;
    TextureDecodeError error;
  };
  const std::uint32_t dxt1 = SurfacePixelFormat::Dxt1;
  // The cases show the order of checks: dimension overflow comes first, then the format, then data
  // length. A -1 side overflows when multiplied by 2 but not by 1. So -1 x 1 direct fails only on
  // length, while block and JPEG formats reject it by range. 65536 x 65536 passes the overflow
  // check, yet blocks refuse it because 4096 x 4097 already exceeds the pixel limit.
  const Case cases[] = {
      {"code 22", texture(22, 2, 2, std::vector<std::uint8_t>(16)),
       TextureDecodeError::unsupported_format(SurfacePixelFormat::from_raw(22))},
      {"code 0", texture(0, 1, 1, {}),
       TextureDecodeError::unsupported_format(SurfacePixelFormat::Unknown)},
      {"overflow comes before the format", texture(22, -1, -1, {}),
       TextureDecodeError::dimension_overflow()},
      {"-1 x 2 overflows", texture(20, -1, 2, {}), TextureDecodeError::dimension_overflow()},
      {"-1 x 2 overflows for blocks too", texture(dxt1, -1, 2, {}),
       TextureDecodeError::dimension_overflow()},
      {"A8R8G8B8 one byte short", texture(21, 4, 1, std::vector<std::uint8_t>(15)),
       TextureDecodeError::short_read()},
      {"65536 x 65536 passes the overflow rule", texture(28, 0x10000, 0x10000, {}),
       TextureDecodeError::short_read()},
      {"-1 x 1 direct", texture(20, -1, 1, {}), TextureDecodeError::short_read()},
      {"-1 x 1 blocks", texture(dxt1, -1, 1, {}),
       TextureDecodeError::dimensions_out_of_range(-1, 1)},
      {"-1 x 1 JPEG", texture(500, 1, -1, {}),
       TextureDecodeError::dimensions_out_of_range(1, -1)},
      {"blocks past the pixel limit", texture(dxt1, 4096, 4097, {}),
       TextureDecodeError::dimensions_out_of_range(4096, 4097)},
      {"65536 x 65536 blocks", texture(dxt1, 0x10000, 0x10000, {}),
       TextureDecodeError::dimensions_out_of_range(0x10000, 0x10000)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = c.texture.to_rgba8(kNoPalette);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error) << result.error().debug_string();
  }
  // Sixteen bytes is exactly 4 x 1 x 4, so one byte fewer is the smallest failing input.
  EXPECT_EQ(texture(21, 4, 1, std::vector<std::uint8_t>(16)).to_rgba8(kNoPalette).value().size(), 16u);
}

TEST(TextureToRgba8, PalettisedFormatsLookUpTheNamedPalette) {
  // Palette colours are 0xAARRGGBB, so 0xFFFF0000 becomes ff 00 00 ff in RGBA order.
  PaletteSource source{{0x04001000, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF}}, {}};
  auto p8 = texture(41, 3, 1, hex("00 01 02"), 0x04001000).to_rgba8(source.fetcher());
  ASSERT_TRUE(p8);
  EXPECT_EQ(*p8, hex("ff 00 00 ff  00 ff 00 ff  00 00 ff ff"));
  EXPECT_EQ(source.asked, std::vector<std::uint32_t>{0x04001000});

  // Index16 reads little-endian indices: 01 00 is index 1, which maps 0x00445566 to 44 55 66 00.
  // The source ignores the requested id.
  source.palette.colors = {0x80112233, 0x00445566};
  auto index16 = texture(101, 2, 1, hex("01 00  00 00"), 0x04000002).to_rgba8(source.fetcher());
  ASSERT_TRUE(index16);
  EXPECT_EQ(*index16, hex("44 55 66 00  11 22 33 80"));

  // An empty image still fetches its palette.
  source.asked.clear();
  // A 0x0 P8 image still fetches its palette once and yields no bytes.
  EXPECT_EQ(texture(41, 0, 0, {}, 0x04000003).to_rgba8(source.fetcher()).value().size(), 0u);
  EXPECT_EQ(source.asked, std::vector<std::uint32_t>{0x04000003});
}

TEST(TextureToRgba8, PalettisedErrorsInTheirOrder) {
  // With three colours, any index of 3 or more is out of range.
  PaletteSource source{{0x04001000, {1, 2, 3}}, {}};

  // No palette named: refused before anything is fetched.
  auto missing = texture(41, 1, 1, hex("00")).to_rgba8(source.fetcher());
  EXPECT_EQ(missing.error(), TextureDecodeError::missing_palette_id());
  EXPECT_TRUE(source.asked.empty());

  // The fetch function's own error wins over data that is also too short.
  const PaletteFetcher failing = [](std::uint32_t id) -> TextureResult<Palette> {
    return std::unexpected(TextureDecodeError::palette_fetch(fmt::format("NotFound({})", id)));
  };
  // A 4x4 P8 image needs 16 bytes and has 1. The fetch error is reported instead, so the palette
  // is fetched before the length is checked.
  auto fetch_failed = texture(41, 4, 4, hex("00"), 7).to_rgba8(failing);
  EXPECT_EQ(fetch_failed.error(), TextureDecodeError::palette_fetch("NotFound(7)"));

  // A 2x1 Index16 image needs 4 bytes; three are given, so the fetch succeeds and the length check
  // fails.
  EXPECT_EQ(texture(101, 2, 1, hex("00 00 01"), 1).to_rgba8(source.fetcher()).error(),
            TextureDecodeError::short_read());
  // One index equal to the colour count spoils the image, wherever it is.
  EXPECT_EQ(texture(41, 4, 1, hex("00 01 02 03"), 1).to_rgba8(source.fetcher()).error(),
            TextureDecodeError::palette_index_out_of_range());
  // The Index16 bytes 00 01 are index 256, beyond the three colours.
  EXPECT_EQ(texture(101, 1, 1, hex("00 01"), 1).to_rgba8(source.fetcher()).error(),
            TextureDecodeError::palette_index_out_of_range());
  // A caller without a palette source gets an error, not an exception.
  EXPECT_EQ(texture(41, 1, 1, hex("00"), 1).to_rgba8(nullptr).error().kind(),
            TextureDecodeError::Kind::PaletteFetch);
}

TEST(TextureToRgba8, BlockFormatsDecodeWithoutAByteRequirement) {
  const std::uint32_t dxt1 = SurfacePixelFormat::Dxt1;
  // One DXT1 block covers 4x4 pixels in 8 bytes. Colour 0 is 565 0xf800 (red), colour 1 is 0x001f
  // (blue), and all indices are 0, so every pixel takes colour 0. The 16 pixels fill 64 bytes.
  auto red = texture(dxt1, 4, 4, hex("00 f8 1f 00 00 00 00 00")).to_rgba8(kNoPalette);
  ASSERT_TRUE(red);
  ASSERT_EQ(red->size(), 64u);
  EXPECT_GT((*red)[0], 0xF0);
  EXPECT_EQ(Image(red->begin(), red->begin() + 4), hex("ff 00 00 ff"));
  // No data at all: the full image, transparent black.
  EXPECT_EQ(texture(SurfacePixelFormat::Dxt5, 8, 4, {}).to_rgba8(kNoPalette).value(), Image(128));
  EXPECT_EQ(texture(SurfacePixelFormat::Dxt3, 4, 4, {}).to_rgba8(kNoPalette).value(), Image(64));
  // 4096 x 4096 equals kMaxImagePixels exactly, so it is accepted.
  EXPECT_EQ(texture(dxt1, 4096, 4096, {}).to_rgba8(kNoPalette).value().size(),
            std::size_t{kMaxImagePixels} * 4);
}

// -------------------------------------------------------------------------------------------- JPEG

// Encodes `samples` (grey, RGB or CMYK, by `pixel_format`) as a baseline JPEG of best quality.
std::vector<std::uint8_t> encode_jpeg(const std::vector<std::uint8_t>& samples, int width,
                                      int height, TJPF pixel_format) {
  // The unique_ptr calls tjDestroy on the handle on every return path.
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitCompress(), tjDestroy);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Grey input needs grey subsampling; colour uses 4:4:4 so chroma is not averaged. A pitch of 0
  // means rows are width times the pixel size.
  const int subsampling = pixel_format == TJPF_GRAY ? TJSAMP_GRAY : TJSAMP_444;
  const int status = tjCompress2(handle.get(), samples.data(), width, 0, height, pixel_format, &out,
                                 &size, subsampling, 100, 0);
  EXPECT_EQ(status, 0) << tjGetErrorStr2(handle.get());
  std::vector<std::uint8_t> jpeg(out, out + size);
  // tjCompress2 allocated the output buffer, so it is released with tjFree once the bytes are
  // copied.
  tjFree(out);
  return jpeg;
}

TEST(TextureToRgba8, JpegGreyGivesOnePixelPerSampleWhateverTheHeaderSays) {
  // The texture header says 0x0, but the 6x2 stream decides the size: 12 grey pixels.
  const auto jpeg = encode_jpeg(Image(6 * 2, 90), 6, 2, TJPF_GRAY);
  auto rgba = texture(500, 0, 0, jpeg).to_rgba8(kNoPalette);
  ASSERT_TRUE(rgba) << rgba.error().to_string();
  Image expected;
  for (int i = 0; i < 12; ++i) expected.insert(expected.end(), {90, 90, 90, 255});
  EXPECT_EQ(*rgba, expected);
}

TEST(TextureToRgba8, JpegColourIsOpaqueRgb) {
  Image samples;
  for (int i = 0; i < 8 * 8; ++i) samples.insert(samples.end(), {200, 40, 90});
  auto rgba = texture(500, 8, 8, encode_jpeg(samples, 8, 8, TJPF_RGB)).to_rgba8(kNoPalette);
  ASSERT_TRUE(rgba) << rgba.error().to_string();
  ASSERT_EQ(rgba->size(), 8u * 8 * 4);
  for (std::size_t i = 0; i < rgba->size(); i += 4) {
    // A tolerance of 2 allows for rounding in JPEG colour conversion, even at quality 100.
    EXPECT_NEAR((*rgba)[i], 200, 2);
    EXPECT_NEAR((*rgba)[i + 1], 40, 2);
    EXPECT_NEAR((*rgba)[i + 2], 90, 2);
    EXPECT_EQ((*rgba)[i + 3], 255);
  }
}

TEST(TextureToRgba8, JpegFailures) {
  auto cmyk = texture(500, 8, 8, encode_jpeg(Image(8 * 8 * 4, 30), 8, 8, TJPF_CMYK))
                  .to_rgba8(kNoPalette);
  // CMYK decodes but is refused, with the decoder pixel format named in the message.
  EXPECT_EQ(cmyk.error(), TextureDecodeError::jpeg_decode("unsupported JPEG pixel format: CMYK32"));

  // Empty input, a bare start marker followed by one byte, and bytes that are not JPEG all fail
  // with some non-empty decode text.
  for (const auto& junk : {Image{}, hex("ff d8 ff"), hex("00 01 02 03 04 05")}) {
    auto result = texture(500, 1, 1, junk).to_rgba8(kNoPalette);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), TextureDecodeError::Kind::JpegDecode);
    EXPECT_FALSE(result.error().text().empty());
  }

  // A stream whose frame header claims 4097 x 4097 is refused before it is decoded.
  auto huge = encode_jpeg(Image(8 * 8, 0), 8, 8, TJPF_GRAY);
  bool patched = false;
  // After an FF C0 marker come a 2-byte length, a precision byte, then big-endian height and
  // width. Writing 0x1001 into both makes 4097 x 4097, which is over 16777216 pixels.
  for (std::size_t i = 0; i + 8 < huge.size() && !patched; ++i) {
    if (huge[i] == 0xFF && huge[i + 1] == 0xC0) {  // start of frame: length, precision, h, w
      huge[i + 5] = 0x10, huge[i + 6] = 0x01, huge[i + 7] = 0x10, huge[i + 8] = 0x01;
      patched = true;
    }
  }
  ASSERT_TRUE(patched);
  EXPECT_EQ(texture(500, 8, 8, huge).to_rgba8(kNoPalette).error(),
            TextureDecodeError::jpeg_decode(
                "JPEG image of 4097x4097 pixels exceeds the limit of 16777216 pixels"));
}

// The image the conversion gave when it decoded to grey or RGB samples and widened them in a
// second pass: each sample becomes an opaque RGBA8 pixel.
Image two_pass_reference(const std::vector<std::uint8_t>& jpeg) {
  std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  EXPECT_EQ(tjDecompressHeader3(handle.get(), jpeg.data(), jpeg.size(), &width, &height,
                                &subsampling, &colorspace),
            0);
  const bool grey = colorspace == TJCS_GRAY;
  // Grey uses one sample per pixel, colour uses three.
  Image samples(std::size_t(width) * height * (grey ? 1 : 3));
  EXPECT_EQ(tjDecompress2(handle.get(), jpeg.data(), jpeg.size(), samples.data(), width, 0, height,
                          grey ? TJPF_GRAY : TJPF_RGB, 0),
            0);
  Image rgba;
  // A grey sample is copied into red, green and blue; RGB samples are copied in order. Every pixel
  // gets alpha 255.
  for (std::size_t i = 0; i < samples.size(); i += grey ? 1 : 3) {
    const std::size_t b = grey ? i : i + 2;
    rgba.insert(rgba.end(), {samples[i], samples[grey ? i : i + 1], samples[b], 255});
  }
  return rgba;
}

TEST(TextureToRgba8, JpegPixelsAreThoseOfTheTwoPassDecode) {
  struct Case {
    const char* name;
    int subsampling;
    int flags;
  };
  const Case cases[] = {
      {"grey", TJSAMP_GRAY, 0},
      {"4:4:4", TJSAMP_444, 0},
      {"4:2:2", TJSAMP_422, 0},
      {"4:2:0", TJSAMP_420, 0},
      {"progressive 4:2:0", TJSAMP_420, TJFLAG_PROGRESSIVE},
      {"progressive grey", TJSAMP_GRAY, TJFLAG_PROGRESSIVE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // 77 pixels: partial blocks and partial MCUs on both edges.
    const auto jpeg = test::encode_picture_jpeg(77, c.subsampling, c.flags);
    auto rgba = texture(500, 77, 77, jpeg).to_rgba8(kNoPalette);
    ASSERT_TRUE(rgba) << rgba.error().to_string();
    // The match must be exact, byte for byte, not within a tolerance.
    EXPECT_EQ(*rgba, two_pass_reference(jpeg));
  }
}

TEST(TextureToRgba8, JpegDecoderFailureComesBeforeTheCmykRefusal) {
  auto cmyk = encode_jpeg(Image(8 * 8 * 4, 30), 8, 8, TJPF_CMYK);
  // The first scan's first component names Huffman tables 3, which the stream never defines.
  const Image start_of_scan = hex("ff da");
  const auto scan =
      std::search(cmyk.begin(), cmyk.end(), start_of_scan.begin(), start_of_scan.end());
  ASSERT_NE(scan, cmyk.end());
  scan[6] = 0x33;
  // Although the stream is CMYK, the decoder's Huffman error is reported rather than the
  // pixel-format refusal.
  auto result = texture(500, 8, 8, cmyk).to_rgba8(kNoPalette);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), TextureDecodeError::jpeg_decode("Huffman table 0x03 was not defined"));
}

// A frame with the given SOFn marker and sampling factors, DC and AC tables 0 of one code each
// (symbol 0), then the given scans without entropy data.
std::vector<std::uint8_t> frame_and_scans(std::uint8_t marker, int width, int height,
                                          const std::vector<std::uint8_t>& sampling,
                                          const std::vector<std::vector<std::uint8_t>>& scans) {
  // One code of length 1 for symbol 0, used for both table 0 entries below.
  const std::uint8_t counts[16] = {1};
  const std::uint8_t symbols[] = {0};
  test::JpegStream jpeg;
  jpeg.quantisation_table().frame(marker, width, height, sampling);
  jpeg.huffman_table(0, counts, symbols).huffman_table(1, counts, symbols);
  // Scans of a 0xC2 frame end their band at 0; every other marker's scans end at 63.
  for (const auto& components : scans) jpeg.scan(components, 0, marker == 0xC2 ? 0 : 63);
  return jpeg.end();
}

TEST(TextureToRgba8, JpegStreamsOverTheLimitsAreRefusedBeforeDecoding) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> jpeg;
    std::string error;  // empty: the stream decodes
  };
  // The placeholders are width, height, coefficient bytes and pixel bytes. The check adds the last
  // two against the limit, at 2 bytes per coefficient and 4 per pixel. For grey 3352 that is 419 x
  // 419 blocks x 128 = 22471808 plus 3352² x 4 = 44943616, over 67108864.
  const std::string over_memory =
      "multi-scan JPEG image of {}x{} pixels needs {} bytes of coefficient buffers beside its {} "
      "bytes of pixels, more than the limit of 67108864 bytes";
  // For the work limit, 2048² grey is 256 x 256 = 65536 blocks. Seventeen 63-coefficient scans are
  // 70254592, over the limit, while sixteen are 66060288, under it. The arithmetic case counts
  // 418² = 174724 blocks, one DC coefficient each plus 63 per AC scan.
  const std::string over_work =
      "JPEG scans decode {} coefficients in all, more than the limit of 67108864";
  // 64 scans are allowed and 65 are refused.
  const Case cases[] = {
      {"64 scans", test::eob_run_progressive_jpeg(64, 1, 64), ""},
      {"65 scans", test::eob_run_progressive_jpeg(64, 1, 65), "JPEG stream has more than 64 scans"},
      {"3 components of 4096 x 4096 in 3 scans", test::eob_run_progressive_jpeg(4096, 3, 3),
       fmt::format(fmt::runtime(over_memory), 4096, 4096, 100663296, 67108864)},
      // 3344 x 3344 grey takes 22,364,672 + 44,729,344 bytes; one more block across and down does
      // not fit.
      {"grey 3352 x 3352", test::eob_run_progressive_jpeg(3352, 1, 1),
       fmt::format(fmt::runtime(over_memory), 3352, 3352, 22471808, 44943616)},
      // Luma of 4088 pixels is 511 blocks across, padded to 512 for its MCUs of 2 x 2 blocks.
      {"4:2:0 pads blocks to whole MCUs",
       frame_and_scans(0xC2, 4088, 4088, {0x22, 0x11, 0x11}, {{1, 2, 3}}),
       fmt::format(fmt::runtime(over_memory), 4088, 4088, 50331648, 66846976)},
      // A sequential stream is multi-scan too when its first scan leaves out a component.
      {"sequential, first scan of one component",
       frame_and_scans(0xC0, 4096, 4096, {0x11, 0x11, 0x11}, {{1}, {2}, {3}}),
       fmt::format(fmt::runtime(over_memory), 4096, 4096, 100663296, 67108864)},
      {"baseline 4096 x 4096 of 3 components", test::baseline_jpeg_without_data(4096, 3), ""},
      // A single-scan stream's decoder reads no later scan: they are not counted.
      {"single scan followed by 100 more",
       frame_and_scans(0xC0, 8, 8, {0x11}, std::vector<std::vector<std::uint8_t>>(101, {1})), ""},
      // 2048 x 2048 grey: 65,536 blocks, 63 coefficients each in a scan of band 1..63.
      {"16 full AC scans of 2048 x 2048", test::eob_run_progressive_jpeg(2048, 1, 16), ""},
      {"17 full AC scans of 2048 x 2048", test::eob_run_progressive_jpeg(2048, 1, 17),
       fmt::format(fmt::runtime(over_work), 65536 * 63 * 17)},
      {"64 scans of band 1 over 3344 x 3344", test::eob_run_progressive_jpeg(3344, 1, 64, 1), ""},
      {"arithmetic, 7 full AC scans of 3344 x 3344",
       test::last_coefficient_arithmetic_progressive_jpeg(7),
       fmt::format(fmt::runtime(over_work), 174724 * (1 + 63 * 7))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The header always says 8x8, so only the stream itself can trip the limits.
    auto result = texture(500, 8, 8, c.jpeg).to_rgba8(kNoPalette);
    if (c.error.empty()) {
      EXPECT_TRUE(result) << result.error().to_string();
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), TextureDecodeError::jpeg_decode(c.error));
    }
  }
}

TEST(TextureToRgba8, JpegScansAreFoundWhereTheDecoderFindsThem) {
  // 64 DC scans of an 8 x 8 progressive grey frame, then `tail`: refused when the decoder would
  // read a 65th scan in it.
  const std::uint8_t counts[16] = {1};
  const std::uint8_t symbols[] = {0};
  // Sixty-four DC scans is the most allowed, so the tail is refused only if the scanner finds a
  // further scan in it where the decoder would.
  auto stream = [&](const std::string& tail) {
    test::JpegStream jpeg;
    jpeg.quantisation_table().frame(0xC2, 8, 8, {0x11}).huffman_table(0, counts, symbols);
    for (int i = 0; i < 64; ++i) jpeg.scan({1}, 0, 0);
    return jpeg.hex(tail).end();
  };
  // Marker, length 8, one component with id 1, tables 0, band 0 to 0 and no approximation bits.
  const std::string scan = " ff da 00 08 01 01 00 00 00 00";  // a DC scan header
  struct Case {
    const char* name;
    std::string tail;
    bool counted;
  };
  // The APP1 length of 6 swallows only "ff da 00 00", so the real scan after it counts. A length
  // of 12 covers all ten bytes of the scan header, so that scan is hidden. A segment length below
  // 2 does not stop the search.
  const Case cases[] = {
      {"after entropy data", "12 34 56" + scan, true},
      {"after stuffed bytes", "12 ff 00 ff 00 34" + scan, true},
      {"after restart markers", "ff d0 12 ff d7" + scan, true},
      {"after fill bytes", "ff ff ff" + scan, true},
      {"after stand-alone markers", "ff 01 ff 5a" + scan, true},
      {"after an application segment", "ff e1 00 06 ff da 00 00" + scan, true},
      {"after a segment whose length is below 2", "ff fe 00 01" + scan, true},
      {"inside an application segment", "ff e1 00 0c" + scan, false},
      {"after the end of image", "ff d9" + scan, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = texture(500, 8, 8, stream(c.tail)).to_rgba8(kNoPalette);
    if (c.counted) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(),
                TextureDecodeError::jpeg_decode("JPEG stream has more than 64 scans"));
    } else {
      EXPECT_TRUE(result) << result.error().to_string();
    }
  }
}

// Every crafted stream of the texture fuzz corpus is stored as its generator writes it; with
// QUARNELL_WRITE_JPEG_FIXTURES set, the check writes them (and the encoded seeds) instead.
TEST(TextureFuzzCorpus, CraftedJpegFixturesMatchTheirGenerator) {
  // The corpus lives at a path relative to the package directory.
  const auto corpus = test::package_dir() / "../../fuzz/corpus/texture";
  // Only the variable's presence matters, not its value.
  const bool write = std::getenv("QUARNELL_WRITE_JPEG_FIXTURES") != nullptr;
  auto fixtures = test::crafted_jpeg_fixtures();
  if (write) {
    // Encoded seeds are written in write mode but are not otherwise compared.
    for (auto& seed : test::encoded_jpeg_seeds()) fixtures.push_back(std::move(seed));
  }
  for (const auto& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    const auto path = corpus / fixture.name;
    if (write) {
      // In write mode each file is written and then read back, so the comparison checks the round
      // trip.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(fixture.record.data()),
                 static_cast<std::streamsize>(fixture.record.size()));
    }
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this a variable definition rather than a function declaration.
    const Image stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(stored, fixture.record);
  }
}

}  // namespace
}  // namespace quarnell::dat

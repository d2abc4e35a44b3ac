/*
 * Reads texture records and converts their stored pixels to RGBA8, and formats pixel-format codes
 * and conversion errors as text. Texture::read takes the header fields and the pixel bytes, plus a
 * palette id only for the two palettised formats. Texture::to_rgba8 first computes the pixel count
 * and then dispatches on the raw format code to one of four paths: fixed-size pixel layouts,
 * palette lookups through the caller's PaletteFetcher, DXT block decompression, or a JPEG decoder.
 * Every failure is a TextureDecodeError whose kind decides which of its fields carry data.
 */
#include "quarnell/dat/file_type/texture.hpp"

#include "jpeg.hpp"
#include "quarnell/dat/fields.hpp"
#include "quarnell/dat/file_type/dxt.hpp"
#include "quarnell/dat/image.hpp"

namespace quarnell::dat {

namespace {

// Only the listed codes have names. Any other code gives an empty view, which is_named and
// debug_string treat as an unnamed code.
std::string_view format_name(std::uint32_t raw) {
  switch (raw) {
    case SurfacePixelFormat::Unknown: return "Unknown";
    case SurfacePixelFormat::R8G8B8: return "R8G8B8";
    case SurfacePixelFormat::A8R8G8B8: return "A8R8G8B8";
    case SurfacePixelFormat::R5G6B5: return "R5G6B5";
    case SurfacePixelFormat::A4R4G4B4: return "A4R4G4B4";
    case SurfacePixelFormat::A8: return "A8";
    case SurfacePixelFormat::P8: return "P8";
    case SurfacePixelFormat::Index16: return "Index16";
    case SurfacePixelFormat::CustomLscapeR8G8B8: return "CustomLscapeR8G8B8";
    case SurfacePixelFormat::CustomLscapeAlpha: return "CustomLscapeAlpha";
    case SurfacePixelFormat::CustomRawJpeg: return "CustomRawJpeg";
    case SurfacePixelFormat::Dxt1: return "Dxt1";
    case SurfacePixelFormat::Dxt3: return "Dxt3";
    case SurfacePixelFormat::Dxt5: return "Dxt5";
    default: return {};
  }
}

// A text in the diagnostic form: double quotes, with quotes, backslashes and line breaks escaped.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Other characters, including other control bytes, are copied unchanged.
      default: out += c;
    }
  }
  return out + '"';
}

}  // namespace

// --------------------------------------------------------------------------- SurfacePixelFormat

bool SurfacePixelFormat::is_named() const { return !format_name(code_).empty(); }

// A code with no name prints as Other followed by the raw number in parentheses, so unknown codes
// still show up in diagnostics.
std::string SurfacePixelFormat::debug_string() const {
  const std::string_view name = format_name(code_);
  return name.empty() ? fmt::format("Other({})", raw()) : std::string(name);
}

// --------------------------------------------------------------------------- TextureDecodeError

TextureDecodeError TextureDecodeError::unsupported_format(SurfacePixelFormat format) {
  // Each factory sets only the field its kind reports. The other fields keep their defaults, and
  // the two formatters read only the fields that belong to the current kind.
  TextureDecodeError e(Kind::UnsupportedFormat);
  e.format_ = format;
  return e;
}

TextureDecodeError TextureDecodeError::palette_fetch(std::string text) {
  TextureDecodeError e(Kind::PaletteFetch);
  e.text_ = std::move(text);
  return e;
}

TextureDecodeError TextureDecodeError::jpeg_decode(std::string text) {
  TextureDecodeError e(Kind::JpegDecode);
  e.text_ = std::move(text);
  return e;
}

TextureDecodeError TextureDecodeError::dimensions_out_of_range(std::int32_t width,
                                                               std::int32_t height) {
  TextureDecodeError e(Kind::DimensionsOutOfRange);
  e.width_ = width;
  e.height_ = height;
  return e;
}

// This is the readable message. debug_string below gives the kind's name with its raw data.
std::string TextureDecodeError::to_string() const {
  switch (kind_) {
    case Kind::UnsupportedFormat:
      return fmt::format("unsupported pixel format: {}", format_.debug_string());
    case Kind::ShortRead: return "source_data too short for declared width/height";
    case Kind::DimensionOverflow: return "width * height overflowed usize";
    case Kind::MissingPaletteId: return "palettized format but no DefaultPaletteId in header";
    case Kind::PaletteIndexOutOfRange: return "pixel index out of palette range";
    case Kind::PaletteFetch: return fmt::format("palette fetch failed: {}", text_);
    case Kind::JpegDecode: return fmt::format("JPEG decode failed: {}", text_);
    case Kind::DimensionsOutOfRange:
      return fmt::format("texture size {}x{} is negative or exceeds the limit of {} pixels", width_,
                         height_, kMaxImagePixels);
  }
  // Reached only when kind_ holds a value outside the enumerators; it gives an empty string.
  return {};
}

std::string TextureDecodeError::debug_string() const {
  switch (kind_) {
    case Kind::UnsupportedFormat:
      return fmt::format("UnsupportedFormat({})", format_.debug_string());
    case Kind::ShortRead: return "ShortRead";
    case Kind::DimensionOverflow: return "DimensionOverflow";
    case Kind::MissingPaletteId: return "MissingPaletteId";
    case Kind::PaletteIndexOutOfRange: return "PaletteIndexOutOfRange";
    // The fetcher's or decoder's text is quoted and escaped, so a line break inside it cannot
    // split the diagnostic.
    case Kind::PaletteFetch: return fmt::format("PaletteFetch({})", debug_quoted(text_));
    case Kind::JpegDecode: return fmt::format("JpegDecode({})", debug_quoted(text_));
    case Kind::DimensionsOutOfRange:
      // The doubled braces are fmt escapes and print as literal braces.
      return fmt::format("DimensionsOutOfRange {{ width: {}, height: {} }}", width_, height_);
  }
  return {};
}

// -------------------------------------------------------------------------------------- Texture

RecordResult<Texture> Texture::read(Reader& r) {
  Fields f(r, "Texture");
  Texture v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  v._unknown = QN_TRY(f("_unknown", [&] { return r.u32(); }));
  v.width = QN_TRY(f("width", [&] { return r.i32(); }));
  v.height = QN_TRY(f("height", [&] { return r.i32(); }));
  v.format_raw = QN_TRY(f("format_raw", [&] { return r.u32(); }));
  v.length = QN_TRY(f("length", [&] { return r.i32(); }));
  // A negative length is refused at the pixel bytes' position, without a field frame.
  const std::uint64_t byte_count = QN_TRY(count_from_signed(v.length, r.pos()));
  // Exactly byte_count bytes are taken, whatever the width and height say. to_rgba8 checks later
  // whether they are enough.
  const auto pixels = QN_TRY(f("source_data", [&] { return r.counted_bytes(byte_count); }));
  // Copies the bytes, so the Texture owns its pixels once the input buffer is gone.
  v.source_data.assign(pixels.begin(), pixels.end());
  // Only P8 and Index16 store a trailing palette id. For every other format default_palette_id
  // stays empty, and no bytes after the pixels are consumed.
  if (v.format_raw == SurfacePixelFormat::P8 || v.format_raw == SurfacePixelFormat::Index16) {
    v.default_palette_id = QN_TRY(f("default_palette_id", [&] { return r.u32(); }));
  }
  return v;
}

DatResult<Texture> Texture::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return QN_TRY(read(r));
}

namespace {

using Rgba8 = std::vector<std::uint8_t>;

// Formats whose every pixel is stored in kBytesPerPixel bytes: the data must hold them all, and the
// output is sized once from that bound. `convert_pixel` writes one RGBA8 pixel, or returns false
// when the stored value has no colour (a palette index out of range), which ends the conversion.
template <std::size_t kBytesPerPixel, class ConvertPixel>
TextureResult<Rgba8> convert_stored_pixels(std::span<const std::uint8_t> data, std::uint64_t pixels,
                                           ConvertPixel convert_pixel) {
  // Dividing the length, rather than multiplying the count, cannot overflow. For example, 10 bytes
  // at 3 bytes per pixel hold 3 pixels, so a count of 4 is a short read. Bytes beyond the last
  // pixel are ignored.
  if (pixels > data.size() / kBytesPerPixel) {
    return std::unexpected(TextureDecodeError::short_read());
  }
  // pixels is bounded by the data length here, so the four-byte-per-pixel buffer is sized from
  // real input.
  Rgba8 out(pixels * 4);
  const std::uint8_t* in = data.data();
  std::uint8_t* rgba = out.data();
  for (std::uint64_t i = 0; i < pixels; ++i, in += kBytesPerPixel, rgba += 4) {
    // Stops at the first pixel that has no colour, and the partly filled buffer is dropped.
    if (!convert_pixel(in, rgba)) {
      return std::unexpected(TextureDecodeError::palette_index_out_of_range());
    }
  }
  return out;
}

// Always true, so the direct converters share the bool-returning shape of the palette lookup.
bool put(std::uint8_t* rgba, std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  rgba[0] = static_cast<std::uint8_t>(r);
  rgba[1] = static_cast<std::uint8_t>(g);
  rgba[2] = static_cast<std::uint8_t>(b);
  rgba[3] = static_cast<std::uint8_t>(a);
  return true;
}

// Little-endian: the first byte is the low half.
std::uint32_t load_u16(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8; }

// 5- and 6-bit channels widened by bit replication (5-bit 16 gives 132, 6-bit 32 gives 130).
std::uint32_t replicate5(std::uint32_t v) { return v << 3 | v >> 2; }
// The maximum values widen to full intensity: 5-bit 31 and 6-bit 63 both give 255, and 0 stays 0.
std::uint32_t replicate6(std::uint32_t v) { return v << 2 | v >> 4; }

// The stored pixel layouts, each to one RGBA8 pixel.
bool from_bgr(const std::uint8_t* d, std::uint8_t* rgba) { return put(rgba, d[2], d[1], d[0], 255); }
// The landscape RGB layout stores red first, whereas R8G8B8 is read blue first by from_bgr.
bool from_rgb(const std::uint8_t* d, std::uint8_t* rgba) { return put(rgba, d[0], d[1], d[2], 255); }
// Blue, green, red, then alpha as the fourth stored byte.
bool from_bgra(const std::uint8_t* d, std::uint8_t* rgba) { return put(rgba, d[2], d[1], d[0], d[3]); }
// One byte becomes grey at full opacity, so alpha-only formats show their value in the colour
// channels, not as transparency.
bool from_grey(const std::uint8_t* d, std::uint8_t* rgba) { return put(rgba, d[0], d[0], d[0], 255); }

bool from_r5g6b5(const std::uint8_t* d, std::uint8_t* rgba) {
  const std::uint32_t v = load_u16(d);
  // Red is the top five bits, green the middle six and blue the low five. For example, 0xF800
  // gives red 255, green 0 and blue 0.
  return put(rgba, replicate5(v >> 11), replicate6((v >> 5) & 63), replicate5(v & 31), 255);
}

bool from_a4r4g4b4(const std::uint8_t* d, std::uint8_t* rgba) {
  const std::uint32_t v = load_u16(d);
  // Each 4-bit channel times 17 spans 0 to 255 (15 * 17 = 255), and alpha is the top nibble. For
  // example, 0xF00F gives alpha 255, blue 255, and red and green 0.
  return put(rgba, 17 * ((v >> 8) & 15), 17 * ((v >> 4) & 15), 17 * (v & 15), 17 * (v >> 12));
}

// The palette is fetched before the data is measured, so its error comes first.
template <std::size_t kBytesPerIndex, class ReadIndex>
TextureResult<Rgba8> convert_palettised(const Texture& texture, std::uint64_t pixels,
                                        const PaletteFetcher& fetch_palette, ReadIndex read_index) {
  // The checks run in this order: no stored id, then no fetcher, then the fetch error, then short
  // data or a bad index.
  if (!texture.default_palette_id) return std::unexpected(TextureDecodeError::missing_palette_id());
  if (!fetch_palette) {
    return std::unexpected(TextureDecodeError::palette_fetch("no palette source was given"));
  }
  // The fetcher's error is passed on as it returns it.
  const Palette palette = QN_TRY(fetch_palette(*texture.default_palette_id));
  const std::vector<std::uint32_t>& colors = palette.colors;
  return convert_stored_pixels<kBytesPerIndex>(
      texture.source_data, pixels, [&](const std::uint8_t* d, std::uint8_t* rgba) {
        const std::uint32_t index = read_index(d);
        // An index past the palette's end fails the whole image, so an empty palette fails on the
        // first pixel.
        if (index >= colors.size()) return false;
        const std::uint32_t c = colors[index];  // 0xAARRGGBB
        // Reorders ARGB to RGBA. For example, 0x80FF0000 gives red 255, green 0, blue 0 and alpha
        // 128.
        return put(rgba, (c >> 16) & 255, (c >> 8) & 255, c & 255, c >> 24);
      });
}

// Index reader for P8. Index16 reuses load_u16, so its indices are little-endian.
std::uint32_t byte_index(const std::uint8_t* d) { return d[0]; }

// Block data carries no size of its own: the image is sized from the stored dimensions, so they are
// bounded before anything is reserved.
TextureResult<Rgba8> convert_blocks(const Texture& texture, std::uint64_t pixels,
                                    Rgba8 (*decompress)(std::span<const std::uint8_t>,
                                                        std::uint32_t, std::uint32_t)) {
  // Overflow was ruled out earlier, but a negative side can still widen to a huge count; for
  // example, -1 by 1 gives 2^64 - 1 and is refused here with the stored dimensions.
  if (pixels > kMaxImagePixels) {
    return std::unexpected(
        TextureDecodeError::dimensions_out_of_range(texture.width, texture.height));
  }
  // Only the dimensions and the raw bytes are passed on. No length check on source_data is made at
  // this level.
  return decompress(texture.source_data, static_cast<std::uint32_t>(texture.width),
                    static_cast<std::uint32_t>(texture.height));
}

// The stream decides the image's size; the header's dimensions only have to be sane.
TextureResult<Rgba8> convert_jpeg(const Texture& texture, std::uint64_t pixels) {
  // A negative side is refused only when the computed count is nonzero, so a header of 0 by -1
  // still goes to the decoder. Beyond that, the header's size is not compared with the decoded
  // image.
  if ((texture.width < 0 || texture.height < 0) && pixels != 0) {
    return std::unexpected(
        TextureDecodeError::dimensions_out_of_range(texture.width, texture.height));
  }
  // The same pixel cap as the block formats is passed down, so the stream's own size is bounded as
  // well.
  auto rgba = detail::decode_jpeg_rgba8(texture.source_data, kMaxImagePixels);
  // The decoder's error text becomes a JpegDecode error.
  if (!rgba) return std::unexpected(TextureDecodeError::jpeg_decode(std::move(rgba).error()));
  return std::move(*rgba);
}

}  // namespace

TextureResult<Rgba8> Texture::to_rgba8(const PaletteFetcher& fetch_palette) const {
  // The pixel count comes first, before the format: each dimension widened with its sign and the
  // two multiplied as unsigned 64-bit values.
  std::uint64_t pixels = 0;
  // Example: width 4 and height -2 widen to 4 and 2^64 - 2, and their product overflows. The
  // result is therefore dimension_overflow rather than any format-specific error.
  if (__builtin_mul_overflow(static_cast<std::uint64_t>(std::int64_t{width}),
                             static_cast<std::uint64_t>(std::int64_t{height}), &pixels)) {
    return std::unexpected(TextureDecodeError::dimension_overflow());
  }
  // Dispatch is on the raw code, so values outside the enumerators fall to the default case.
  switch (format_raw) {
    case SurfacePixelFormat::R8G8B8: return convert_stored_pixels<3>(source_data, pixels, from_bgr);
    // Same three-byte size as R8G8B8, but red is stored first.
    case SurfacePixelFormat::CustomLscapeR8G8B8:
      return convert_stored_pixels<3>(source_data, pixels, from_rgb);
    case SurfacePixelFormat::A8R8G8B8:
      return convert_stored_pixels<4>(source_data, pixels, from_bgra);
    case SurfacePixelFormat::R5G6B5:
      return convert_stored_pixels<2>(source_data, pixels, from_r5g6b5);
    case SurfacePixelFormat::A4R4G4B4:
      return convert_stored_pixels<2>(source_data, pixels, from_a4r4g4b4);
    case SurfacePixelFormat::A8:
    // Both alpha-only formats share the one-byte grey conversion.
    case SurfacePixelFormat::CustomLscapeAlpha:
      return convert_stored_pixels<1>(source_data, pixels, from_grey);
    case SurfacePixelFormat::P8:
      return convert_palettised<1>(*this, pixels, fetch_palette, byte_index);
    case SurfacePixelFormat::Index16:
      return convert_palettised<2>(*this, pixels, fetch_palette, load_u16);
    case SurfacePixelFormat::CustomRawJpeg: return convert_jpeg(*this, pixels);
    // The three DXT variants differ only in their decompressor; the size bound is shared.
    case SurfacePixelFormat::Dxt1: return convert_blocks(*this, pixels, decompress_dxt1);
    case SurfacePixelFormat::Dxt3: return convert_blocks(*this, pixels, decompress_dxt3);
    case SurfacePixelFormat::Dxt5: return convert_blocks(*this, pixels, decompress_dxt5);
    default:  // Unknown and Other(code)
      return std::unexpected(TextureDecodeError::unsupported_format(pixel_format()));
  }
}

}  // namespace quarnell::dat

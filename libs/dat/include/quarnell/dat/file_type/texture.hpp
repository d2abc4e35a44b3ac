// Texture records (portal identifiers 0x06xxxxxx): one image with its size, pixel format code and
// pixel bytes, and its conversion to RGBA8 in every supported pixel format.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/file_type/palette.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// A pixel format code. The named codes are listed; any other code is the catch-all Other(code),
// carried unchanged. Only 0 is Unknown.
class SurfacePixelFormat {
 public:
  enum Code : std::uint32_t {
    Unknown = 0,
    R8G8B8 = 20,              // 3 bytes: blue, green, red
    A8R8G8B8 = 21,            // 4 bytes: blue, green, red, alpha
    R5G6B5 = 23,              // u16: red 15-11, green 10-5, blue 4-0
    A4R4G4B4 = 26,            // u16: alpha, red, green, blue, 4 bits each from the top
    A8 = 28,                  // 1 byte: grey level
    P8 = 41,                  // 1 byte: palette index
    Index16 = 101,            // u16: palette index
    CustomLscapeR8G8B8 = 243,  // 3 bytes: red, green, blue
    CustomLscapeAlpha = 244,   // 1 byte: grey level
    CustomRawJpeg = 500,       // one complete JPEG stream
    Dxt1 = 0x31545844,         // "DXT1" read as a little-endian u32
    Dxt3 = 0x33545844,         // "DXT3"
    Dxt5 = 0x35545844,         // "DXT5"
  };

  constexpr SurfacePixelFormat(Code code) : code_(code) {}  // NOLINT: a named format is a format
  static constexpr SurfacePixelFormat from_raw(std::uint32_t raw) {
    return SurfacePixelFormat(static_cast<Code>(raw));
  }

  constexpr std::uint32_t raw() const { return code_; }
  // False for Other(code).
  bool is_named() const;
  // The name of a named format ("Dxt1"), "Other(22)" for the catch-all.
  std::string debug_string() const;

  friend constexpr bool operator==(SurfacePixelFormat, SurfacePixelFormat) = default;

 private:
  Code code_;
};

// The error of the RGBA8 conversion. The first seven variants are in their fixed order;
// DimensionsOutOfRange refuses an image that would be sized from stored dimensions alone (block and
// JPEG data) when a dimension is negative or the image exceeds kMaxImagePixels.
class TextureDecodeError {
 public:
  enum class Kind : std::uint8_t {
    UnsupportedFormat,
    ShortRead,
    DimensionOverflow,
    MissingPaletteId,
    PaletteIndexOutOfRange,
    PaletteFetch,
    JpegDecode,
    DimensionsOutOfRange,
  };

  static TextureDecodeError unsupported_format(SurfacePixelFormat format);
  static TextureDecodeError short_read() { return TextureDecodeError(Kind::ShortRead); }
  static TextureDecodeError dimension_overflow() { return TextureDecodeError(Kind::DimensionOverflow); }
  static TextureDecodeError missing_palette_id() { return TextureDecodeError(Kind::MissingPaletteId); }
  static TextureDecodeError palette_index_out_of_range() {
    return TextureDecodeError(Kind::PaletteIndexOutOfRange);
  }
  static TextureDecodeError palette_fetch(std::string text);
  static TextureDecodeError jpeg_decode(std::string text);
  static TextureDecodeError dimensions_out_of_range(std::int32_t width, std::int32_t height);

  Kind kind() const { return kind_; }
  SurfacePixelFormat format() const { return format_; }  // UnsupportedFormat
  const std::string& text() const { return text_; }       // PaletteFetch, JpegDecode
  std::int32_t width() const { return width_; }           // DimensionsOutOfRange
  std::int32_t height() const { return height_; }         // DimensionsOutOfRange

  // The message shown to users.
  std::string to_string() const;
  // The variant name with its payload: UnsupportedFormat(Other(22)), PaletteFetch("...").
  std::string debug_string() const;

  friend bool operator==(const TextureDecodeError&, const TextureDecodeError&) = default;

 private:
  explicit TextureDecodeError(Kind kind) : kind_(kind) {}

  Kind kind_;
  SurfacePixelFormat format_ = SurfacePixelFormat::Unknown;
  std::string text_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

template <class T>
using TextureResult = std::expected<T, TextureDecodeError>;

// Loads the palette a palettised texture names. Whatever error it returns, the conversion returns
// unchanged.
using PaletteFetcher = std::function<TextureResult<Palette>(std::uint32_t palette_id)>;

// Stored, little-endian and unaligned: id, _unknown (u32 each), width, height (i32 each),
// format_raw (u32), length (i32), `length` pixel bytes, then default_palette_id (u32) only when the
// format code is 41 (P8) or 101 (Index16). Bytes after the last present field are ignored.
struct Texture {
  std::uint32_t id = 0;
  std::uint32_t _unknown = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t format_raw = 0;
  std::int32_t length = 0;
  std::vector<std::uint8_t> source_data;
  std::optional<std::uint32_t> default_palette_id;

  // Decodes the fields without looking at the pixels: no check of the format or the dimensions,
  // no palette fetched.
  static RecordResult<Texture> read(Reader& reader);
  static DatResult<Texture> unpack(std::span<const std::uint8_t> bytes);

  SurfacePixelFormat pixel_format() const { return SurfacePixelFormat::from_raw(format_raw); }

  // The image as RGBA8. For every format but CustomRawJpeg it holds width x height pixels; a JPEG
  // stream gives the pixels it decodes to, whatever the header's size. `fetch_palette` is called at
  // most once, for P8 and Index16 only, with default_palette_id.
  TextureResult<std::vector<std::uint8_t>> to_rgba8(const PaletteFetcher& fetch_palette) const;

  friend bool operator==(const Texture&, const Texture&) = default;
};

}  // namespace quarnell::dat

template <>
struct fmt::formatter<quarnell::dat::SurfacePixelFormat> : fmt::formatter<std::string_view> {
  auto format(quarnell::dat::SurfacePixelFormat f, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(f.debug_string(), ctx);
  }
};
template <>
struct fmt::formatter<quarnell::dat::TextureDecodeError> : fmt::formatter<std::string_view> {
  auto format(const quarnell::dat::TextureDecodeError& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.to_string(), ctx);
  }
};

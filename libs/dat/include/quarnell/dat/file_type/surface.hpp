// Surface records (portal identifiers 0x08xxxxxx): how a face is shaded, by a solid colour or by a
// surface texture with a palette, plus three shading values. A surface carries no identifier of its
// own; it is known by the identifier it was fetched under.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// The named bits of a surface's type; any other bit is kept as read and has no name.
namespace surface_type {
inline constexpr std::uint32_t Base1Solid = 0x1;
inline constexpr std::uint32_t Base1Image = 0x2;
inline constexpr std::uint32_t Base1ClipMap = 0x4;
inline constexpr std::uint32_t Translucent = 0x10;
inline constexpr std::uint32_t Diffuse = 0x20;
inline constexpr std::uint32_t Luminous = 0x40;
inline constexpr std::uint32_t Alpha = 0x100;
inline constexpr std::uint32_t InvAlpha = 0x200;
inline constexpr std::uint32_t Additive = 0x10000;
inline constexpr std::uint32_t Detail = 0x20000;
inline constexpr std::uint32_t Gouraud = 0x10000000;
inline constexpr std::uint32_t Stippled = 0x40000000;
inline constexpr std::uint32_t Perspective = 0x80000000;
}  // namespace surface_type

// The names of the named bits set in `bits`, in ascending bit order, joined by " | "; empty when
// none is set.
std::string surface_type_names(std::uint32_t bits);

struct TextureRefs {
  std::uint32_t orig_texture_id = 0;  // a surface texture (kind 0x05)
  std::uint32_t orig_palette_id = 0;  // a palette (kind 0x04); 0 when the surface names none

  static RecordResult<TextureRefs> read(Reader& reader);

  friend bool operator==(const TextureRefs&, const TextureRefs&) = default;
};

// Stored: surface_type (u32); texture_refs (8 bytes) when surface_type & 0x6 is not zero, else
// color_value (u32, 0xAARRGGBB); then translucency, luminosity and diffuse (f32 each). Exactly one
// of texture_refs and color_value is present. Bytes after the last float are ignored.
struct Surface {
  std::uint32_t surface_type = 0;
  std::optional<TextureRefs> texture_refs;
  std::optional<std::uint32_t> color_value;
  float translucency = 0;
  float luminosity = 0;
  float diffuse = 0;

  static RecordResult<Surface> read(Reader& reader);
  static RecordResult<Surface> unpack(std::span<const std::uint8_t> bytes);

  // Textured or solid: only bits 0x2 (Base1Image) and 0x4 (Base1ClipMap) decide; 0x1 takes no part.
  static bool is_textured(std::uint32_t surface_type) {
    return (surface_type & (surface_type::Base1Image | surface_type::Base1ClipMap)) != 0;
  }

  friend bool operator==(const Surface&, const Surface&) = default;
};

}  // namespace quarnell::dat

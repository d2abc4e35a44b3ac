// Surface-texture records (portal identifiers 0x05xxxxxx): the textures (0x06xxxxxx) that make up
// one surface image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// Stored, unaligned: id (u32), unknown_int (i32), unknown_byte (u8), a count (i32) and that many
// texture identifiers (u32 each) from byte 13. Bytes after the last identifier are ignored.
struct SurfaceTexture {
  std::uint32_t id = 0;
  std::int32_t unknown_int = 0;
  std::uint8_t unknown_byte = 0;
  std::vector<std::uint32_t> textures;

  static RecordResult<SurfaceTexture> read(Reader& reader);
  static RecordResult<SurfaceTexture> unpack(std::span<const std::uint8_t> bytes);

  friend bool operator==(const SurfaceTexture&, const SurfaceTexture&) = default;
};

}  // namespace quarnell::dat

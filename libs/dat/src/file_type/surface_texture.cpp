/*
 * Reads a surface-texture record: an id, two opaque values, then a list of u32 texture ids whose
 * length is stored in the stream as a signed 32-bit count. Each step runs inside a named Fields
 * frame.
 */
#include "quarnell/dat/file_type/surface_texture.hpp"

#include "quarnell/dat/fields.hpp"
#include "quarnell/dat/codec.hpp"

namespace quarnell::dat {

RecordResult<SurfaceTexture> SurfaceTexture::read(Reader& r) {
  Fields f(r, "SurfaceTexture");
  SurfaceTexture v;
  v.id = QN_TRY(f("id", [&] { return r.u32(); }));
  v.unknown_int = QN_TRY(f("unknown_int", [&] { return r.i32(); }));
  v.unknown_byte = QN_TRY(f("unknown_byte", [&] { return r.u8(); }));
  v.textures = QN_TRY(f("textures", [&] {
    return read_i32_counted(r, read_u32);
  }));
  return v;
}

RecordResult<SurfaceTexture> SurfaceTexture::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r);
}

}  // namespace quarnell::dat

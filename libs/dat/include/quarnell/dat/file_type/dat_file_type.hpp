// The kind of a record. In the portal archive it is the top byte of the record's identifier; in the
// cell archive 0xXXYYFFFF is the landblock at XX, YY and 0xXXYYFFFE its information. Any other
// 32-bit value is a valid kind too; the names below are the ones the library uses.
#pragma once

#include <cstdint>

namespace quarnell::dat {

enum class DatFileType : std::uint32_t {
  Model = 0x01,            // geometry objects
  Setup = 0x02,            // setup models
  Animation = 0x03,
  Palette = 0x04,
  SurfaceTexture = 0x05,
  Texture = 0x06,
  Surface = 0x08,
  MotionTable = 0x09,
  Audio = 0x0A,            // waves
  Environment = 0x0D,
  Table = 0x0E,            // the game's singleton tables
  PaletteSet = 0x0F,
  Clothing = 0x10,
  Region = 0x13,
  SoundTable = 0x20,
  ParticleEmitter = 0x32,
  PhysicsScript = 0x33,
  Landblock = 0xFE,
  LandblockInfo = 0xFF,
  Iteration = 0xFE01,
  // Matches every kind, in manifest rules only (see StripperManifest).
  Any = 0xFE02,
  // Derived assets kept in a namespace of their own.
  Custom = 0xFFFFFF00,
};

}  // namespace quarnell::dat

// The particle emitter (portal records 0x32xxxxxx): one particle effect, a fixed layout of 176
// bytes with no counts, options or alignment. Every field but `is_parent_local` is kept bit for
// bit.
#pragma once

#include <cstdint>
#include <span>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/math_io.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

struct ParticleEmitter {
  static constexpr std::uint64_t kStoredSize = 176;

  std::uint32_t id = 0;  // as stored
  std::uint32_t reserved = 0;
  std::uint32_t emitter_type = 0;   // not validated
  std::uint32_t particle_type = 0;  // not validated
  std::uint32_t gfx_obj_id = 0;     // a geometry object, 0x01xxxxxx
  std::uint32_t hw_gfx_obj_id = 0;  // a second geometry object, 0x01xxxxxx
  double birthrate = 0;
  std::uint32_t max_particles = 0;
  std::uint32_t initial_particles = 0;
  std::uint32_t total_particles = 0;
  double total_seconds = 0;
  double lifespan = 0;
  double lifespan_rand = 0;
  Vector3 offset_dir;
  float min_offset = 0;
  float max_offset = 0;
  Vector3 a;
  float min_a = 0;
  float max_a = 0;
  Vector3 b;
  float min_b = 0;
  float max_b = 0;
  Vector3 c;
  float min_c = 0;
  float max_c = 0;
  float start_scale = 0;
  float final_scale = 0;
  float scale_rand = 0;
  float start_trans = 0;
  float final_trans = 0;
  float trans_rand = 0;
  bool is_parent_local = false;  // stored as a u32, true when not 0; false means world space

  // Declared field by field; reads exactly 176 bytes.
  static RecordResult<ParticleEmitter> read(Reader& reader);
  // Bytes after the first 176 are ignored.
  static RecordResult<ParticleEmitter> unpack(std::span<const std::uint8_t> bytes);

  friend bool operator==(const ParticleEmitter&, const ParticleEmitter&) = default;
};

}  // namespace quarnell::dat

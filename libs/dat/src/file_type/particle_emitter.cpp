/*
 * Reads a ParticleEmitter field by field in stored order, each field read through Fields under its
 * name. The stored fields mix u32, f32, f64 and three-float vectors; birthrate and the time fields
 * are f64, while offsets, the a, b and c ranges, scale and transparency are f32. unpack wraps a
 * byte span in a Reader and reads one record from it.
 */
#include "quarnell/dat/file_type/particle_emitter.hpp"

#include "quarnell/dat/fields.hpp"

namespace quarnell::dat {

RecordResult<ParticleEmitter> ParticleEmitter::read(Reader& r) {
  Fields f(r, "ParticleEmitter");
  // Shared readers keep each field to one call; each one reads from r where the previous field
  // ended.
  const auto u32 = [&] { return r.u32(); };
  const auto f32 = [&] { return r.f32(); };
  const auto f64 = [&] { return r.f64(); };
  const auto vector = [&] { return read_vector3(r); };
  ParticleEmitter v;
  v.id = QN_TRY(f("id", u32));
  v.reserved = QN_TRY(f("reserved", u32));
  v.emitter_type = QN_TRY(f("emitter_type", u32));
  v.particle_type = QN_TRY(f("particle_type", u32));
  v.gfx_obj_id = QN_TRY(f("gfx_obj_id", u32));
  v.hw_gfx_obj_id = QN_TRY(f("hw_gfx_obj_id", u32));
  v.birthrate = QN_TRY(f("birthrate", f64));
  v.max_particles = QN_TRY(f("max_particles", u32));
  v.initial_particles = QN_TRY(f("initial_particles", u32));
  v.total_particles = QN_TRY(f("total_particles", u32));
  v.total_seconds = QN_TRY(f("total_seconds", f64));
  v.lifespan = QN_TRY(f("lifespan", f64));
  v.lifespan_rand = QN_TRY(f("lifespan_rand", f64));
  v.offset_dir = QN_TRY(f("offset_dir", vector));
  v.min_offset = QN_TRY(f("min_offset", f32));
  v.max_offset = QN_TRY(f("max_offset", f32));
  v.a = QN_TRY(f("a", vector));
  v.min_a = QN_TRY(f("min_a", f32));
  v.max_a = QN_TRY(f("max_a", f32));
  v.b = QN_TRY(f("b", vector));
  v.min_b = QN_TRY(f("min_b", f32));
  v.max_b = QN_TRY(f("max_b", f32));
  v.c = QN_TRY(f("c", vector));
  v.min_c = QN_TRY(f("min_c", f32));
  v.max_c = QN_TRY(f("max_c", f32));
  v.start_scale = QN_TRY(f("start_scale", f32));
  v.final_scale = QN_TRY(f("final_scale", f32));
  v.scale_rand = QN_TRY(f("scale_rand", f32));
  v.start_trans = QN_TRY(f("start_trans", f32));
  v.final_trans = QN_TRY(f("final_trans", f32));
  v.trans_rand = QN_TRY(f("trans_rand", f32));
  // Stored as a full u32; any nonzero value is true.
  v.is_parent_local = QN_TRY(f("is_parent_local", u32)) != 0;
  return v;
}

RecordResult<ParticleEmitter> ParticleEmitter::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  return read(r);
}

}  // namespace quarnell::dat

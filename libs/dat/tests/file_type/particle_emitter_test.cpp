/*
 * Tests ParticleEmitter decoding from a fixed-size record. unpack decodes a whole byte span, while
 * read decodes from a Reader and stops after kStoredSize bytes. A synthetic record with a distinct
 * value in every field checks the stored field order. Cuts at chosen offsets check that a short
 * record's error names the first field that does not fit, going through Vector3 when the cut falls
 * inside one. The portal data test decodes every stored emitter and compares known hw_gfx_obj_id
 * values.
 */
#include "quarnell/dat/file_type/particle_emitter.hpp"

#include <gtest/gtest.h>

#include "quarnell/dat/archive/dat_database.hpp"
#include "support/bytes.hpp"
#include "support/data_locator.hpp"
#include "support/portal_records.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

// Every field a distinct value, so a field read from the wrong place shows.
std::vector<std::uint8_t> emitter_bytes(std::uint32_t is_parent_local = 1) {
  // The fields add up to 176 bytes: six words (24), birthrate (8), three counts (12), three
  // doubles (24), twenty-six floats (104), then the parent-local word at offset 172.
  test::Bytes b;
  b.u32(0x32000456).u32(0xDEADBEEF).u32(3).u32(4);  // id, reserved, emitter_type, particle_type
  b.u32(0x01001A50).u32(0x01001A62);                // gfx_obj_id, hw_gfx_obj_id
  b.f64(0.05);                                      // birthrate
  b.u32(100).u32(10).u32(1000);                     // max, initial, total particles
  b.f64(2.5).f64(1.25).f64(0.5);                    // total_seconds, lifespan, lifespan_rand
  b.f32(0).f32(0).f32(1).f32(0.1f).f32(0.2f);       // offset_dir, min_offset, max_offset
  b.f32(1).f32(2).f32(3).f32(0.3f).f32(0.4f);       // a, min_a, max_a
  b.f32(4).f32(5).f32(6).f32(0.5f).f32(0.6f);       // b, min_b, max_b
  b.f32(7).f32(8).f32(9).f32(0.7f).f32(0.8f);       // c, min_c, max_c
  b.f32(1.5f).f32(2.5f).f32(0.25f);                 // start_scale, final_scale, scale_rand
  b.f32(0.0f).f32(1.0f).f32(-0.0f);                 // start_trans, final_trans, trans_rand
  b.u32(is_parent_local);
  return b.take();
}

TEST(ParticleEmitter, DecodesEveryFieldInStoredOrder) {
  const auto bytes = emitter_bytes();
  // kStoredSize must equal the 176 bytes the synthetic record lays down.
  ASSERT_EQ(bytes.size(), ParticleEmitter::kStoredSize);
  auto e = ParticleEmitter::unpack(bytes);
  ASSERT_TRUE(e) << e.error().to_string();
  EXPECT_EQ(e->id, 0x32000456u);
  EXPECT_EQ(e->reserved, 0xDEADBEEFu);
  EXPECT_EQ(e->emitter_type, 3u);
  EXPECT_EQ(e->particle_type, 4u);
  EXPECT_EQ(e->gfx_obj_id, 0x01001A50u);
  EXPECT_EQ(e->hw_gfx_obj_id, 0x01001A62u);
  // Exact equality on doubles and floats holds because the decoder returns the very values the
  // builder stored.
  EXPECT_EQ(e->birthrate, 0.05);
  EXPECT_EQ(e->max_particles, 100u);
  EXPECT_EQ(e->initial_particles, 10u);
  EXPECT_EQ(e->total_particles, 1000u);
  EXPECT_EQ(e->total_seconds, 2.5);
  EXPECT_EQ(e->lifespan, 1.25);
  EXPECT_EQ(e->lifespan_rand, 0.5);
  EXPECT_EQ(e->offset_dir, (Vector3{0, 0, 1}));
  EXPECT_EQ(e->min_offset, 0.1f);
  EXPECT_EQ(e->max_offset, 0.2f);
  EXPECT_EQ(e->a, (Vector3{1, 2, 3}));
  EXPECT_EQ(e->min_a, 0.3f);
  EXPECT_EQ(e->max_a, 0.4f);
  EXPECT_EQ(e->b, (Vector3{4, 5, 6}));
  EXPECT_EQ(e->min_b, 0.5f);
  EXPECT_EQ(e->max_b, 0.6f);
  EXPECT_EQ(e->c, (Vector3{7, 8, 9}));
  EXPECT_EQ(e->min_c, 0.7f);
  EXPECT_EQ(e->max_c, 0.8f);
  EXPECT_EQ(e->start_scale, 1.5f);
  EXPECT_EQ(e->final_scale, 2.5f);
  EXPECT_EQ(e->scale_rand, 0.25f);
  EXPECT_EQ(e->start_trans, 0.0f);
  EXPECT_EQ(e->final_trans, 1.0f);
  // EXPECT_EQ against 0.0 would also accept a positive zero, so the sign bit is checked directly.
  EXPECT_TRUE(std::signbit(e->trans_rand));  // bits kept: negative zero survives
  EXPECT_TRUE(e->is_parent_local);
}

TEST(ParticleEmitter, ParentLocalIsAnyNonZeroWord) {
  // 0x100 sets no bit in the low byte, so a true result for it shows the whole 32-bit word is
  // tested.
  for (const std::uint32_t word : {0u, 1u, 0x100u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(word);
    auto e = ParticleEmitter::unpack(emitter_bytes(word));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->is_parent_local, word != 0);
  }
}

TEST(ParticleEmitter, BytesAfterTheRecordAreIgnored) {
  auto longer = emitter_bytes();
  longer.insert(longer.end(), {0xAB, 0xCD, 0xEF});
  Reader r(longer);
  auto e = ParticleEmitter::read(r);
  ASSERT_TRUE(e);
  // read consumes exactly kStoredSize bytes, leaves the three extra bytes unread, and yields the
  // same emitter as unpack of the bare record.
  EXPECT_EQ(r.pos(), ParticleEmitter::kStoredSize);
  EXPECT_EQ(*e, *ParticleEmitter::unpack(emitter_bytes()));
}

TEST(ParticleEmitter, ShortRecordsNameTheFirstFieldThatDoesNotFit) {
  const auto bytes = emitter_bytes();
  struct Case {
    std::size_t cut;
    std::vector<std::string> context;
  };
  // The offsets trace the layout. Birthrate spans 24 to 31, so cuts at 24 and at 31 both name it.
  // offset_dir starts at 68, so 70 falls in its x and 78 in its z. b starts at 108, which puts 116
  // in its z.
  const Case cases[] = {
      {0, {"id in ParticleEmitter"}},
      {7, {"reserved in ParticleEmitter"}},
      {23, {"hw_gfx_obj_id in ParticleEmitter"}},
      {24, {"birthrate in ParticleEmitter"}},
      {31, {"birthrate in ParticleEmitter"}},
      {40, {"total_particles in ParticleEmitter"}},
      {59, {"lifespan in ParticleEmitter"}},
      {67, {"lifespan_rand in ParticleEmitter"}},
      {70, {"x in Vector3", "offset_dir in ParticleEmitter"}},
      {78, {"z in Vector3", "offset_dir in ParticleEmitter"}},
      {84, {"max_offset in ParticleEmitter"}},
      {95, {"y in Vector3", "a in ParticleEmitter"}},
      {106, {"max_a in ParticleEmitter"}},
      {116, {"z in Vector3", "b in ParticleEmitter"}},
      {128, {"x in Vector3", "c in ParticleEmitter"}},
      {144, {"max_c in ParticleEmitter"}},
      {150, {"start_scale in ParticleEmitter"}},
      {168, {"trans_rand in ParticleEmitter"}},
      {172, {"is_parent_local in ParticleEmitter"}},
      {175, {"is_parent_local in ParticleEmitter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cut);
    test::expect_cut_short(bytes, c.cut, ParticleEmitter::read, c.context, 0);
  }
}

TEST(PortalData, EveryParticleEmitterDecodes) {
  QN_REQUIRE_PORTAL_DAT(path);
  const auto db = DatDatabase::open(path);
  ASSERT_TRUE(db) << db.error().to_string();
  // More than 2000 records in the 0x3200 range must decode, so the check cannot pass on a nearly
  // empty range.
  EXPECT_GT(test::expect_every_record_decodes(*db, 0x3200, ParticleEmitter::unpack), 2000u);
  // 0x32000456 has the same id and hw_gfx_obj_id as emitter_bytes, but its stored parent-local
  // word is zero, unlike the synthetic default of 1.
  const std::pair<std::uint32_t, std::uint32_t> known[] = {
      {0x32000455, 0x01001A61}, {0x32000456, 0x01001A62}, {0x32000457, 0x01001A63}};
  for (const auto& [id, hw_gfx_obj_id] : known) {
    const auto bytes = db->get_file(id);
    ASSERT_TRUE(bytes);
    const auto emitter = ParticleEmitter::unpack(*bytes);
    ASSERT_TRUE(emitter);
    EXPECT_EQ(emitter->hw_gfx_obj_id, hw_gfx_obj_id);
    if (id == 0x32000456) {
      EXPECT_FALSE(emitter->is_parent_local);
    }
  }
}

}  // namespace
}  // namespace quarnell::dat

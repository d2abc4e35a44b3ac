#include "quarnell/dat/file_type/physics_script.hpp"

#include <gtest/gtest.h>

#include <array>

#include "quarnell/dat/archive/dat_database.hpp"
#include "support/bytes.hpp"
#include "support/data_locator.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

// An entry whose hook (type 13) names a particle emitter: 8 + 8 + 40 bytes.
void add_emitter_entry(test::Bytes& b, double start_time, std::uint32_t emitter_id) {
  b.f64(start_time).u32(13).u32(0);
  b.u32(emitter_id).zeros(36);
}

// Three emitter hooks laid out as the retail script of three emitters: 176 bytes.
std::vector<std::uint8_t> three_emitter_script(double second_start = 0.0) {
  test::Bytes b;
  b.u32(0x330007DB).u32(3);
  add_emitter_entry(b, 0.0, 0x32000455);
  add_emitter_entry(b, second_start, 0x32000456);
  add_emitter_entry(b, 0.0, 0x32000457);
  return b.take();
}

// The three emitter entries 0x32000455, 0x32000456 and 0x32000457 in this order, each a type 13
// hook with a 40-byte payload, with the given start times.
void expect_three_emitters(std::span<const std::uint8_t> bytes,
                           const std::array<double, 3>& start_times) {
  ASSERT_EQ(bytes.size(), 176u);
  const auto script = PhysicsScript::unpack(bytes);
  ASSERT_TRUE(script) << script.error().to_string();
  EXPECT_EQ(script->id, 0x330007DBu);
  ASSERT_EQ(script->script_data.size(), 3u);
  const std::uint32_t emitters[] = {0x32000455, 0x32000456, 0x32000457};
  for (std::size_t i = 0; i < 3; ++i) {
    const PhysicsScriptData& entry = script->script_data[i];
    EXPECT_EQ(entry.start_time, start_times[i]);
    EXPECT_EQ(entry.hook.hook_type, 13u);
    ASSERT_EQ(entry.hook.payload.size(), 40u);
    Reader payload(entry.hook.payload);
    EXPECT_EQ(*payload.u32(), emitters[i]);
  }
}

TEST(PhysicsScript, DecodesEntriesInStoredOrder) {
  // Start times 0, 2.5, 0: not ascending, kept as stored.
  expect_three_emitters(three_emitter_script(2.5), {0.0, 2.5, 0.0});
}

TEST(PhysicsScript, EmptyScriptIsEightBytesAndHooksKeepTheirPadding) {
  auto empty = PhysicsScript::unpack(test::hex("01 00 00 33  00 00 00 00"));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->script_data.empty());

  test::Bytes b;
  b.u32(0x33000001).u32(2);
  b.f64(1.0).u32(5).u32(7).hex("AA 01 00 BB");  // replace object: 3 bytes and one padding byte
  b.f64(0.5).u32(0).u32(0);                     // type 0: no payload
  auto script = PhysicsScript::unpack(b.take());
  ASSERT_TRUE(script) << script.error().to_string();
  ASSERT_EQ(script->script_data.size(), 2u);
  EXPECT_EQ(script->script_data[0].hook.second_word, 7u);
  EXPECT_EQ(script->script_data[0].hook.payload, test::hex("AA 01 00 BB"));
  EXPECT_TRUE(script->script_data[1].hook.payload.empty());
}

TEST(PhysicsScript, ShortRecordsAndBadHooksFail) {
  const auto bytes = three_emitter_script();
  // Entries start at 8, 64 and 120; every cut fails, also one exactly between two entries.
  for (std::size_t cut : {0u, 4u, 7u, 12u, 20u, 30u, 63u, 64u, 120u, 175u}) {
    SCOPED_TRACE(cut);
    auto script = PhysicsScript::unpack(std::span(bytes).first(cut));
    ASSERT_FALSE(script);
    test::expect_unexpected_end(script.error(), {});
  }

  auto bad = bytes;
  bad[72] = 27;  // the second entry's hook type
  auto script = PhysicsScript::unpack(bad);
  ASSERT_FALSE(script);
  EXPECT_EQ(script.error().kind(), RecordError::Kind::Rejected);
  EXPECT_EQ(script.error().message(), "Unsupported AnimationHook type: 0x0000001B");

  const auto huge = test::Bytes().u32(0x33000002).u32(0xFFFFFFFF).take();
  auto huge_script = PhysicsScript::unpack(huge);
  ASSERT_FALSE(huge_script);
  test::expect_unexpected_end(huge_script.error(), {});
}

TEST(PortalData, ThreeEmitterScriptDecodes) {
  QN_REQUIRE_PORTAL_DAT(path);
  const auto db = DatDatabase::open(path);
  ASSERT_TRUE(db) << db.error().to_string();
  const auto bytes = db->get_file(0x330007DB);
  ASSERT_TRUE(bytes) << bytes.error().to_string();
  expect_three_emitters(*bytes, {0.0, 0.0, 0.0});
}

}  // namespace
}  // namespace quarnell::dat

/*
 * Tests SoundTable::unpack, which decodes a byte span in this order: id, i32 hash_key, an
 * i32-counted map of keys to three floats, and an i32-counted map of sound keys to SoundData. Each
 * SoundData holds a u32-counted list of entries (a wave id and three floats) and then an i32
 * trailing value. resolve_sound maps a key to the wave of that sound's first entry, or to nullopt.
 * The PortalData test reads real tables from a portal archive located by QN_REQUIRE_PORTAL_DAT.
 */
#include "quarnell/dat/file_type/sound_table.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "quarnell/dat/archive/dat_database.hpp"
#include "support/bytes.hpp"
#include "support/data_locator.hpp"
#include "support/portal_records.hpp"
#include "support/records.hpp"

namespace quarnell::dat {
namespace {

// The fifteen-word table: one hash, one sound with one entry.
std::vector<std::uint8_t> one_sound_table() {
  // Offsets: the header is at 0..12, the hash entry at 12..28, the sound count at 28..32, and the
  // sound key and entry count at 32..40. The entry is at 40..56 and trailing at 56..60.
  test::Bytes b;
  b.u32(0x20000001).i32(123);              // id, hash_key
  b.i32(1);                                // one hash
  b.u32(1).f32(0.0f).f32(1.0f).f32(1.0f);  // key 1
  b.i32(1);                                // one sound
  b.u32(0x12).u32(1);                      // key 0x12, one entry
  b.u32(1).f32(0.0f).f32(1.0f).f32(1.0f);  // wave 1, priority, probability, volume
  b.i32(0);                                // trailing
  return b.take();
}

// Each QN_TRY returns early with the error from the lookup or from the decode, so a missing file
// and a bad record both come back as a failed DatResult.
DatResult<SoundTable> portal_table(const DatDatabase& db, std::uint32_t id) {
  const auto bytes = QN_TRY(db.get_file(id));
  return QN_TRY(SoundTable::unpack(bytes));
}

TEST(SoundTable, DecodesTheOneSoundTable) {
  const auto bytes = one_sound_table();
  ASSERT_EQ(bytes.size(), 60u);
  auto table = SoundTable::unpack(bytes);
  ASSERT_TRUE(table) << table.error().to_string();
  EXPECT_EQ(table->id, 0x20000001u);
  EXPECT_EQ(table->hash_key, 123);
  EXPECT_EQ(table->hashes,
            (HashMap<std::uint32_t, std::array<float, 3>>{{1, {0.0f, 1.0f, 1.0f}}}));
  ASSERT_EQ(table->sounds.size(), 1u);
  const SoundData& sound = table->sounds.at(0x12);
  EXPECT_EQ(sound.entries, (std::vector<SoundEntry>{{1, 0.0f, 1.0f, 1.0f}}));
  EXPECT_EQ(sound.trailing, 0);
  EXPECT_EQ(table->resolve_sound(0x12), 1u);
}

TEST(SoundTable, ZeroOrNegativeCountsMeanNoElements) {
  for (const auto& [hash_count, sound_count] :
       {std::pair{0, 0}, std::pair{-5, -1}, std::pair{INT32_MIN, INT32_MIN}}) {
    SCOPED_TRACE(fmt::format("{} {}", hash_count, sound_count));
    // Only 16 bytes exist. Counts of zero or below must read no elements, including INT32_MIN,
    // which is not negated.
    const auto bytes = test::Bytes().u32(7).i32(-2).i32(hash_count).i32(sound_count).take();
    auto table = SoundTable::unpack(bytes);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->hash_key, -2);
    EXPECT_TRUE(table->hashes.empty());
    EXPECT_TRUE(table->sounds.empty());
  }
}

TEST(SoundTable, ResolvesTheFirstEntrysWaveOnly) {
  test::Bytes b;
  // Four sound records follow. The first and the last share key 0x1F.
  b.u32(0x20000002).i32(0).i32(0).i32(4);  // no hashes, four sounds
  b.u32(0x1F).u32(2);                      // two entries: the first counts
  // Only this first wave should resolve, until the later record replaces the whole list.
  b.u32(0x0A000519).f32(0.1f).f32(0.0f).f32(0.0f);
  b.u32(0x0A000001).f32(1.0f).f32(1.0f).f32(1.0f);
  b.i32(-7);
  b.u32(0x46).u32(0).i32(0);  // no entries: 12 bytes
  b.u32(0x58).u32(1);         // its first wave is 0
  b.u32(0).f32(1.0f).f32(1.0f).f32(1.0f).i32(0);
  b.u32(0x1F).u32(1);  // a repeated key replaces the list
  b.u32(0x0A000520).f32(0.0f).f32(0.0f).f32(0.0f).i32(5);
  const auto bytes = b.take();
  auto table = SoundTable::unpack(bytes);
  ASSERT_TRUE(table) << table.error().to_string();
  // Four records but only three distinct keys, because the repeat of 0x1F overwrote the first.
  EXPECT_EQ(table->sounds.size(), 3u);
  EXPECT_EQ(table->sounds.at(sound_key::Swoosh2).entries.size(), 1u);
  EXPECT_EQ(table->sounds.at(sound_key::Swoosh2).trailing, 5);
  EXPECT_TRUE(table->sounds.at(sound_key::Ambient1).entries.empty());
  // The result comes from the replacing list (0x0A000520), not from the earlier 0x0A000519.
  EXPECT_EQ(table->resolve_sound(sound_key::Swoosh2), 0x0A000520u);
  // A key with an empty entry list resolves to nullopt, just as absent keys do.
  EXPECT_EQ(table->resolve_sound(sound_key::Ambient1), std::nullopt);
  EXPECT_EQ(table->resolve_sound(sound_key::ShieldUp), std::nullopt);
  EXPECT_EQ(table->resolve_sound(0xFFFFFFFF), std::nullopt);
}

TEST(SoundTable, RecordsCutShortFail) {
  const auto bytes = one_sound_table();
  // Every cut fails: 0 to 12 bytes (a 12-byte record lacks its sound count) and inside each part.
  for (std::size_t cut : {0u, 3u, 8u, 11u, 12u, 20u, 27u, 30u, 35u, 40u, 50u, 58u}) {
    SCOPED_TRACE(cut);
    auto table = SoundTable::unpack(std::span(bytes).first(cut));
    ASSERT_FALSE(table);
    // The second argument is an empty field path.
    test::expect_unexpected_end(table.error(), {});
  }
}

TEST(SoundTable, ImplausibleCountsFailWhenTheBytesRunOut) {
  // Each count claims far more elements than the bytes hold. INT32_MAX hashes come with room for
  // one, INT32_MAX sounds with one empty sound, and 0xFFFFFFFF entries with none. Each must fail
  // once the data runs out.
  const auto huge_hashes = test::Bytes().u32(1).i32(0).i32(INT32_MAX).zeros(16).take();
  const auto huge_sounds = test::Bytes().u32(1).i32(0).i32(0).i32(INT32_MAX).zeros(12).take();
  const auto huge_entries = test::Bytes().u32(1).i32(0).i32(0).i32(1).u32(5).u32(0xFFFFFFFF).take();
  for (const auto* bytes : {&huge_hashes, &huge_sounds, &huge_entries}) {
    auto table = SoundTable::unpack(*bytes);
    ASSERT_FALSE(table);
    test::expect_unexpected_end(table.error(), {});
  }
}

TEST(PortalData, SoundTablesDecodeAndResolveTheirKnownWaves) {
  QN_REQUIRE_PORTAL_DAT(path);
  const auto db = DatDatabase::open(path);
  ASSERT_TRUE(db) << db.error().to_string();
  // Every record in the 0x2000 range must decode, and there must be more than 50 of them.
  EXPECT_GT(test::expect_every_record_decodes(*db, 0x2000, SoundTable::unpack), 50u);

  const auto first = portal_table(*db, 0x20000001);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->hash_key, 0);
  EXPECT_EQ(first->hashes,
            (HashMap<std::uint32_t, std::array<float, 3>>{{0, {0.0f, 1.0f, 1.0f}}}));
  EXPECT_EQ(first->sounds.size(), 52u);
  EXPECT_EQ(first->sounds.at(sound_key::ShieldUp).entries,
            (std::vector<SoundEntry>{{0x0A000262, 0.7f, 1.0f, 1.0f}}));
  EXPECT_EQ(first->sounds.at(sound_key::EnchantDown).entries,
            (std::vector<SoundEntry>{{0x0A000274, 0.7f, 1.0f, 0.8f}}));
  EXPECT_EQ(first->resolve_sound(sound_key::ShieldUp), 0x0A000262u);
  EXPECT_EQ(first->resolve_sound(sound_key::EnchantDown), 0x0A000274u);
  EXPECT_EQ(first->resolve_sound(0xFFFFFFFF), std::nullopt);

  // Checks that every entry's wave id has 0x0A as its top byte, and returns the number of entries
  // checked so callers can insist on a nonzero total.
  const auto every_wave_is_a_wave = [](const SoundTable& table) {
    std::size_t entries = 0;
    for (const auto& [key, sound] : table.sounds) {
      for (const SoundEntry& e : sound.entries) {
        EXPECT_EQ(e.wave_did >> 24, 0x0Au) << fmt::format("{:08X}", e.wave_did);
        ++entries;
      }
    }
    return entries;
  };
  const auto forge = portal_table(*db, 0x20000014);
  ASSERT_TRUE(forge);
  EXPECT_EQ(forge->hashes.size(), 1u);
  EXPECT_EQ(forge->sounds.size(), 21u);
  EXPECT_GT(every_wave_is_a_wave(*forge), 0u);
  ASSERT_FALSE(forge->sounds.at(sound_key::ArrowLand).entries.empty());
  EXPECT_EQ(forge->sounds.at(sound_key::ArrowLand).entries.front().wave_did, 0x0A00008Cu);
  EXPECT_FALSE(forge->sounds.contains(sound_key::Ambient1));

  const auto ambient = portal_table(*db, 0x20000081);
  ASSERT_TRUE(ambient);
  EXPECT_FALSE(ambient->sounds.at(sound_key::Ambient1).entries.empty());
  every_wave_is_a_wave(*ambient);

  const auto swoosh = portal_table(*db, 0x200000A8);
  ASSERT_TRUE(swoosh);
  // In this table, Swoosh2's first entry resolves to 0x0A000519. Ambient1 resolves to nullopt,
  // either because the key is absent or because its list is empty.
  EXPECT_EQ(swoosh->resolve_sound(sound_key::Swoosh2), 0x0A000519u);
  EXPECT_EQ(swoosh->resolve_sound(sound_key::Ambient1), std::nullopt);
}

}  // namespace
}  // namespace quarnell::dat

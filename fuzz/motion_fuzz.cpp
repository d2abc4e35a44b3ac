// The motion, effect and sound decoders on arbitrary bytes: the first byte picks the decoder, the
// rest is the record. Every decoder must succeed or fail cleanly, the decoders declared field by
// field must be back at the record's start after a failure, decoded values must keep their
// invariants, and a kinematics asset must write back to bytes that read back to the same asset.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_checks.hpp"
#include "quarnell/dat/file_type/chat_pose_table.hpp"
#include "quarnell/dat/file_type/combat_maneuver_table.hpp"
#include "quarnell/dat/file_type/motion_kinematics.hpp"
#include "quarnell/dat/file_type/motion_table.hpp"
#include "quarnell/dat/file_type/particle_emitter.hpp"
#include "quarnell/dat/file_type/sound_table.hpp"
#include "quarnell/dat/file_type/wave.hpp"

using namespace quarnell::dat;
using quarnell::fuzz::check;
using quarnell::fuzz::read_declared;

namespace {

void check_motion_data(const MotionData& data) {
  check(data.anims.size() <= 255);
  check(data.flags <= 3);
  check(data.velocity.has_value() == ((data.flags & 1) != 0));
  check(data.omega.has_value() == ((data.flags & 2) != 0));
}

void fuzz_motion_table(std::span<const std::uint8_t> record) {
  Reader r(record);
  auto table = MotionTable::read(r);
  if (!table) return;
  for (const auto& [key, data] : table->cycles) check_motion_data(data);
  for (const auto& [key, data] : table->modifiers) check_motion_data(data);
  for (const auto& [group, map] : table->links) {
    for (const auto& [key, data] : map) check_motion_data(data);
  }
  const MovementProfile profile = table->default_movement_profile();
  check(profile.id == table->id && profile.default_style == table->default_style);
}

std::vector<std::uint8_t> packed(const MotionKinematics& asset) {
  auto bytes = asset.pack();
  check(bytes.has_value());
  return std::move(*bytes);
}

// Floats may be NaN, so the round trip compares bytes: what a read asset writes must read back
// whole and write the very same bytes again.
void fuzz_motion_kinematics(std::span<const std::uint8_t> record) {
  Reader r(record);
  auto asset = MotionKinematics::read(r);
  if (!asset) return;
  for (const auto& [id, table] : asset->tables) {
    check(table.table_id == id);
    for (const auto& [key, cycle] : table.cycles) {
      check(asset->cycle_kinematics(id, key >> 16, key & 0xFFFF) == &cycle);
    }
  }
  const auto once = packed(*asset);
  check(once.size() <= r.pos());  // repeated keys and ignored flag bits only ever shrink it
  Reader again(once);
  auto back = MotionKinematics::read(again);
  check(back.has_value() && again.pos() == once.size());
  check(back->setup_defaults == asset->setup_defaults);
  check(back->tables.size() == asset->tables.size());
  check(packed(*back) == once);
}

void fuzz_particle_emitter(std::span<const std::uint8_t> record) {
  auto emitter = read_declared<ParticleEmitter>(record);
  check(emitter.has_value() == (record.size() >= ParticleEmitter::kStoredSize));
}

void fuzz_sound_table(std::span<const std::uint8_t> record) {
  auto table = SoundTable::unpack(record);
  if (!table) return;
  for (const auto& [key, sound] : table->sounds) {
    const auto wave = table->resolve_sound(key);
    check(wave.has_value() == (!sound.entries.empty() && sound.entries.front().wave_did != 0));
  }
}

void fuzz_wave(std::span<const std::uint8_t> record) {
  auto wave = read_declared<Wave>(record);
  if (!wave) return;
  check(wave->header.size() == static_cast<std::size_t>(std::max(wave->header_size, 0)));
  check(wave->data.size() == static_cast<std::size_t>(std::max(wave->data_size, 0)));
  check(wave->to_riff_wav().size() == 28 + wave->header.size() + wave->data.size());
  check(wave->pcm_format().has_value() == (wave->header.size() >= WaveFormatEx::kStoredSize));
}

void fuzz_combat_maneuver_table(std::span<const std::uint8_t> record) {
  Reader r(record);
  auto table = CombatManeuverTable::read(r);
  check(table.has_value() ? r.pos() == 8 + 20 * table->combat_maneuvers.size() : r.pos() == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> record(data + 1, size - 1);
  switch (data[0] % 7) {
    case 0:
      fuzz_motion_table(record);
      break;
    case 1:
      fuzz_motion_kinematics(record);
      break;
    case 2:
      fuzz_particle_emitter(record);
      break;
    case 3:
      fuzz_sound_table(record);
      break;
    case 4:
      fuzz_wave(record);
      break;
    case 5:
      fuzz_combat_maneuver_table(record);
      break;
    default:
      (void)read_declared<ChatPoseTable>(record);
      break;
  }
  return 0;
}

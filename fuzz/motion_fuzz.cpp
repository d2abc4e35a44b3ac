// The motion, effect and sound decoders on arbitrary bytes: the first byte picks the decoder, the
// rest is the record. Every decoder must succeed or fail cleanly, the decoders declared field by
// field must be back at the record's start after a failure, decoded values must keep their
// invariants, and a kinematics asset must write back to bytes that read back to the same asset.
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "quarnell/dat/file_type/animation.hpp"
#include "quarnell/dat/file_type/chat_pose_table.hpp"
#include "quarnell/dat/file_type/combat_maneuver_table.hpp"
#include "quarnell/dat/file_type/motion_kinematics.hpp"
#include "quarnell/dat/file_type/motion_table.hpp"
#include "quarnell/dat/file_type/particle_emitter.hpp"
#include "quarnell/dat/file_type/physics_script.hpp"
#include "quarnell/dat/file_type/sound_table.hpp"
#include "quarnell/dat/file_type/wave.hpp"
#include "support/fuzz_checks.hpp"

#include "fuzz_target.hpp"

using namespace quarnell::dat;

namespace {

using fuzz::read_declared;
using fuzz::require;

void check_motion_data(const MotionData& data) {
  require(data.anims.size() <= 255);
  require(data.flags <= 3);
  require(data.velocity.has_value() == ((data.flags & 1) != 0));
  require(data.omega.has_value() == ((data.flags & 2) != 0));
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
  require(profile.id == table->id && profile.default_style == table->default_style);
}

std::vector<std::uint8_t> packed(const MotionKinematics& asset) {
  auto bytes = asset.pack();
  require(bytes.has_value());
  return std::move(*bytes);
}

// Floats may be NaN, so the round trip compares bytes: what a read asset writes must read back
// whole and write the very same bytes again.
void fuzz_motion_kinematics(std::span<const std::uint8_t> record) {
  Reader r(record);
  auto asset = MotionKinematics::read(r);
  if (!asset) return;
  for (const auto& [id, table] : asset->tables) {
    require(table.table_id == id);
    for (const auto& [key, cycle] : table.cycles) {
      require(asset->cycle_kinematics(id, key >> 16, key & 0xFFFF) == &cycle);
    }
  }
  const auto once = packed(*asset);
  require(once.size() <= r.pos());  // repeated keys and ignored flag bits only ever shrink it
  Reader again(once);
  auto back = MotionKinematics::read(again);
  require(back.has_value() && again.pos() == once.size());
  require(back->setup_defaults == asset->setup_defaults);
  require(back->tables.size() == asset->tables.size());
  require(packed(*back) == once);
}

void fuzz_particle_emitter(std::span<const std::uint8_t> record) {
  auto emitter = read_declared(record, ParticleEmitter::read);
  require(emitter.has_value() == (record.size() >= ParticleEmitter::kStoredSize));
}

void fuzz_sound_table(std::span<const std::uint8_t> record) {
  auto table = SoundTable::unpack(record);
  if (!table) return;
  for (const auto& [key, sound] : table->sounds) {
    const auto wave = table->resolve_sound(key);
    require(wave.has_value() == (!sound.entries.empty() && sound.entries.front().wave_did != 0));
  }
}

void fuzz_wave(std::span<const std::uint8_t> record) {
  auto wave = read_declared(record, Wave::read);
  if (!wave) return;
  require(wave->header.size() == static_cast<std::size_t>(std::max(wave->header_size, 0)));
  require(wave->data.size() == static_cast<std::size_t>(std::max(wave->data_size, 0)));
  require(wave->to_riff_wav().size() == 28 + wave->header.size() + wave->data.size());
  require(wave->pcm_format().has_value() == (wave->header.size() >= WaveFormatEx::kStoredSize));
}

void fuzz_combat_maneuver_table(std::span<const std::uint8_t> record) {
  Reader r(record);
  auto table = CombatManeuverTable::read(r);
  require(table.has_value() ? r.pos() == 8 + 20 * table->combat_maneuvers.size() : r.pos() == 0);
}

void fuzz_animation(std::span<const std::uint8_t> record) {
  auto animation = Animation::unpack(record);
  if (!animation) return;
  require(animation->flags <= 1);
  require(animation->pos_frames.size() == (animation->flags ? animation->num_frames : 0));
  require(animation->part_frames.size() == animation->num_frames);
  for (const AnimationFrame& frame : animation->part_frames) {
    require(frame.frames.size() == animation->num_parts);
  }
}

// Every hook read must be one its own writer accepts, ending 4-aligned from its first byte.
void fuzz_physics_script(std::span<const std::uint8_t> record) {
  auto script = PhysicsScript::unpack(record);
  if (!script) return;
  for (const PhysicsScriptData& entry : script->script_data) {
    require(entry.hook.hook_type <= AnimationHook::kMaxHookType);
    require(fuzz::written([&](Writer& w) { return entry.hook.write(w); }).size() % 4 == 0);
  }
}

}  // namespace

int quarnell::dat::fuzz::test_one_input(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::span<const std::uint8_t> record(data + 1, size - 1);
  switch (data[0] % 9) {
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
    case 6:
      (void)read_declared(record, ChatPoseTable::read);
      break;
    case 7:
      fuzz_animation(record);
      break;
    default:
      fuzz_physics_script(record);
      break;
  }
  return 0;
}

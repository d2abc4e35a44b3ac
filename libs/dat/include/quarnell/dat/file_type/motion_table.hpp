// The motion table (portal records 0x09xxxxxx): for one model, the animations of every style and
// motion command (cycles, modifiers and the links between motions) with the linear and angular
// velocities that go with them, and the movement profile derived from its default style.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/math_io.hpp"
#include "quarnell/dat/reader.hpp"
#include "quarnell/dat/writer.hpp"

namespace quarnell::dat {

// Motion command identifiers with names of their own.
namespace motion_command {
inline constexpr std::uint32_t NonCombat = 0x8000003D;  // a style
inline constexpr std::uint32_t Off = 0x4000000C;
}  // namespace motion_command

// How fast a model moves (`velocity`) and turns (`omega`) while a motion plays; either may be
// absent. Stored as a flag byte (bit 0: a velocity follows, bit 1: an omega follows) and then the
// vectors that the flag announces, velocity first.
struct MotionCommandKinematics {
  std::optional<Vector3> velocity;
  std::optional<Vector3> omega;

  static constexpr std::uint8_t kHasVelocity = 0x01;
  static constexpr std::uint8_t kHasOmega = 0x02;

  // The flag bits of the vectors present.
  std::uint8_t flags() const;
  // Reads the vectors that `flags` announces; bits other than the two flag bits are ignored.
  static RecordResult<MotionCommandKinematics> read(Reader& reader, std::uint8_t flags);
  // Writes the vectors present, without the flag byte.
  RecordResult<void> write(Writer& writer) const;

  friend bool operator==(const MotionCommandKinematics&, const MotionCommandKinematics&) = default;
};

// "MotionCommandKinematics { velocity: Some(Vector3 { ... }), omega: None }".
std::string debug_string(const MotionCommandKinematics& kinematics);

// One animation played by a motion: 16 bytes carried as stored.
struct AnimData {
  std::uint32_t anim_id = 0;
  std::uint32_t unknown_1 = 0;
  std::uint32_t unknown_2 = 0;
  std::uint32_t unknown_3 = 0;

  static RecordResult<AnimData> read(Reader& reader);
  friend bool operator==(const AnimData&, const AnimData&) = default;
};

// One entry of a motion data map.
struct MotionData {
  std::vector<AnimData> anims;  // at most 255
  std::uint8_t bitfield = 0;    // carried as stored
  std::uint8_t flags = 0;       // the stored flag byte reduced to its two vector bits
  std::optional<Vector3> velocity;
  std::optional<Vector3> omega;

  // The entry after its key: anim count, bitfield and flag byte, padding up to the next multiple of
  // 4 from the start of the reader's buffer (skipped, never read), the animations, then the
  // vectors.
  static RecordResult<MotionData> read(Reader& reader);
  friend bool operator==(const MotionData&, const MotionData&) = default;
};

using MotionDataMap = HashMap<std::uint32_t, MotionData>;

// A u32 count, then that many entries, each a u32 key and its MotionData; a repeated key replaces
// the earlier entry.
RecordResult<MotionDataMap> parse_motion_data_map(Reader& reader);

// The movement and turning rates of four cycles of a table's default style.
struct MovementProfile {
  std::optional<MotionCommandKinematics> cycle_05;
  std::optional<MotionCommandKinematics> cycle_07;
  std::optional<MotionCommandKinematics> cycle_0e;
  std::optional<MotionCommandKinematics> cycle_0d;
  std::uint32_t id = 0;
  std::uint32_t default_style = 0;

  friend bool operator==(const MovementProfile&, const MovementProfile&) = default;
};

// Keys are stored as they are in the record. A cycle key holds a style's low 16 bits in its upper
// half and a motion's low bits in its lower half.
struct MotionTable {
  std::uint32_t id = 0;
  std::uint32_t default_style = 0;
  HashMap<std::uint32_t, std::uint32_t> style_defaults;  // style -> default motion
  MotionDataMap cycles;
  MotionDataMap modifiers;
  HashMap<std::uint32_t, MotionDataMap> links;  // link group -> destination -> data

  // Hand-written: no context lines of its own; a repeated link group replaces the whole group.
  static RecordResult<MotionTable> read(Reader& reader);

  // The cycles 0x05, 0x07, 0x0E and 0x0D of the default style, looked up in `cycles` only under
  // (default_style << 16) + code: the upper 16 bits of the style play no part.
  MovementProfile default_movement_profile() const;

  friend bool operator==(const MotionTable&, const MotionTable&) = default;
};

}  // namespace quarnell::dat

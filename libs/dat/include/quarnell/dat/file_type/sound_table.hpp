// The sound table (portal records 0x20xxxxxx): for each sound key of one sound source, the wave
// records (0x0Axxxxxx) that may be played, with their priority, probability and volume.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include "quarnell/dat/hash_map.hpp"
#include <vector>

#include "quarnell/dat/error.hpp"

namespace quarnell::dat {

// Sound keys the retail tables are known to use, by the game's names for them.
namespace sound_key {
inline constexpr std::uint32_t Swoosh2 = 0x1F;
inline constexpr std::uint32_t ArrowLand = 0x2E;
inline constexpr std::uint32_t Ambient1 = 0x46;
inline constexpr std::uint32_t ShieldUp = 0x58;
inline constexpr std::uint32_t EnchantDown = 0x5B;
}  // namespace sound_key

// One choice for a sound key: 16 bytes.
struct SoundEntry {
  std::uint32_t wave_did = 0;  // a wave record, 0x0Axxxxxx
  float priority = 0;
  float probability = 0;
  float volume = 0;

  friend bool operator==(const SoundEntry&, const SoundEntry&) = default;
};

struct SoundData {
  std::vector<SoundEntry> entries;  // in stored order
  std::int32_t trailing = 0;        // the word after the entries, carried as stored

  friend bool operator==(const SoundData&, const SoundData&) = default;
};

// Layout: id, hash_key, signed hash count H, H hashes (key and three floats), signed sound count S,
// S sounds (key, u32 entry count, the entries, trailing word). A zero or negative count means no
// elements. A repeated key in either map replaces the earlier value.
struct SoundTable {
  std::uint32_t id = 0;  // as stored
  std::int32_t hash_key = 0;
  HashMap<std::uint32_t, std::array<float, 3>> hashes;
  HashMap<std::uint32_t, SoundData> sounds;

  // Hand-written: any missing byte fails with "failed to fill whole buffer", without context.
  static RecordResult<SoundTable> unpack(std::span<const std::uint8_t> bytes);

  // The wave of the key's first entry; none when the key is absent, has no entries, or its first
  // entry names wave 0. Later entries are never consulted.
  std::optional<std::uint32_t> resolve_sound(std::uint32_t key) const;

  friend bool operator==(const SoundTable&, const SoundTable&) = default;
};

}  // namespace quarnell::dat

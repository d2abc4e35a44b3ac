/*
 * Reads the sound table from raw bytes: id, a hash key, then two u32-keyed maps with signed
 * counts, one of three-float hashes and one of sound entry lists. resolve_sound looks a key up in
 * the sounds map and answers with the first entry's wave id.
 */
#include "quarnell/dat/file_type/sound_table.hpp"

#include <algorithm>

#include "quarnell/dat/codec.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

namespace {

// Smallest stored sizes, for bounding reservations by the bytes that remain.
constexpr std::uint64_t kHashSize = 16;
constexpr std::uint64_t kSoundMinSize = 12;  // key, entry count, trailing word
// Each sound entry is a u32 wave id plus three floats.
constexpr std::uint64_t kSoundEntrySize = 16;

// A signed count of zero or less means no elements.
std::uint64_t element_count(std::int32_t stored) {
  // For example, -3 gives 0 and 7 gives 7.
  return static_cast<std::uint64_t>(std::max<std::int32_t>(stored, 0));
}

RecordResult<std::array<float, 3>> read_hash(Reader& r) {
  std::array<float, 3> v{};
  for (float& value : v) value = QN_TRY(r.f32());
  return v;
}

RecordResult<SoundEntry> read_entry(Reader& r) {
  SoundEntry v;
  v.wave_did = QN_TRY(r.u32());
  v.priority = QN_TRY(r.f32());
  v.probability = QN_TRY(r.f32());
  v.volume = QN_TRY(r.f32());
  return v;
}

RecordResult<SoundData> read_sound(Reader& r) {
  SoundData v;
  v.entries = QN_TRY(read_u32_counted(r, read_entry, kSoundEntrySize));
  // The signed word after the entries is kept as read.
  v.trailing = QN_TRY(r.i32());
  return v;
}

}  // namespace

RecordResult<SoundTable> SoundTable::unpack(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  SoundTable v;
  v.id = QN_TRY(r.u32());
  v.hash_key = QN_TRY(r.i32());
  // Both map counts are signed; a count of zero or less reads no entries instead of failing.
  const std::int32_t hash_count = QN_TRY(r.i32());
  v.hashes = QN_TRY(read_counted_map(r, element_count(hash_count), read_u32, read_hash, kHashSize));
  const std::int32_t sound_count = QN_TRY(r.i32());
  v.sounds =
      QN_TRY(read_counted_map(r, element_count(sound_count), read_u32, read_sound, kSoundMinSize));
  return v;
}

// Returns nullopt for an unknown key, for a sound with no entries, or when the first entry's wave
// id is 0. Only the first entry is examined, so entries with waves 0 then 9 still give nullopt.
std::optional<std::uint32_t> SoundTable::resolve_sound(std::uint32_t key) const {
  const auto sound = sounds.find(key);
  if (sound == sounds.end() || sound->second.entries.empty()) return std::nullopt;
  const std::uint32_t wave = sound->second.entries.front().wave_did;
  if (wave == 0) return std::nullopt;
  return wave;
}

}  // namespace quarnell::dat

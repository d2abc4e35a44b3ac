/*
 * Reads the sound description: a u32-counted list of ambient groups, each a u32 id followed by a
 * u32-counted list of five-field ambient sounds. The size constants give the least bytes per
 * element, so list reservations stay within the bytes that remain.
 */
#include "quarnell/dat/file_type/sound_desc.hpp"

#include "region_wire.hpp"

namespace quarnell::dat {

namespace {

// Stored sizes, for reservations.
constexpr std::uint64_t kAmbientSoundSize = 5 * 4;
// A group with no sounds is its id plus the list count.
constexpr std::uint64_t kMinAmbientSTBSize = 4 + 4;

}  // namespace

RecordResult<AmbientSoundDesc> AmbientSoundDesc::unpack(Reader& reader) {
  AmbientSoundDesc v;
  // One u32 type, then four floats, 20 bytes, matching kAmbientSoundSize.
  v.s_type = QN_TRY(reader.u32());
  v.volume = QN_TRY(reader.f32());
  v.base_chance = QN_TRY(reader.f32());
  v.min_rate = QN_TRY(reader.f32());
  v.max_rate = QN_TRY(reader.f32());
  return v;
}

RecordResult<AmbientSTBDesc> AmbientSTBDesc::unpack(Reader& reader) {
  AmbientSTBDesc v;
  v.stb_id = QN_TRY(reader.u32());
  v.ambient_sounds = QN_TRY(read_u32_counted(reader, AmbientSoundDesc::unpack, kAmbientSoundSize));
  return v;
}

RecordResult<SoundDesc> SoundDesc::unpack(Reader& reader) {
  SoundDesc v;
  v.stb_descs = QN_TRY(read_u32_counted(reader, AmbientSTBDesc::unpack, kMinAmbientSTBSize));
  return v;
}

}  // namespace quarnell::dat

/*
 * Decodes a region record in one fixed order: id, number, a word and the name, eight fixed words,
 * a 256-word table, the game time, then a parts mask. The mask decides whether the sky, sound,
 * scene and misc descriptions follow. The terrain description is always read, between scene and
 * misc, whatever the mask holds. Every part reads from the same Reader, so each one starts where
 * the previous one stopped.
 */
#include "quarnell/dat/file_type/region.hpp"

#include "quarnell/dat/codec.hpp"
#include "region_wire.hpp"

namespace quarnell::dat {

namespace {

// Eight four-byte values in wire order; entries 2 and 5 are floats and the rest are u32, 32 bytes
// in all.
RecordResult<RegionFixedWords> read_fixed_words(Reader& reader) {
  RegionFixedWords v;
  v.word_0 = QN_TRY(reader.u32());
  v.word_1 = QN_TRY(reader.u32());
  v.float_2 = QN_TRY(reader.f32());
  v.word_3 = QN_TRY(reader.u32());
  v.word_4 = QN_TRY(reader.u32());
  v.float_5 = QN_TRY(reader.f32());
  v.word_6 = QN_TRY(reader.u32());
  v.word_7 = QN_TRY(reader.u32());
  return v;
}

// Reads the part when the mask announces it; an unannounced part is absent, not empty.
template <class Part>
RecordResult<std::optional<Part>> read_if(Reader& reader, std::uint32_t parts_mask,
                                          std::uint32_t bit) {
  if ((parts_mask & bit) == 0) return std::nullopt;
  return QN_TRY(Part::unpack(reader));
}

}  // namespace

RecordResult<RegionMisc> RegionMisc::unpack(Reader& reader) {
  // The six words are taken in one read, so a record that is too short fails before any field is
  // filled.
  const auto words = QN_TRY(read_u32_words<6>(reader));
  return RegionMisc{words[0], words[1], words[2], words[3], words[4], words[5]};
}

RecordResult<Region> Region::unpack(Reader& reader) {
  Region v;
  v.id = QN_TRY(reader.u32());
  v.region_number = QN_TRY(reader.u32());
  v.unknown_int = QN_TRY(reader.u32());
  v.name = QN_TRY(read_pstring_char(reader));
  v.fixed_words = QN_TRY(read_fixed_words(reader));
  v.fixed_table = QN_TRY(read_u32_words<256>(reader));
  v.game_time = QN_TRY(GameTime::unpack(reader));
  v.parts_mask = QN_TRY(reader.u32());
  // The mask checks follow the wire order of the parts. For example, a mask with only HasSoundInfo
  // set reads no sky bytes, and the sound description starts right after the mask word.
  v.sky_info = QN_TRY(read_if<SkyDesc>(reader, v.parts_mask, HasSkyInfo));
  v.sound_info = QN_TRY(read_if<SoundDesc>(reader, v.parts_mask, HasSoundInfo));
  v.scene_info = QN_TRY(read_if<SceneDesc>(reader, v.parts_mask, HasSceneInfo));
  // This part is not gated by parts_mask, so its bytes must be present even when no mask bit is
  // set.
  v.terrain_info = QN_TRY(TerrainDesc::unpack(reader));
  v.region_misc = QN_TRY(read_if<RegionMisc>(reader, v.parts_mask, HasRegionMisc));
  return v;
}

// Wraps the record in a Reader at its first byte and delegates to the Reader overload.
RecordResult<Region> Region::unpack(std::span<const std::uint8_t> record) {
  Reader reader(record);
  return unpack(reader);
}

}  // namespace quarnell::dat

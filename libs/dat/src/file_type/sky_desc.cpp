/*
 * Reads the sky description: two f64 tick sizes, then day groups. Each group holds a chance, a
 * name, a list of sky objects and a list of time-of-day keyframes, and each keyframe carries its
 * own entry list. Fixed blocks are followed by a four-byte alignment step. Every list is
 * u32-counted, and the size constants bound each reservation by the bytes left.
 */
#include "quarnell/dat/file_type/sky_desc.hpp"

#include "quarnell/dat/codec.hpp"
#include "region_wire.hpp"

namespace quarnell::dat {

namespace {

// Least stored sizes, for reservations (alignment steps need no bytes).
constexpr std::uint64_t kSkyObjectSize = 9 * 4;
// Six u32 words per entry.
constexpr std::uint64_t kSkyTimeEntrySize = 6 * 4;
// Eleven words plus the count of the keyframe's entry list.
constexpr std::uint64_t kMinSkyTimeOfDaySize = 11 * 4 + 4;
// Chance, the length of an empty name, and the counts of two empty lists.
constexpr std::uint64_t kMinDayGroupSize = 4 + kMinAlignedStringSize + 4 + 4;

}  // namespace

// Nine four-byte fields, 36 bytes, matching kSkyObjectSize; tex_velocity is read as x, then y.
RecordResult<SkyObject> SkyObject::unpack(Reader& reader) {
  SkyObject v;
  v.begin_time = QN_TRY(reader.f32());
  v.end_time = QN_TRY(reader.f32());
  v.begin_angle = QN_TRY(reader.f32());
  v.end_angle = QN_TRY(reader.f32());
  v.tex_velocity.x = QN_TRY(reader.f32());
  v.tex_velocity.y = QN_TRY(reader.f32());
  v.default_gfx_object_id = QN_TRY(reader.u32());
  v.default_pes_object_id = QN_TRY(reader.u32());
  v.properties = QN_TRY(reader.u32());
  QN_TRY_VOID(reader.align(4));
  return v;
}

RecordResult<SkyTimeEntry> SkyTimeEntry::unpack(Reader& reader) {
  SkyTimeEntry v;
  // The six words are taken in one read, so a short record fails before any word is stored.
  v.words = QN_TRY(read_u32_words<6>(reader));
  QN_TRY_VOID(reader.align(4));
  return v;
}

RecordResult<SkyTimeOfDay> SkyTimeOfDay::unpack(Reader& reader) {
  SkyTimeOfDay v;
  // The eleven fixed words come before the entry list's count.
  v.words = QN_TRY(read_u32_words<11>(reader));
  QN_TRY_VOID(reader.align(4));
  v.entries = QN_TRY(read_u32_counted(reader, SkyTimeEntry::unpack, kSkyTimeEntrySize));
  return v;
}

RecordResult<DayGroup> DayGroup::unpack(Reader& reader) {
  DayGroup v;
  v.chance = QN_TRY(reader.f32());
  v.name = QN_TRY(read_pstring_char(reader));
  v.sky_objects = QN_TRY(read_u32_counted(reader, SkyObject::unpack, kSkyObjectSize));
  v.sky_time_keyframes =
      QN_TRY(read_u32_counted(reader, SkyTimeOfDay::unpack, kMinSkyTimeOfDaySize));
  return v;
}

RecordResult<SkyDesc> SkyDesc::unpack(Reader& reader) {
  SkyDesc v;
  // Two eight-byte tick sizes come before the alignment step and the day group count.
  v.tick_size = QN_TRY(reader.f64());
  v.light_tick_size = QN_TRY(reader.f64());
  QN_TRY_VOID(reader.align(4));
  v.day_groups = QN_TRY(read_u32_counted(reader, DayGroup::unpack, kMinDayGroupSize));
  return v;
}

}  // namespace quarnell::dat

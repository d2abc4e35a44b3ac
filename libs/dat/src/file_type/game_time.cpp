/*
 * Unpacks the game calendar: fixed scalar fields and a year string, then three u32-counted lists
 * in order (times of day, day-of-week names and seasons), each entry read by its own unpack.
 */
#include "quarnell/dat/file_type/game_time.hpp"

#include "quarnell/dat/codec.hpp"
#include "region_wire.hpp"

namespace quarnell::dat {

namespace {

// Least stored sizes, for reservations.
constexpr std::uint64_t kMinTimeOfDaySize = 4 + 4 + kMinAlignedStringSize;
// Four bytes for the start plus the least size of an aligned string; a time of day adds four more
// for its night flag.
constexpr std::uint64_t kMinSeasonSize = 4 + kMinAlignedStringSize;

}  // namespace

RecordResult<TimeOfDay> TimeOfDay::unpack(Reader& reader) {
  TimeOfDay v;
  v.start = QN_TRY(reader.f32());
  // Any nonzero word counts as night.
  v.is_night = QN_TRY(reader.u32()) != 0;
  v.name = QN_TRY(read_pstring_char(reader));
  return v;
}

RecordResult<Season> Season::unpack(Reader& reader) {
  Season v;
  v.start = QN_TRY(reader.u32());
  v.name = QN_TRY(read_pstring_char(reader));
  return v;
}

RecordResult<GameTime> GameTime::unpack(Reader& reader) {
  GameTime v;
  v.zero_time_of_year = QN_TRY(reader.f64());
  v.zero_year = QN_TRY(reader.u32());
  v.day_length = QN_TRY(reader.f32());
  v.days_per_year = QN_TRY(reader.u32());
  v.year_spec = QN_TRY(read_pstring_char(reader));

  v.times_of_day = QN_TRY(read_u32_counted(reader, TimeOfDay::unpack, kMinTimeOfDaySize));
  v.days_of_week = QN_TRY(read_u32_counted(reader, read_pstring_char, kMinAlignedStringSize));
  v.seasons = QN_TRY(read_u32_counted(reader, Season::unpack, kMinSeasonSize));
  return v;
}

}  // namespace quarnell::dat

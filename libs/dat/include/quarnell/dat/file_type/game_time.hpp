// The region's calendar: when game time began, the lengths of a day and of a year, the named times
// of day, the names of the days of the week and the seasons. The library decodes and exposes it and
// computes nothing from it (no clock, no current time of day).
//
// The calendar has no padding of its own: its numbers and counts follow each other directly and
// only its aligned strings pad, counted from the start of the region record. Its readers therefore
// take a reader over the whole record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quarnell/dat/error.hpp"
#include "quarnell/dat/reader.hpp"

namespace quarnell::dat {

// A named time of day: f32 start, u32 night flag, aligned name.
struct TimeOfDay {
  float start = 0;
  bool is_night = false;  // any non-zero stored word
  std::string name;

  static RecordResult<TimeOfDay> unpack(Reader& reader);
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// A season: u32 start, aligned name.
struct Season {
  std::uint32_t start = 0;
  std::string name;

  static RecordResult<Season> unpack(Reader& reader);
  friend bool operator==(const Season&, const Season&) = default;
};

struct GameTime {
  double zero_time_of_year = 0;
  std::uint32_t zero_year = 0;
  float day_length = 0;
  std::uint32_t days_per_year = 0;
  std::string year_spec;
  std::vector<TimeOfDay> times_of_day;
  std::vector<std::string> days_of_week;
  std::vector<Season> seasons;

  static RecordResult<GameTime> unpack(Reader& reader);
  friend bool operator==(const GameTime&, const GameTime&) = default;
};

}  // namespace quarnell::dat

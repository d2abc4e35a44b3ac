#include "quarnell/dat/file_type/game_time.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "file_type/region_test_support.hpp"
#include "support/bytes.hpp"

namespace quarnell::dat {
namespace {

using test::aligned_string;
using test::Bytes;
using test::expect_unexpected_end;

TEST(TimeOfDay, ReadsStartNightFlagAndPaddedName) {
  const auto bytes = Bytes()
                         .f32(0.5f)  // start
                         .u32(1)     // is_night
                         .u16(5)     // name length
                         .ascii("Night")
                         .zeros(1)  // padding to 16
                         .take();
  Reader r(bytes);
  const TimeOfDay t = TimeOfDay::unpack(r).value();
  EXPECT_EQ(t, (TimeOfDay{0.5f, true, "Night"}));
  EXPECT_EQ(r.pos(), 16u);
}

TEST(TimeOfDay, AnyNonZeroNightWordIsNight) {
  const std::pair<std::uint32_t, bool> cases[] = {
      {0, false}, {1, true}, {2, true}, {0x80000000, true}, {0xFFFFFFFF, true}};
  for (const auto& [word, night] : cases) {
    SCOPED_TRACE(word);
    const auto bytes = Bytes().f32(0).u32(word).u16(0).zeros(2).take();
    Reader r(bytes);
    EXPECT_EQ(TimeOfDay::unpack(r).value().is_night, night);
  }
}

// A calendar starting at the record's first byte: every list filled, names of every padding length.
// The last season's name ends on a multiple of 4, so every shorter prefix lacks a byte it needs.
std::vector<std::uint8_t> full_calendar() {
  Bytes b;
  b.f64(1234.5)           // zero_time_of_year
      .u32(10)            // zero_year
      .f32(7620.0f)       // day_length
      .u32(360);          // days_per_year
  aligned_string(b, "");  // year_spec at 20: length only, two padding bytes
  b.u32(2);               // times_of_day
  b.f32(0.0f).u32(0);
  aligned_string(b, "Dawnsong");
  b.f32(0.5f).u32(7);
  // A name stored with length 8 whose last four bytes are zero: the text is its first four bytes,
  // and all eight are consumed before the padding.
  b.u16(8).ascii("Dusk").zeros(4).align(4);
  b.u32(3);  // days_of_week
  aligned_string(b, "Morndas");
  aligned_string(b, "Tirdas");
  aligned_string(b, "Fredas");
  b.u32(2);  // seasons
  b.u32(0);
  aligned_string(b, "Snow");
  b.u32(90).u16(2).ascii("Sp");  // ends on a multiple of 4: no padding
  return b.take();
}

TEST(GameTime, ReadsEveryListInWireOrder) {
  const auto bytes = full_calendar();
  Reader r(bytes);
  const GameTime g = GameTime::unpack(r).value();
  EXPECT_EQ(g.zero_time_of_year, 1234.5);
  EXPECT_EQ(g.zero_year, 10u);
  EXPECT_EQ(g.day_length, 7620.0f);
  EXPECT_EQ(g.days_per_year, 360u);
  EXPECT_EQ(g.year_spec, "");
  EXPECT_EQ(g.times_of_day,
            (std::vector<TimeOfDay>{{0.0f, false, "Dawnsong"}, {0.5f, true, "Dusk"}}));
  EXPECT_EQ(g.days_of_week, (std::vector<std::string>{"Morndas", "Tirdas", "Fredas"}));
  EXPECT_EQ(g.seasons, (std::vector<Season>{{0, "Snow"}, {90, "Sp"}}));
  EXPECT_EQ(r.pos(), bytes.size());
}

TEST(GameTime, PaddingCountsFromTheRecordStartNotFromTheCalendar) {
  // The calendar starts at 2; year_spec's length at 22, its byte at 24, padding to 28. Counted
  // from the calendar it would pad to 26 and read the wrong bytes as the count.
  const auto bytes = Bytes()
                         .hex("ee ee")  // bytes before the calendar
                         .f64(0)
                         .u32(0)
                         .f32(0)
                         .u32(0)
                         .u16(1)
                         .ascii("Y")
                         .hex("ff ff ff")  // padding up to 28
                         .u32(0)           // times_of_day
                         .u32(0)           // days_of_week
                         .u32(0)           // seasons
                         .take();
  Reader r(bytes, 2);
  const GameTime g = GameTime::unpack(r).value();
  EXPECT_EQ(g.year_spec, "Y");
  EXPECT_TRUE(g.times_of_day.empty());
  EXPECT_EQ(r.pos(), bytes.size());
}

TEST(GameTime, EveryCutShortCalendarFails) {
  const auto bytes = full_calendar();
  test::expect_every_cut_fails<GameTime>(bytes);
}

TEST(GameTime, ImplausibleCountsFailOnTheirFirstMissingElement) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> after_numbers;  // year_spec and lists
  };
  const Case cases[] = {
      {"year_spec of u32 length", test::hex("ff ff  f0 ff ff ff  61 62 63")},
      {"times of day", test::hex("00 00 00 00  ff ff ff ff  00 00 80 3f")},
      {"days of week", test::hex("00 00 00 00  00 00 00 00  ff ff ff ff  00 00 00 00")},
      {"seasons", test::hex("00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 40")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto bytes = Bytes().f64(0).u32(0).f32(0).u32(0).raw(c.after_numbers).take();
    Reader r(bytes);
    expect_unexpected_end(GameTime::unpack(r));
  }
}

}  // namespace
}  // namespace quarnell::dat

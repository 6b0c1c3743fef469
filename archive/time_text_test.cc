#include "archive/time_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr TimeZone GMT = {0, false};
constexpr TimeZone PACIFIC = {8, true};
constexpr TimeZone EASTERN = {5, true};
constexpr TimeZone CENTRAL_EUROPE = {-1, true};
constexpr TimeZone JAPAN = {-9, false};

std::string text_of(int32_t time, const TimeZone& zone) {
  char out[TIME_TEXT_LENGTH + 1];
  return format_time_text(time, zone, out);
}

TEST(ParseTimeZone, ThreeCharactersOfNameThenHoursWestThenAnythingMeansDaylight) {
  struct Case {
    const char* tz;
    int32_t hours_west;
    bool daylight;
  };
  const Case cases[] = {
      {nullptr, 8, true},  // unset
      {"", 8, true},
      {"GMT0", 0, false},
      {"PST8PDT", 8, true},
      {"EST5EDT", 5, true},
      {"CET-1CEST", -1, true},
      {"JST-9", -9, false},
      {"NZT-12NZD", -12, true},
      // A name has three characters, whatever they are.
      {"NZST-12NZDT", 0, true},  // "T-12" is no number
      {"NZ-12NZDT", 12, true},   // the '-' belongs to the name
      {"EST10", 10, false},
      {"EST123XYZ", 123, true},
      // Only three digits or minus signs are passed over: what follows names a zone.
      {"EST1234", 1234, true},
      {"ABC---", 0, false},
      {"ABC--5EDT", 0, true},  // no integer after the sign
      {"ESTXYZ", 0, true},     // no offset, but something follows
      {"IST-5:30", -5, true},
      {"UTC+3", 3, true},  // a '+' is a sign, but it is not passed over
      // Shorter than a zone's name: nothing after it.
      {"A", 0, false},
      {"AB", 0, false},
      {"EST", 0, false},
      // Huge numbers saturate instead of overflowing.
      {"EST99999999999999999999", MAX_ZONE_HOURS, true},
      {"EST-99999999999999999999EDT", -MAX_ZONE_HOURS, true},
      {"EST596523", MAX_ZONE_HOURS, true},
      {"EST596524", MAX_ZONE_HOURS, true},
  };
  for (const Case& c : cases) {
    TimeZone zone = parse_time_zone(c.tz);
    const char* shown = c.tz != nullptr ? c.tz : "(unset)";
    EXPECT_EQ(c.hours_west, zone.hours_west) << shown;
    EXPECT_EQ(c.daylight, zone.daylight) << shown;
  }
}

struct TextCase {
  int32_t time;
  TimeZone zone;
  const char* text;
};

TEST(TimeText, CalendarOverEveryThirtyTwoBitTime) {
  const TextCase cases[] = {
      {0, GMT, "Thu Jan 01 00:00:00 1970"},
      {-1, GMT, "Wed Dec 31 23:59:59 1969"},
      {INT32_MAX, GMT, "Tue Jan 19 03:14:07 2038"},
      {INT32_MIN, GMT, "Fri Dec 13 20:45:52 1901"},
      {315532799, GMT, "Mon Dec 31 23:59:59 1979"},
      {315532800, GMT, "Tue Jan 01 00:00:00 1980"},
      {951782400, GMT, "Tue Feb 29 00:00:00 2000"},
      {583761600, GMT, "Fri Jul 01 12:00:00 1988"},  // no daylight-saving zone
      {573602829, PACIFIC, "Sat Mar 05 14:07:09 1988"},
      {INT32_MIN, PACIFIC, "Fri Dec 13 12:45:52 1901"},
      {INT32_MAX, JAPAN, "Tue Jan 19 12:14:07 2038"},
      {646833600, CENTRAL_EUROPE, "Sun Jul 01 14:00:00 1990"},
      {631195200, CENTRAL_EUROPE, "Mon Jan 01 13:00:00 1990"},
      // The rule is this tool's own, whatever a zone does today: no daylight time in
      // March.
      {1584273600, EASTERN, "Sun Mar 15 07:00:00 2020"},
      // Before 1970 the same rule holds.
      {-14182940, PACIFIC, "Sun Jul 20 13:17:40 1969"},
      // The largest offsets keep four-digit years.
      {INT32_MIN, {MAX_ZONE_HOURS, false}, "Sun Nov 24 17:45:52 1833"},
      {INT32_MAX, {-MAX_ZONE_HOURS, false}, "Sun Feb 07 06:14:07 2106"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.text, text_of(c.time, c.zone)) << c.time;
  // A zone built by hand beyond the limits is held to them.
  EXPECT_EQ(text_of(INT32_MIN, {MAX_ZONE_HOURS, false}),
            text_of(INT32_MIN, {MAX_ZONE_HOURS + 1000, false}));
  EXPECT_EQ(text_of(INT32_MAX, {-MAX_ZONE_HOURS, false}), text_of(INT32_MAX, {INT32_MIN, false}));
}

// The first second of daylight time and the last second before it, at both ends of the
// season: 02:00 standard time in April, 01:00 standard time in October.
TEST(TimeText, DaylightTimeBeginsAndEndsByTheRuleOfItsYear) {
  const TextCase cases[] = {
      // From 1987: the first Sunday in April.
      {544615199, PACIFIC, "Sun Apr 05 01:59:59 1987"},
      {544615200, PACIFIC, "Sun Apr 05 03:00:00 1987"},
      {562150799, PACIFIC, "Sun Oct 25 01:59:59 1987"},
      {562150800, PACIFIC, "Sun Oct 25 01:00:00 1987"},
      // Up to 1986: the last Sunday in April; the first Sunday is still standard time.
      {513165600, PACIFIC, "Sun Apr 06 02:00:00 1986"},
      {514979999, PACIFIC, "Sun Apr 27 01:59:59 1986"},
      {514980000, PACIFIC, "Sun Apr 27 03:00:00 1986"},
      {530701199, PACIFIC, "Sun Oct 26 01:59:59 1986"},
      {530701200, PACIFIC, "Sun Oct 26 01:00:00 1986"},
      {-307548000, PACIFIC, "Sun Apr 03 02:00:00 1960"},
      {-305733601, PACIFIC, "Sun Apr 24 01:59:59 1960"},
      {-305733600, PACIFIC, "Sun Apr 24 03:00:00 1960"},
      // Other zones shift by their own offsets and keep the same local rule.
      {954658799, EASTERN, "Sun Apr 02 01:59:59 2000"},
      {954658800, EASTERN, "Sun Apr 02 03:00:00 2000"},
      {972799199, EASTERN, "Sun Oct 29 01:59:59 2000"},
      {972799200, EASTERN, "Sun Oct 29 01:00:00 2000"},
      {544582799, CENTRAL_EUROPE, "Sun Apr 05 01:59:59 1987"},
      {544582800, CENTRAL_EUROPE, "Sun Apr 05 03:00:00 1987"},
      // Without a daylight-saving zone the boundary passes unnoticed.
      {544615200, {8, false}, "Sun Apr 05 02:00:00 1987"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.text, text_of(c.time, c.zone)) << c.time;
}

TEST(TimeText, LocalTimeIsStandardTimePlusDaylightHour) {
  EXPECT_EQ(544615199 - 8 * 3600, local_time_of(544615199, PACIFIC));
  EXPECT_EQ(544615200 - 7 * 3600, local_time_of(544615200, PACIFIC));
  EXPECT_EQ(int64_t{INT32_MIN} + 9 * 3600, local_time_of(INT32_MIN, JAPAN));
}

}  // namespace

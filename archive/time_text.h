// The time text of the listing: a member's time, shifted to local time by the TZ rule
// of this tool, as "Sat Mar 05 14:07:09 1988". The host's zone database is never
// consulted; TZ gives a whole-hours offset west of UTC and whether the zone keeps the
// daylight-saving rule of the first (up to 1986: last) Sunday in April to the last
// Sunday in October.
#pragma once

#include <cstdint>

struct TimeZone {
  int32_t hours_west;  // negative east of UTC
  bool daylight;       // the zone keeps daylight-saving time
};

// Unset or empty TZ: 8 hours west, with daylight-saving time.
constexpr TimeZone DEFAULT_TIME_ZONE = {8, true};

// The largest offset taken from TZ, in hours either way: the most whose seconds fit in
// 32 bits, which keeps every local time within the years 1833 to 2106.
constexpr int32_t MAX_ZONE_HOURS = 596523;

// Reads a TZ value (null when unset). The first three characters name the standard
// zone; after them comes the offset, an optional sign and decimal digits (none: 0;
// more than MAX_ZONE_HOURS: MAX_ZONE_HOURS). There is a daylight-saving zone when any
// character is left once at most three digits or minus signs after the name have been
// passed over. A value shorter than three characters has neither offset nor
// daylight-saving zone.
TimeZone parse_time_zone(const char* tz);

// Seconds since 1970 in local time: `time` shifted by the zone's offset, and one hour
// more while daylight-saving time is in effect.
int64_t local_time_of(int32_t time, const TimeZone& zone);

constexpr int TIME_TEXT_LENGTH = 24;

// Writes the 24-character time text of `time` and a terminator into `out`: weekday,
// month, day of the month with a leading zero, hh:mm:ss and a four-digit year.
// Every 32-bit time has one, years before 1970 and 1980 included. Returns `out`.
char* format_time_text(int32_t time, const TimeZone& zone, char out[TIME_TEXT_LENGTH + 1]);

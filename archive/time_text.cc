// Local time by the TZ rule, and the calendar that turns seconds into the time text.
// All arithmetic is 64-bit, so no 32-bit time and no offset can overflow it.
#include "archive/time_text.h"

#include <cstdlib>
#include <cstring>

#include "common/chars.h"

namespace {

constexpr int64_t SECONDS_PER_DAY = 86400;
constexpr const char* WEEKDAY_NAMES = "SunMonTueWedThuFriSat";
constexpr const char* MONTH_NAMES = "JanFebMarAprMayJunJulAugSepOctNovDec";

struct CivilTime {
  int64_t year;
  int month;    // 1 to 12
  int day;      // 1 to 31
  int weekday;  // 0 for Sunday
  int hour, minute, second;
};

int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The proleptic Gregorian date of a count of days since 1 January 1970, by eras of
// 400 years, which holds for any day before or after 1970.
void set_date(int64_t days, CivilTime& civil) {
  int64_t z = days + 719468;  // days since 1 March of the year 0
  int64_t era = floor_div(z, 146097);
  int64_t day_of_era = z - era * 146097;
  int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  int64_t month_from_march = (5 * day_of_year + 2) / 153;
  civil.day = static_cast<int>(day_of_year - (153 * month_from_march + 2) / 5 + 1);
  civil.month =
      static_cast<int>(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
  civil.year = year_of_era + era * 400 + (civil.month <= 2);
  civil.weekday = static_cast<int>(days + 4 - floor_div(days + 4, 7) * 7);  // 1970-01-01: Thursday
}

CivilTime civil_of(int64_t seconds) {
  CivilTime civil;
  int64_t days = floor_div(seconds, SECONDS_PER_DAY);
  int64_t in_day = seconds - days * SECONDS_PER_DAY;
  set_date(days, civil);
  civil.hour = static_cast<int>(in_day / 3600);
  civil.minute = static_cast<int>(in_day / 60 % 60);
  civil.second = static_cast<int>(in_day % 60);
  return civil;
}

// The day of the month of the first or last Sunday of the month that `civil` lies in.
int first_sunday(const CivilTime& civil) {
  int weekday_of_first = ((civil.weekday - (civil.day - 1)) % 7 + 7) % 7;
  return 1 + (7 - weekday_of_first) % 7;
}

int last_sunday(const CivilTime& civil, int days_in_month) {
  int sunday = first_sunday(civil);
  return sunday + (days_in_month - sunday) / 7 * 7;
}

// Daylight-saving time, judged in local standard time: from 02:00 on the first Sunday
// in April (years up to 1986: the last) until 01:00 on the last Sunday in October.
bool in_daylight_time(const CivilTime& civil) {
  if (civil.month > 4 && civil.month < 10) return true;
  if (civil.month == 4) {
    int start = civil.year <= 1986 ? last_sunday(civil, 30) : first_sunday(civil);
    return civil.day > start || (civil.day == start && civil.hour >= 2);
  }
  if (civil.month == 10) {
    int end = last_sunday(civil, 31);
    return civil.day < end || (civil.day == end && civil.hour < 1);
  }
  return false;
}

// The offset after the zone's name: an optional sign and digits, saturating.
int32_t scan_hours(const char* text) {
  bool east = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  int32_t hours = 0;
  for (; char_is_digit(char_of(*text)); ++text) {
    hours = hours * 10 + (*text - '0');
    if (hours > MAX_ZONE_HOURS) hours = MAX_ZONE_HOURS;
  }
  return east ? -hours : hours;
}

void put_two_digits(int value, char* out) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

TimeZone parse_time_zone(const char* tz) {
  if (tz == nullptr || *tz == '\0') return DEFAULT_TIME_ZONE;
  int name_length = 0;
  while (name_length < 3 && tz[name_length] != '\0') ++name_length;
  const char* rest = tz + name_length;
  TimeZone zone = {scan_hours(rest), false};
  const char* daylight_name = rest;
  for (int skipped = 0; skipped < 3; ++skipped, ++daylight_name)
    if (!char_is_digit(char_of(*daylight_name)) && *daylight_name != '-') break;
  zone.daylight = *daylight_name != '\0';
  return zone;
}

int64_t local_time_of(int32_t time, const TimeZone& zone) {
  int64_t hours = zone.hours_west;
  if (hours > MAX_ZONE_HOURS) hours = MAX_ZONE_HOURS;
  if (hours < -MAX_ZONE_HOURS) hours = -MAX_ZONE_HOURS;
  int64_t standard = time - hours * 3600;
  if (zone.daylight && in_daylight_time(civil_of(standard))) return standard + 3600;
  return standard;
}

char* format_time_text(int32_t time, const TimeZone& zone, char out[TIME_TEXT_LENGTH + 1]) {
  CivilTime civil = civil_of(local_time_of(time, zone));
  memcpy(out, WEEKDAY_NAMES + 3 * civil.weekday, 3);
  out[3] = ' ';
  memcpy(out + 4, MONTH_NAMES + 3 * (civil.month - 1), 3);
  out[7] = ' ';
  put_two_digits(civil.day, out + 8);
  out[10] = ' ';
  put_two_digits(civil.hour, out + 11);
  out[13] = ':';
  put_two_digits(civil.minute, out + 14);
  out[16] = ':';
  put_two_digits(civil.second, out + 17);
  out[19] = ' ';
  // The zone's limits keep the year within 1833 to 2106: always four digits.
  put_two_digits(static_cast<int>(civil.year / 100), out + 20);
  put_two_digits(static_cast<int>(civil.year % 100), out + 22);
  out[TIME_TEXT_LENGTH] = '\0';
  return out;
}

// The ISO form rearranges the fields of the time text "Sat Mar 05 22:07:09 1988".
#include "dump/output/utc_time.h"

#include <cstring>

#include "archive/time_text.h"

namespace {

constexpr TimeZone UTC = {0, false};
constexpr const char* MONTH_NAMES = "JanFebMarAprMayJunJulAugSepOctNovDec";

// The month's number, 1 to 12, of its three-letter name in the time text.
int month_number(const char* name) {
  for (int month = 0; month < 12; ++month) {
    if (memcmp(MONTH_NAMES + 3 * month, name, 3) == 0) return month + 1;
  }
  return 0;
}

}  // namespace

char* format_utc_text(int32_t time, char out[UTC_TEXT_LENGTH + 1]) {
  char text[TIME_TEXT_LENGTH + 1];
  format_time_text(time, UTC, text);
  int month = month_number(text + 4);
  memcpy(out, text + 20, 4);  // the year
  out[4] = '-';
  out[5] = static_cast<char>('0' + month / 10);
  out[6] = static_cast<char>('0' + month % 10);
  out[7] = '-';
  memcpy(out + 8, text + 8, 2);  // the day
  out[10] = 'T';
  memcpy(out + 11, text + 11, 8);  // hh:mm:ss
  out[19] = 'Z';
  out[UTC_TEXT_LENGTH] = '\0';
  return out;
}

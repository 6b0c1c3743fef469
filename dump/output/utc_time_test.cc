/*
 * Compares the ISO text of chosen times with known dates: the epoch and the second before it, leap
 * days, and both ends of the 32-bit range.
 */
#include "dump/output/utc_time.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(UtcTime, Iso8601) {
  struct {
    int32_t time;
    const char* text;
  } const cases[] = {
      {0, "1970-01-01T00:00:00Z"},          {-1, "1969-12-31T23:59:59Z"},
      {573602829, "1988-03-05T22:07:09Z"},  {951782400, "2000-02-29T00:00:00Z"},
      {1709164800, "2024-02-29T00:00:00Z"}, {INT32_MAX, "2038-01-19T03:14:07Z"},
      {INT32_MIN, "1901-12-13T20:45:52Z"},
  };
  for (const auto& c : cases) {
    // The extra byte holds the terminator that EXPECT_STREQ relies on.
    char text[UTC_TEXT_LENGTH + 1];
    EXPECT_STREQ(c.text, format_utc_text(c.time, text)) << c.time;
  }
}

}  // namespace

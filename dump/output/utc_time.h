// A member's time in UTC in the ISO 8601 form "1988-03-05T22:07:09Z", taken from the
// listing's own calendar (the time text of varc t for a zone 0 hours west without
// daylight-saving time), so that both forms of one time always agree.
#pragma once

#include <cstdint>

constexpr int UTC_TEXT_LENGTH = 20;

// Writes the ISO 8601 UTC text of `time` and a terminator into `out`; returns `out`.
char* format_utc_text(int32_t time, char out[UTC_TEXT_LENGTH + 1]);

// The host's clock and the run's process number, the two run-time values that the
// tool takes from the system rather than from its input.
#pragma once

#include <cstdint>

// The host's POSIX time (seconds since 1970-01-01 00:00:00 UTC) as a signed 32-bit
// value, which is how the library stores a member's time.
int32_t host_time();

// The run's 16-bit process number: the host process id cut to 16 bits, fixed at its
// first use, so that every work-file name of a run is the same.
uint16_t process_number();

/*
 * Compares the clock and the process number with the host's own, which the second holds to only
 * while no VARC_PROCESS_NUMBER replaces it in a test build.
 */
#include "platform/host/host_clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>

namespace {

TEST(HostClock, IsThePosixTime) {
  // Read on both sides of the call, so a second that ticks over in between does not fail the test.
  time_t before = time(nullptr);
  int32_t now = host_time();
  time_t after = time(nullptr);
  EXPECT_LE(static_cast<int32_t>(before), now);
  EXPECT_GE(static_cast<int32_t>(after), now);
}

TEST(ProcessNumber, IsTheProcessIdCutTo16BitsAndStays) {
  uint16_t first = process_number();
  EXPECT_EQ(static_cast<uint16_t>(getpid() & 0xFFFF), first);
  EXPECT_EQ(first, process_number());
}

}  // namespace

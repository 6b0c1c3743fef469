/*
 * Drives the fault seam in process and checks which calls it fails, then checks the reader of
 * VARC_FAULT texts. The first test calls fault_before() directly, so no file is touched. The
 * seam's counts and its armed fault are one state for the whole process, so each case resets them
 * before arming and again afterwards. The second test only parses and arms nothing.
 */
#include "platform/host/faults.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/host/faults_control.h"

namespace {

// Which of the first `count` calls of `kind` the seam fails, as a text of 0s and
// the errors' numbers, one per call ("0 0 28 28").
std::string failures_of(FaultKind kind, int count) {
  std::string text;
  for (int call = 0; call < count; ++call)
    text += (call > 0 ? " " : "") + std::to_string(fault_before(kind));
  return text;
}

TEST(FaultSeam, AFaultFailsItsCallAloneOrThatCallAndEveryLaterOne) {
  const std::string spaces = std::to_string(ENOSPC);
  struct {
    long nth;
    FaultSpan span;
    std::string failures;  // of the first five write calls
  } const cases[] = {
      {1, FAULT_ONCE, spaces + " 0 0 0 0"},
      {3, FAULT_ONCE, "0 0 " + spaces + " 0 0"},
      {1, FAULT_FROM_THEN_ON, spaces + " " + spaces + " " + spaces + " " + spaces + " " + spaces},
      {4, FAULT_FROM_THEN_ON, "0 0 0 " + spaces + " " + spaces},
      {6, FAULT_FROM_THEN_ON, "0 0 0 0 0"},
  };
  for (const auto& c : cases) {
    std::string what = std::to_string(c.nth) + " " + fault_span_name(c.span);
    fault_reset();
    fault_before(FAULT_WRITE);  // counted from the arming, not from the reset
    // The call just made leaves the write count at 1, so nth 3 arms call 4. The five calls below
    // are numbers 2 to 6, and the third of them fails. With nth 6 the armed call is number 7,
    // which they never reach.
    fault_arm(FAULT_WRITE, c.nth, ENOSPC, c.span);
    EXPECT_EQ(c.failures, failures_of(FAULT_WRITE, 5)) << what;
    EXPECT_EQ("0 0 0", failures_of(FAULT_READ, 3)) << what << ": another kind fails";
    fault_reset();
    EXPECT_EQ("0 0", failures_of(FAULT_WRITE, 2)) << what << ": a reset forgets the fault";
  }
  fault_reset();
}

TEST(FaultSeam, ASettingNamesItsKindCallErrorAndSpan) {
  struct {
    const char* text;
    FaultKind kind;
    long nth;
    int error;
    FaultSpan span;
  } const readable[] = {
      {"write:3:ENOSPC", FAULT_WRITE, 3, ENOSPC, FAULT_ONCE},
      {"write:3+:ENOSPC", FAULT_WRITE, 3, ENOSPC, FAULT_FROM_THEN_ON},
      {"list:1+:EACCES", FAULT_LIST, 1, EACCES, FAULT_FROM_THEN_ON},
      {"cwd:12:ENOENT", FAULT_CWD, 12, ENOENT, FAULT_ONCE},
  };
  for (const auto& c : readable) {
    FaultSetting setting;
    ASSERT_TRUE(read_fault_setting(c.text, setting)) << c.text;
    EXPECT_EQ(c.kind, setting.kind) << c.text;
    EXPECT_EQ(c.nth, setting.nth) << c.text;
    EXPECT_EQ(c.error, setting.error) << c.text;
    EXPECT_EQ(c.span, setting.span) << c.text;
  }
  // Most of these break the form: a sign before the digits, a second "+", text after the error, or
  // a missing error. "writes" and EAGAIN are well formed but not in the seam's tables, and call 0
  // is refused because counting starts at 1.
  for (const char* text :
       {"write:3-:ENOSPC", "write:3++:ENOSPC", "write:+3:ENOSPC", "write:0:ENOSPC",
        "write:3:ENOSPC:x", "write:3", "write:3+", "writes:3:ENOSPC", "write:3:EAGAIN", ""}) {
    FaultSetting setting;
    EXPECT_FALSE(read_fault_setting(text, setting)) << text;
  }
}

}  // namespace

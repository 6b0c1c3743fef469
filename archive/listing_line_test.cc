/*
 * Tests the listing line on two levels. The first tests call the formatter directly with a fixed
 * zone and time and compare against literal text. The fixture tests fill a run's directory,
 * capture what the listing routines print, and build the expected lines with that same formatter,
 * so they check order, selection and error reports rather than the layout itself.
 */
#include "archive/listing_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "archive/directory.h"
#include "common/diagnostics.h"

namespace {

constexpr TimeZone PACIFIC = {8, true};
constexpr int32_t MARCH_5_1988 = 573602829;  // 14:07:09 Pacific standard time

// Copies `name_length` bytes without a terminator: a shorter name ends at the zeroed field, one of
// 14 bytes fills it. The length check also proves that no NUL lies inside the line.
std::string line_of(int32_t size, const char* name, size_t name_length) {
  Member member = {};
  memcpy(member.entry.name, name, name_length);
  member.entry.size = size;
  member.entry.time = MARCH_5_1988;
  char out[LISTING_LINE_SIZE];
  int length = format_listing_line(member, PACIFIC, out);
  EXPECT_EQ(strlen(out), static_cast<size_t>(length));
  return std::string(out, static_cast<size_t>(length));
}

TEST(ListingLine, SizeFieldTimeAndName) {
  const std::string time = "  Sat Mar 05 14:07:09 1988  ";
  struct Case {
    int32_t size;
    const char* name;
    std::string line;
  };
  // 1234567890 and -123456789 fill the ten characters exactly; -1234567890 needs eleven. INT32_MIN
  // has no positive counterpart in 32 bits, so it exercises the 64-bit negation.
  const Case cases[] = {
      {512, "prog.prg", "       512" + time + "prog.prg\n"},
      {0, "a", "         0" + time + "a\n"},
      {1234567890, "verylong.tex", "1234567890" + time + "verylong.tex\n"},
      {INT32_MAX, "x", "2147483647" + time + "x\n"},
      {-5, "x", "        -5" + time + "x\n"},
      // Damaged sizes widen the field instead of being cut.
      {-123456789, "x", "-123456789" + time + "x\n"},
      {-1234567890, "x", "-1234567890" + time + "x\n"},
      {INT32_MIN, "x", "-2147483648" + time + "x\n"},
      {7, "", "         7" + time + "\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.line, line_of(c.size, c.name, strlen(c.name)));
}

// The longest line: 11 + 2 + 24 + 2 + 14 characters and the line end make 54, or 55 with the
// terminator, within LISTING_LINE_SIZE.
TEST(ListingLine, NameWithoutTerminatorStopsAtItsField) {
  const char name[MEMBER_NAME_SIZE + 1] = "ABCDEFGHIJKLMN";
  EXPECT_EQ("-2147483648  Sat Mar 05 14:07:09 1988  ABCDEFGHIJKLMN\n",
            line_of(INT32_MIN, name, MEMBER_NAME_SIZE));
}

class Listing : public testing::Test {
 protected:
  void SetUp() override {
    // Added out of order, so a sorted listing can only come from the tree.
    for (const char* name : {"b.prg", "a_b.prg", "A.PRG", "10.prg", "9.prg", "\xE9t\xE9.prg"})
      add_member(run_, name, 0, MARCH_5_1988, static_cast<int32_t>(strlen(name)), 0, 0);
  }

  // The line of the member `name` in the zone that TZ gives.
  std::string line_in_run_zone(const char* name) {
    // The lookup compares names alone, so `name` must be given as stored: "a.prg", not "A.PRG".
    Member key = {};
    strcpy(key.entry.name, name);
    const Member* member = tree_find(&key, run_.members.root, compare_members);
    EXPECT_NE(nullptr, member) << name;
    if (member == nullptr) return "";
    char out[LISTING_LINE_SIZE];
    format_listing_line(*member, parse_time_zone(getenv("TZ")), out);
    return out;
  }

  ::Run run_;  // "::": a fixture has a Run() of its own
};

TEST_F(Listing, AllMembersInAscendingByteOrder) {
  testing::internal::CaptureStdout();
  list_all(run_, &run_.members.root);
  std::string expected;
  // Bytes decide, not numbers: '1' sorts before '9', so 10.prg precedes 9.prg.
  for (const char* name : {"10.prg", "9.prg", "a.prg", "a_b.prg", "b.prg", "\xE9t\xE9.prg"})
    expected += line_in_run_zone(name);
  EXPECT_EQ(expected, testing::internal::GetCapturedStdout());
  Member* empty = nullptr;
  testing::internal::CaptureStdout();
  list_all(run_, &empty);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST_F(Listing, NamedMembersInTheOrderGivenAndMissingOnesReported) {
  // `again` reduces to the same member as `b`, which is therefore listed twice.
  char a[] = "C:\\SRC\\A.PRG", b[] = "b.prg", missing[] = "SUB\\NoSuch.Program", again[] = "B.PRG";
  char* names[] = {b, missing, a, again, nullptr};
  unsigned errors_before = run_.diagnostics.error_count;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  list_named(run_, names);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(line_in_run_zone("b.prg") + line_in_run_zone("a.prg") + line_in_run_zone("b.prg"),
            testing::internal::GetCapturedStdout());
  EXPECT_EQ("varc: nosuch.pro not in library\n", err);
  EXPECT_EQ(errors_before + 1, run_.diagnostics.error_count);
}

}  // namespace

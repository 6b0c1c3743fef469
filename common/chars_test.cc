/*
 * Checks the character routines by value: case changes at the edges of the letter ranges, then
 * each class against plain comparisons over codes 0 to 127.
 */
#include "common/chars.h"

#include <gtest/gtest.h>

TEST(Chars, CaseChangesTouchOnlyAsciiLetters) {
  EXPECT_EQ('a', char_lower('A'));
  EXPECT_EQ('z', char_lower('Z'));
  EXPECT_EQ('Z', char_upper('z'));
  // The characters just outside the ranges: '@' is 64 and '[' is 91, either side of A to Z.
  EXPECT_EQ('@', char_lower('@'));
  EXPECT_EQ('[', char_lower('['));
  EXPECT_EQ('`', char_upper('`'));
  EXPECT_EQ('{', char_upper('{'));
  // Bytes from 128 up arrive negative and are never changed, not even the
  // Latin-1 letters.
  for (int byte = 128; byte < 256; ++byte) {
    // Byte 196, for instance, arrives as 196 - 256 = -60.
    int16_t c = char_of(static_cast<char>(byte));
    EXPECT_LT(c, 0);
    EXPECT_EQ(c, char_lower(c));
    EXPECT_EQ(c, char_upper(c));
    EXPECT_FALSE(char_is_letter(c) || char_is_digit(c) || char_is_blank(c));
  }
}

TEST(Chars, ClassesFollowAscii) {
  for (int c = 0; c < 128; ++c) {
    bool upper = c >= 'A' && c <= 'Z';
    bool lower = c >= 'a' && c <= 'z';
    bool digit = c >= '0' && c <= '9';
    EXPECT_EQ(upper, char_is_upper(c) != 0) << c;
    EXPECT_EQ(lower, char_is_lower(c) != 0) << c;
    EXPECT_EQ(upper || lower, char_is_letter(c) != 0) << c;
    EXPECT_EQ(digit, char_is_digit(c) != 0) << c;
    EXPECT_EQ(upper || lower || digit, char_is_alnum(c) != 0) << c;
  }
}

TEST(Chars, BlanksExcludeVerticalTab) {
  for (int c : {9, 10, 12, 13, 32}) EXPECT_TRUE(char_is_blank(c)) << c;
  // 8 and 14 lie just outside the run 9 to 13, and 11 is the gap inside it.
  for (int c : {0, 8, 11, 14, 31, 33}) EXPECT_FALSE(char_is_blank(c)) << c;
}

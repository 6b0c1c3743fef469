#include "dump/tokens/real_literal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "compiler/lexer.h"

namespace {

// Each value and the text that the rules give: the shortest fixed-point text, a
// second dot where the integer test would pass (5.0 is an integer, 5.0. a real), no
// leading zero where 20 characters need it, nines where the value's own digits are
// too many.
TEST(RealSpelling, ShortestFixedPointTextThatReadsBackAsAReal) {
  struct {
    double value;
    const char* text;
  } const cases[] = {
      {0.5, "0.5"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {-1.5, "-1.5"},
      {5.0, "5.0."},
      {-5.0, "-5.0."},
      {0.0, "0.0."},
      {-0.0, "-0.0."},
      {32767.0, "32767.0."},
      {-32767.0, "-32767.0."},
      {32768.0, "32768"},
      {-32768.0, "-32768"},
      {1e19, "10000000000000000000"},
      {1e-19, ".0000000000000000001"},
      {1e20, "99999999999999999999"},
      {-1e19, "-9999999999999999999"},
      {0.30000000000000004, "0.30000000000000004"},
  };
  for (const auto& c : cases) {
    std::string text;
    ASSERT_TRUE(real_spelling(c.value, text)) << c.text;
    EXPECT_EQ(c.text, text);
  }
}

TEST(RealSpelling, ValuesWithoutAText) {
  const double values[] = {HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN(),
                           1e21,     -1e20,     1e300,
                           1e-20,    -1e-18,    5e-324};
  for (double value : values) {
    std::string text = "unchanged";
    EXPECT_FALSE(real_spelling(value, text)) << value;
    EXPECT_EQ("unchanged", text);
  }
}

// Every real that the analyser makes of a number text has a spelling, and the
// spelling reads back as the same double, bit for bit.
TEST(RealSpelling, EveryRealOfTheAnalyserReadsBack) {
  std::mt19937 random(7);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random() % 3 == 0 ? "-" : "";
    text += static_cast<char>('0' + random() % 10);
    size_t length = 1 + random() % NUMBER_MAX_LENGTH;
    while (text.size() < length)
      text += random() % 6 == 0 ? '.' : static_cast<char>('0' + random() % 10);
    Token token;
    if (classify_number(text.data(), static_cast<int>(text.size()), token) != TOKEN_REAL) continue;
    std::string spelling;
    ASSERT_TRUE(real_spelling(token.real, spelling)) << text;
    Token again;
    ASSERT_EQ(TOKEN_REAL,
              classify_number(spelling.data(), static_cast<int>(spelling.size()), again))
        << spelling;
    // The same bits, not an equal value: -0.0 is not 0.0 here.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(0, memcmp(&token.real, &again.real, sizeof(double))) << text << " " << spelling;
  }
}

TEST(RealListing, ShortestTextWithExponent) {
  EXPECT_EQ("0.5", real_listing_text(0.5));
  EXPECT_EQ("1e+300", real_listing_text(1e300));
  EXPECT_EQ("-0", real_listing_text(-0.0));
  EXPECT_EQ("inf", real_listing_text(HUGE_VAL));
}

}  // namespace

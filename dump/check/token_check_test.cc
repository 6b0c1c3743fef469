/*
 * Feeds single hand-made tokens to token_fault and compares the returned text, empty for a good
 * token. Tokens are built by copying a good one and changing one field, so a fault can come from
 * that field alone. The values sit on both sides of each limit: functions 128 and 129, integers
 * -32767 and -32768, a large real and infinity.
 */
#include "dump/check/token_check.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "compiler/token_codes.h"

namespace {

// Fields other than the code keep the defaults of DecodedToken.
DecodedToken token_of(uint8_t code) {
  DecodedToken token;
  token.code = code;
  return token;
}

TEST(TokenCheck, TokensThatNoSourceGives) {
  DecodedToken function = token_of(TOKEN_FUNCTION);
  // Copied before `function` itself gets its number below, so the three tokens stay independent.
  DecodedToken unknown_function = function;
  unknown_function.function = 129;
  DecodedToken concealed = function;
  // Number 0 is a real function, so zero must not be taken for "none".
  concealed.function = 0;
  function.function = 128;
  DecodedToken name = token_of(TOKEN_NAME);
  name.name = "ORDERS";
  DecodedToken qualified = name;
  qualified.qualified = 1;
  qualified.qualifier = "ITEM";
  DecodedToken lower = name;
  lower.name = "orders";
  DecodedToken bad_qualifier = qualified;
  // The name stays good, so the fault shows that the qualifier is checked as well.
  bad_qualifier.qualifier = "I-1";
  DecodedToken keyword_name = name;
  keyword_name.name = "IF";  // well formed: whether a text gives it is another question
  DecodedToken integer = token_of(TOKEN_INTEGER);
  integer.integer = -32767;
  DecodedToken low_integer = integer;
  low_integer.integer = INT16_MIN;
  DecodedToken real = token_of(TOKEN_REAL);
  // Large but finite: size alone is no fault.
  real.real = 1e300;
  DecodedToken infinite = real;
  infinite.real = HUGE_VAL;
  DecodedToken not_a_number = real;
  not_a_number.real = std::nan("");
  struct {
    const char* what;
    DecodedToken token;
    const char* fault;
  } const cases[] = {
      {"function", function, ""},
      {"CONCEAL", concealed, ""},
      {"function 129", unknown_function, "unknown function number 129"},
      {"name", name, ""},
      {"qualified", qualified, ""},
      {"keyword as name", keyword_name, ""},
      {"lower case", lower, "a name with characters that no source gives"},
      {"bad qualifier", bad_qualifier, "a name with characters that no source gives"},
      {"integer", integer, ""},
      {"-32768", low_integer, "the integer -32768, outside the range of integers"},
      {"large real", real, ""},
      {"infinity", infinite, "a real that is not a finite number"},
      {"nan", not_a_number, "a real that is not a finite number"},
      {"newline", token_of(TOKEN_NEWLINE), ""},
      {"symbol", token_of('('), ""},
      {"keyword", token_of(255), ""},
      {"minus", token_of(TOKEN_MINUS), ""},
      {"code 1", token_of(1), "code 1, which stands for no token"},
      {"code 39", token_of(39), "code 39, which stands for no token"},
  };
  // The second argument is left out, which also runs the faulty cases with a null `code`.
  for (const auto& c : cases) EXPECT_EQ(c.fault, token_fault(c.token)) << c.what;
}

}  // namespace

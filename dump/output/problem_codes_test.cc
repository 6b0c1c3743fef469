#include "dump/output/problem_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Scripts match the words: each is its own, and made of lower-case letters and '_'.
TEST(ProblemCodes, EveryCodeHasAWordOfItsOwn) {
  std::set<std::string> words;
  for (int code = 0; code < PROBLEM_CODE_COUNT; ++code) {
    std::string word = problem_code_name(static_cast<ProblemCode>(code));
    EXPECT_TRUE(words.insert(word).second) << word;
    EXPECT_FALSE(word.empty());
    EXPECT_EQ(std::string::npos, word.find_first_not_of("abcdefghijklmnopqrstuvwxyz_")) << word;
  }
  EXPECT_STREQ("data_past_end", problem_code_name(PROBLEM_DATA_PAST_END));
  EXPECT_STREQ("real_not_finite", problem_code_name(PROBLEM_REAL_NOT_FINITE));
}

}  // namespace

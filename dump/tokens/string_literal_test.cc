/*
 * Checks the three ways to write a string's body from two sides. Fixed rows pin the exact spelling
 * of each form; random texts are then written as source and compared with what the analyser gives
 * back. The second test would accept a body longer than it need be, so shortness rests on the rows
 * of the first.
 */
#include "dump/tokens/string_literal.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "compiler/token_codes.h"
#include "tests/compile_text.h"
#include "tests/scratch_directory.h"

namespace {

TEST(StringBodies, ReadableEscapesEveryUnprintableByteAndShortestOnlyWhatTheAnalyserNeeds) {
  struct {
    std::string text;
    std::string readable;
    std::string shortest;
    // Differs from `shortest` only in the row of x\, where no closing quote follows for the last
    // backslash to escape, so it is not doubled.
    std::string unclosed;
  } const cases[] = {
      {"", "", "", ""},
      {"Month 1", "Month 1", "Month 1", "Month 1"},
      {"a\"b", "a\\\"b", "a\\\"b", "a\\\"b"},
      {"x\\", "x\\\\", "x\\\\", "x\\"},
      {"\\x", "\\\\x", "\\\\x", "\\\\x"},
      {"\n", "\\10", "\\10", "\\10"},
      {"\n5", "\\0105", "\\0105", "\\0105"},
      {"\t", "\\9", "\t", "\t"},
      {"\t7", "\\0097", "\t7", "\t7"},
      {"\r\n", "\\13\\10", "\r\\10", "\r\\10"},
      {"\xE9", "\\233", "\xE9", "\xE9"},
      {"\x7F"
       "1",
       "\\1271",
       "\x7F"
       "1",
       "\x7F"
       "1"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.readable, readable_string_body(c.text)) << c.text;
    EXPECT_EQ(c.shortest, shortest_string_body(c.text)) << c.text;
    EXPECT_EQ(c.unclosed, unclosed_string_body(c.text)) << c.text;
  }
}

// What the analyser reads: each form of body between quotes gives the text back,
// and the unclosed one before a line end gives the text and then the line end.
TEST(StringBodies, AnalyserReadsTheTextBack) {
  ScratchDirectory dir;
  std::mt19937 random(11);
  for (int i = 0; i < 300; ++i) {
    std::string text;
    size_t length = random() % 60;
    while (text.size() < length) {
      char c = static_cast<char>(1 + random() % 255);
      // One character in three comes from these 13, so escapes often meet each other and digits: a
      // line feed before a 5 must become \0105, since \105 would read as a single character.
      text += random() % 3 == 0 ? "\\\"\n0123456789"[random() % 13] : c;
    }
    std::vector<std::string> sources = {"\"" + readable_string_body(text) + "\"",
                                        "\"" + shortest_string_body(text) + "\"",
                                        "\"" + unclosed_string_body(text) + "\n"};
    for (const std::string& source : sources) {
      std::vector<DecodedToken> tokens = tokens_of(source);
      ASSERT_FALSE(tokens.empty()) << testing::PrintToString(source);
      EXPECT_EQ(TOKEN_STRING, tokens[0].code);
      EXPECT_EQ(text, tokens[0].text) << testing::PrintToString(source);
      // Only the unclosed source ends in a line feed, which is a token of its own after the
      // string; the other two end in their quote.
      size_t expected = source.back() == '\n' ? 2 : 1;
      EXPECT_EQ(expected, tokens.size()) << testing::PrintToString(source);
    }
  }
}

}  // namespace

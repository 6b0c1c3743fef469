/*
 * Checks the mapping from token codes back to spellings from two sides. Fixed case tables pin the
 * context rule, the order of precedence between words and symbols, the kinds and the name rule,
 * while walks over the keyword tables feed spellings back through the forward lookups. Expected
 * words are literal, so reordering synonyms in a table can fail a case even though the codes still
 * match. The tests share no state and can run in any order.
 */
#include "dump/tokens/token_spelling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/keywords.h"
#include "compiler/token_codes.h"

namespace {

class TokenSpellingTest : public ::testing::Test {};

// After CALC or the backslash token the CALC words, after PLOT the PLOT words, up to
// the next line end or ';'.
TEST_F(TokenSpellingTest, CalcAndPlotWordsHoldUntilTheLineEndOrASemicolon) {
  // The codes are fed in order, starting from the command context, and only the final context is
  // compared. With {255, ';', 169}, 255 selects CALC, ';' returns to the command context and 169
  // leaves it there. CALC and PLOT do not nest: the later one wins.
  struct {
    std::vector<uint8_t> codes;
    WordContext after;
  } const cases[] = {
      {{}, CONTEXT_COMMAND},
      {{255}, CONTEXT_CALC},
      {{TOKEN_BACKSLASH}, CONTEXT_CALC},
      {{133}, CONTEXT_PLOT},
      {{255, 169, 249, 44}, CONTEXT_CALC},
      {{255, ';'}, CONTEXT_COMMAND},
      {{133, TOKEN_NEWLINE}, CONTEXT_COMMAND},
      {{133, 255}, CONTEXT_CALC},
      {{255, 133}, CONTEXT_PLOT},
      {{255, ';', 169}, CONTEXT_COMMAND},
  };
  for (const auto& c : cases) {
    WordContext context = CONTEXT_COMMAND;
    for (uint8_t code : c.codes) context = context_after(context, code);
    EXPECT_EQ(c.after, context) << c.codes.size();
  }
}

// The statement's own word beats the symbol, and the symbol beats a command word. Code 37 shows
// both steps: PLOT has PERCENT for it, while CALC has no word and falls back to "%".
TEST_F(TokenSpellingTest, SpellingByContext) {
  struct {
    uint8_t code;
    WordContext context;
    const char* spelling;
  } const cases[] = {
      {169, CONTEXT_COMMAND, "FROM"},
      {169, CONTEXT_CALC, "COLUMN"},
      {169, CONTEXT_PLOT, "FROM"},
      {37, CONTEXT_COMMAND, "%"},
      {37, CONTEXT_PLOT, "PERCENT"},
      {37, CONTEXT_CALC, "%"},
      {170, CONTEXT_COMMAND, ">="},
      {170, CONTEXT_CALC, "COMBINE"},
      {188, CONTEXT_CALC, "WIDTH"},
      {61, CONTEXT_COMMAND, "="},
      {128, CONTEXT_COMMAND, "ACCESS"},
      {132, CONTEXT_COMMAND, "ASCENDIN"},
      {132, CONTEXT_CALC, "VISIBLE"},
      {132, CONTEXT_PLOT, "EXPLODIN"},
      {31, CONTEXT_COMMAND, "LABELED"},
      {174, CONTEXT_COMMAND, "PROTECT"},
      {174, CONTEXT_PLOT, "CUMULATI"},
      {TOKEN_BACKSLASH, CONTEXT_COMMAND, "'"},
      {TOKEN_STAR_STAR, CONTEXT_COMMAND, "**"},
      {TOKEN_PLUS, CONTEXT_COMMAND, "+"},
      {TOKEN_FUNCTION, CONTEXT_CALC, ""},  // CONCEAL is a function word
      {TOKEN_NAME, CONTEXT_COMMAND, ""},
      {1, CONTEXT_COMMAND, ""},
      {39, CONTEXT_COMMAND, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.spelling, preferred_spelling(c.code, c.context)) << int(c.code) << " " << c.context;
  }
}

// Whatever the context, the word printed for a keyword's code is one that the
// analyser's lookup turns into that code again.
TEST_F(TokenSpellingTest, EveryKeywordCodeReadsBack) {
  const KeywordEntry* tables[] = {command_keywords, calc_keywords, plot_keywords};
  const int sizes[] = {COMMAND_KEYWORD_COUNT, CALC_KEYWORD_COUNT, PLOT_KEYWORD_COUNT};
  for (int table = 0; table < 3; ++table) {
    for (int i = 0; i < sizes[table]; ++i) {
      uint8_t code = tables[table][i].code;
      // No keyword table answers for the function code, so its spelling is empty and would fail
      // the assertion below.
      if (code == TOKEN_FUNCTION) continue;
      for (WordContext context : {CONTEXT_COMMAND, CONTEXT_CALC, CONTEXT_PLOT}) {
        std::string spelling = preferred_spelling(code, context);
        ASSERT_FALSE(spelling.empty()) << tables[table][i].word;
        // A symbol is not a keyword, so the keyword lookup cannot read it back. The null test must
        // come first, because a std::string may not be compared with a null pointer.
        if (symbol_text(code) != nullptr && spelling == symbol_text(code)) continue;
        EXPECT_EQ(code, lookup_keyword(spelling.c_str())) << spelling;
      }
    }
  }
}

TEST_F(TokenSpellingTest, FunctionWords) {
  // The lookup returns the first match, so this also requires that no two different words share a
  // subcode.
  for (const KeywordEntry& entry : function_names) {
    EXPECT_STREQ(entry.word, function_word(entry.subcode));
  }
  EXPECT_STREQ("CONCEAL", function_word(0));
  EXPECT_EQ(245, lookup_keyword("CONCEAL"));
  EXPECT_EQ(0, lookup_subcode("CONCEAL"));
  for (uint8_t unused : {1, 127, 129, 130, 131}) EXPECT_EQ(nullptr, function_word(unused));
}

// Symbols are tried before keywords, so 61 is a symbol although EQ has the same code.
TEST_F(TokenSpellingTest, EveryCodeHasItsKindAndTheKindsName) {
  struct {
    uint8_t code;
    TokenKind kind;
    const char* name;
  } const cases[] = {
      {TOKEN_NEWLINE, KIND_NEWLINE, "newline"},
      {'(', KIND_SYMBOL, "symbol"},
      {'=', KIND_SYMBOL, "symbol"},
      {TOKEN_NOT_EQUAL, KIND_SYMBOL, "symbol"},
      {TOKEN_BACKSLASH, KIND_SYMBOL, "symbol"},
      {128, KIND_KEYWORD, "keyword"},
      {31, KIND_KEYWORD, "keyword"},
      {TOKEN_NEGATE, KIND_NEGATE, "negate"},
      {TOKEN_MINUS, KIND_MINUS, "minus"},
      {TOKEN_STRING, KIND_STRING, "string"},
      {TOKEN_FUNCTION, KIND_FUNCTION, "function"},
      {TOKEN_NAME, KIND_NAME, "name"},
      {TOKEN_REAL, KIND_REAL, "real"},
      {TOKEN_INTEGER, KIND_INTEGER, "integer"},
      {TOKEN_END, KIND_END, "end"},
      {1, KIND_UNKNOWN, "unknown"},
      {39, KIND_UNKNOWN, "unknown"},
      {45, KIND_KEYWORD, "keyword"},  // ESCAPE
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.kind, token_kind(c.code)) << int(c.code);
    // Names are indexed by the enum's value; these literals catch a swapped order, which the size
    // check cannot.
    EXPECT_STREQ(c.name, kind_name(token_kind(c.code))) << int(c.code);
  }
}

TEST_F(TokenSpellingTest, AllSpellingsOfACode) {
  // The extra parentheses keep the commas of the braced list from splitting the macro's arguments.
  EXPECT_EQ((std::vector<std::string>{"DESCENDI", "ZA", "INVISIBL", "LEFT"}), spellings_of(149));
  EXPECT_EQ((std::vector<std::string>{"=", "EQ"}), spellings_of(61));
  EXPECT_EQ((std::vector<std::string>{"%", "MOD", "PERCENT"}), spellings_of(37));
  EXPECT_EQ((std::vector<std::string>{"COMM", "COMMUNIC", "RUVOK"}), spellings_of(125));
  EXPECT_TRUE(spellings_of(TOKEN_FUNCTION).empty());
  EXPECT_TRUE(spellings_of(1).empty());
}

// Eight characters pass and nine fail; a lower-case letter is refused, not folded.
TEST_F(TokenSpellingTest, NameTexts) {
  struct {
    const char* text;
    bool name;
  } const cases[] = {
      {"A", true},    {"_A", true},   {"#1", true},         {"ABCDEFGH", true},
      {"X1_#", true}, {"", false},    {"ABCDEFGHI", false}, {"1A", false},
      {"a", false},   {"A-B", false}, {"A.B", false},       {"\xC1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.name, is_name_text(c.text)) << c.text;
}

}  // namespace

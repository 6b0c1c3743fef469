#include "dump/print/source_printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "compiler/keywords.h"
#include "compiler/token_codes.h"
#include "tests/compile_text.h"
#include "tests/scratch_directory.h"

namespace {

class SourcePrinterTest : public ::testing::Test {
 protected:
  // The printed text of the member that `source` compiles to.
  std::string printed(const std::string& source) {
    std::vector<DecodedToken> tokens = tokens_of(source);
    std::string text;
    SourceFault fault;
    EXPECT_TRUE(print_source(tokens, text, fault)) << fault.reason << " in " << source;
    return text;
  }

  // The defining property: the printed text compiles to the member's token stream.
  void expect_round_trip(const std::string& source) {
    std::vector<unsigned char> member = compile_text(source);
    std::vector<DecodedToken> tokens;
    std::string problem;
    ASSERT_TRUE(decode_member(member.data(), member.size(), tokens, problem)) << problem;
    std::string text;
    SourceFault fault;
    ASSERT_TRUE(print_source(tokens, text, fault))
        << fault.reason << " at " << fault.offset << " in " << testing::PrintToString(source);
    ASSERT_EQ(plain_stream(member), plain_stream(compile_text(text)))
        << "source " << testing::PrintToString(source) << "\nprinted "
        << testing::PrintToString(text);
  }

  ScratchDirectory dir;
};

DecodedToken code_token(uint8_t code) {
  DecodedToken token;
  token.code = code;
  return token;
}

DecodedToken name_token(const std::string& name, const std::string& qualifier = "") {
  DecodedToken token = code_token(TOKEN_NAME);
  token.name = name;
  token.qualified = qualifier.empty() ? 0 : 1;
  token.qualifier = qualifier;
  return token;
}

DecodedToken integer_token(int16_t value) {
  DecodedToken token = code_token(TOKEN_INTEGER);
  token.integer = value;
  return token;
}

DecodedToken real_token(double value) {
  DecodedToken token = code_token(TOKEN_REAL);
  token.real = value;
  return token;
}

DecodedToken string_token(const std::string& text) {
  DecodedToken token = code_token(TOKEN_STRING);
  token.text = text;
  return token;
}

DecodedToken function_token(uint8_t number) {
  DecodedToken token = code_token(TOKEN_FUNCTION);
  token.function = number;
  return token;
}

// Each source and the text that the printer's rules give for its tokens: words of
// their code (CALC and PLOT words in their statements, else the symbol, else the
// first command word), one blank between tokens but none inside brackets, before
// ',' ';' ':', between a name or function and its bracket, or after a unary minus.
TEST_F(SourcePrinterTest, PrintsTheTokensOfASource) {
  struct {
    const char* source;
    const char* text;
  } const cases[] = {
      {"", ""},
      {"\n\n", "\n\n"},
      {"A=1\n", "A = 1\n"},
      {"x-1", "X - 1\\\n"},  // no line end of its own: closed by a continuation
      {"-1\n", "-1\n"},
      {"X - -1\n", "X - -1\n"},
      {"(-X)\n", "(-X)\n"},
      {"- 5\n", "- 5\n"},
      {"--5\n", "--5\n"},
      {"A[1]-2\n", "A[1] -2\n"},
      {"ABS(X)-2\n", "ABS(X) - 2\n"},
      {"X=+Y\n", "X = Y\n"},
      {"a**b * *c\n", "A ** B * * C\n"},
      {"x<=y<>z>=w\n", "X <= Y <> Z >= W\n"},
      {"x+=1 y-=2\n", "X += 1 Y -= 2\n"},
      {"print 'done\n", "PRINT ' DONE\n"},
      {"calc column 1 width 12; x from y\n", "CALC COLUMN 1 WIDTH 12; X FROM Y\n"},
      {"plot pie percent; x mod y\n", "PLOT PIE PERCENT; X % Y\n"},
      {"\\ column\n", "' COLUMN\n"},
      {"conceal abs(1)\n", "CONCEAL ABS(1)\n"},
      {"ascending dir\n", "ASCENDIN ACCESS\n"},
      {"field.x = 5.0.\n", "FIELD.X = 5.0.\n"},
      {"a.5 .5 1e5\n", "A 5 0.5 1 E5\n"},
      {"1: do \"x\", 2\n", "1: ARRAY \"x\", 2\n"},
      {"\"say \\\"hi\\\"\" \"a\\10b\" \"\\0\"\n", "\"say \\\"hi\\\"\" \"a\\10b\" \" \"\n"},
      {"x / *y\n", "X / * Y\n"},
      {"a /* c */ b ! d\n", "A B\n"},
      {"x\\\ny\n", "X Y\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, printed(c.source)) << c.source;
}

// Streams that no text gives back are refused at the first such token, never
// printed as something that compiles differently.
TEST_F(SourcePrinterTest, RefusesWhatNoTextGives) {
  DecodedToken x = name_token("X");
  struct {
    const char* what;
    std::vector<DecodedToken> tokens;
    const char* reason;  // a part of the reason
  } const cases[] = {
      {"unqualified keyword", {name_token("IF")}, "is a keyword"},
      {"unqualified function", {x, name_token("ABS")}, "is a keyword"},
      {"lower case", {name_token("abc")}, "cannot give"},
      {"digit first", {name_token("1A")}, "cannot give"},
      {"bad qualifier", {name_token("A", "B-C")}, "cannot give"},
      {"minus first", {code_token(TOKEN_MINUS)}, "binary operator after no operand"},
      {"plus first", {code_token(TOKEN_PLUS)}, "binary operator after no operand"},
      {"minus after '('", {code_token('('), code_token(TOKEN_MINUS)}, "after no operand"},
      {"negate after name", {x, code_token(TOKEN_NEGATE)}, "unary minus right after an operand"},
      {"negative after name", {x, integer_token(-5)}, "negative number right after an operand"},
      {"negative real after ')'", {code_token(')'), real_token(-1.5)}, "negative number"},
      {"negative zero after name", {x, real_token(-0.0)}, "negative number"},
      {"-32768", {integer_token(INT16_MIN)}, "-32768"},
      {"1e300", {real_token(1e300)}, "no number of 20 characters"},
      {"1e-300", {real_token(1e-300)}, "no number of 20 characters"},
      {"infinity", {real_token(HUGE_VAL)}, "no number of 20 characters"},
      {"nan", {real_token(std::numeric_limits<double>::quiet_NaN())}, "20 characters"},
      {"function 129", {function_token(129)}, "function number 129"},
      {"code 1", {code_token(1)}, "code 1,"},
      {"code 39", {code_token(39)}, "code 39,"},
      {"256 bytes", {string_token(std::string(256, 'a'))}, "string of 256 bytes"},
      {"254 bytes", {string_token(std::string(254, 'a'))}, "string of 254 bytes"},
  };
  for (const auto& c : cases) {
    std::vector<DecodedToken> tokens = c.tokens;
    for (size_t i = 0; i < tokens.size(); ++i) tokens[i].offset = 2 + 10 * i;
    std::string text = "untouched";
    SourceFault fault;
    EXPECT_FALSE(print_source(tokens, text, fault)) << c.what;
    EXPECT_NE(std::string::npos, fault.reason.find(c.reason)) << c.what << ": " << fault.reason;
    EXPECT_EQ(tokens.back().offset, fault.offset) << c.what;
    EXPECT_EQ("untouched", text) << c.what;
  }
}

// The bytes 128 to 255: escaped, too long for one piece; as themselves, short enough.
std::string high_bytes() {
  std::string bytes;
  for (int byte = 128; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

// Streams near the limits that a text still gives: each printed and compiled again.
TEST_F(SourcePrinterTest, TokensThatAnalyserGivesOnlyNearItsLimits) {
  const std::vector<DecodedToken> streams[] = {
      {string_token(std::string(253, 'a'))},  // only unclosed at the end of a piece
      {string_token(std::string(252, 'a') + "\\")},
      {string_token(std::string(252, 'a') + "\\"), code_token(TOKEN_NEWLINE)},
      {string_token(std::string(126, '"')), code_token(TOKEN_NEWLINE)},
      {string_token(high_bytes()), code_token(TOKEN_NEWLINE)},
      {string_token(std::string(84, '\n'))},  // "\10" 84 times fills a piece exactly
      {string_token("\n5\r\t7\x7f"), string_token("")},
      {real_token(1e20), code_token(','), real_token(-1e19), code_token(','), real_token(1e-19),
       code_token(','), real_token(-0.0)},
      {integer_token(-32767), code_token(','), integer_token(32767), real_token(32767),
       code_token(','), real_token(-32768)},
      {function_token(0), function_token(255), code_token(31)},
  };
  for (const auto& tokens : streams) {
    std::string text;
    SourceFault fault;
    ASSERT_TRUE(print_source(tokens, text, fault)) << fault.reason;
    std::vector<DecodedToken> again = tokens_of(text);
    ASSERT_EQ(tokens.size(), again.size()) << testing::PrintToString(text);
    for (size_t i = 0; i < tokens.size(); ++i) {
      EXPECT_EQ(tokens[i].code, again[i].code) << i;
      EXPECT_EQ(tokens[i].text, again[i].text) << i;
      EXPECT_EQ(tokens[i].name, again[i].name) << i;
      EXPECT_EQ(tokens[i].integer, again[i].integer) << i;
      EXPECT_EQ(tokens[i].function, again[i].function) << i;
      // The same bits, not an equal value: -0.0 is not 0.0 here.
      // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
      EXPECT_EQ(0, memcmp(&tokens[i].real, &again[i].real, sizeof(double))) << i;
    }
  }
}

// Sources whose tokens sit at the analyser's limits: strings that fill a piece or are
// ended by its end or by the line end, a last backslash that stays, lines longer than
// a piece (their tokens cut at the boundary), a '-' at a piece's end, NUL bytes,
// carriage returns, reals that need a second dot or a run of nines.
TEST_F(SourcePrinterTest, RoundTripsAtTheAnalysersLimits) {
  const std::string a253(253, 'a');
  const std::string names(360, 'N');
  const std::string sources[] = {
      "\"" + a253 + "B\n",
      "\"" + std::string(252, 'a') + "\\B\n",
      "\"" + std::string(251, 'a') + "\\\n",
      "\"" + std::string(252, 'a') + "\n",
      "\"" + std::string(126, 'x') + "\\\"" + std::string(124, 'y') + "\"X\n",
      [] {
        std::string s = "\"";
        for (int i = 0; i < 84; ++i) s += "\\10";
        return s + "\"\n";
      }(),
      [] {
        std::string s = "\"";
        for (int i = 0; i < 80; ++i) s += "\\200";
        return s + "\"\n";
      }(),
      names + "\n",
      std::string(300, ' ') + "A" + std::string(200, ' ') + "B\n",
      "(" + std::string(252, ' ') + "-5\n",
      "X" + std::string(252, ' ') + "+=1\n",
      std::string("A\0B\nC\n", 6),
      "A\r\nB \\\r\nC\r\n",
      "1.5 -0.0. 5.0. .. 99999999999999999999 -9999999999999999999 .0000000000000000001\n",
      "32768 -32768 32767 -32767 1234567890123456789012345 4.99999999999999999999\n",
      "-.5 - .5 x-.5\n",
      "CONCEAL ABS(1) CCOL FGETL TRUE-1 FALSE -1 REVEAL-1 CALC REVEAL-1\n",
      "\\ x ' y \\\n",
      "x \"unclosed\ny \"ends with a backslash\\\n",
      "x = \"last\"",
  };
  for (const std::string& source : sources) expect_round_trip(source);
}

// Random sources made of what the analyser's rules turn on: keywords of every table
// in any case, words longer than 8, names and qualified names, numbers of any length
// with dots and signs, strings with every kind of escape and raw byte, operators
// and their pairs, comments, continuations, blank lines and lines past a piece.
class SourceGenerator {
 public:
  explicit SourceGenerator(unsigned seed) : random_(seed) {}

  std::string source() {
    std::string text;
    int pieces = pick(60);
    for (int i = 0; i < pieces; ++i) text += element() + separator();
    // A first byte 126 would make the file a compiled member, stored as it is.
    return text.compare(0, 1, "~") == 0 ? " " + text : text;
  }

 private:
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
  char pick_of(const std::string& set) {
    return set[static_cast<size_t>(pick(static_cast<int>(set.size())))];
  }

  std::string cased(const std::string& word) {
    std::string out;
    for (char c : word) out += pick(2) == 0 && c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    return out;
  }

  std::string keyword() {
    const KeywordEntry* tables[] = {command_keywords, calc_keywords, plot_keywords, function_names};
    const int sizes[] = {COMMAND_KEYWORD_COUNT, CALC_KEYWORD_COUNT, PLOT_KEYWORD_COUNT,
                         FUNCTION_NAME_COUNT};
    int table = pick(4);
    std::string word = cased(tables[table][pick(sizes[table])].word);
    if (word.size() == 8 && pick(2) == 0) word += "ING";
    return word;
  }

  std::string name() {
    std::string out(1, pick_of("ABCXYZabcxyz#_"));
    int length = pick(12);
    for (int i = 0; i < length; ++i) out += pick_of("ABCMNXYZabcxyz0123456789#_");
    return out;
  }

  std::string number() {
    std::string out = pick(3) == 0 ? "-" : "";
    int length = 1 + pick(pick(4) == 0 ? 26 : 6);
    for (int i = 0; i < length; ++i) out += pick(5) == 0 ? '.' : static_cast<char>('0' + pick(10));
    return out;
  }

  std::string string_literal() {
    std::string out = "\"";
    int length = pick(pick(8) == 0 ? 300 : 20);
    for (int i = 0; i < length; ++i) {
      switch (pick(8)) {
        case 0:
          out += "\\" + std::to_string(pick(400));
          break;
        case 1:
          out += std::string("\\") + pick_of("\"\\n'x");
          break;
        case 2:
          out += static_cast<char>(1 + pick(255));
          break;
        default:
          out += pick_of("abc XYZ 019.,;!'*/");
      }
    }
    std::string text = out;
    for (char& c : text) {
      if (c == '\n') c = 'n';  // a raw line feed would only end the string
    }
    return pick(6) == 0 ? text : text + "\"";
  }

  std::string element() {
    static const char* const operators[] = {
        "+", "-", "*", "**", "/", "=", "<", ">", "<=", ">=", "<>", "+=", "-=", "(",  ")", "[",
        "]", "{", "}", ",",  ";", ":", "$", "%", "&",  "?",  "@",  "^",  "'",  "\\", "~", "|"};
    switch (pick(12)) {
      case 0:
      case 1:
        return keyword();
      case 2:
      case 3:
        return name();
      case 4:
        return name() + "." + (pick(3) == 0 ? number() : name());
      case 5:
      case 6:
        return number();
      case 7:
        return string_literal();
      case 8:
      case 9:
        return operators[pick(static_cast<int>(std::size(operators)))];
      case 10:
        return pick(2) == 0 ? "! comment *" : "/* comment\n */";
      default:
        return std::string(1, static_cast<char>(pick(256)));
    }
  }

  std::string separator() {
    switch (pick(10)) {
      case 0:
        return "\n";
      case 1:
        return "\\\n";
      case 2:
        return std::string(static_cast<size_t>(pick(120)), ' ');
      case 3:
        return "";
      case 4:
        return "\r\n";
      default:
        return " ";
    }
  }

  std::mt19937 random_;
};

TEST_F(SourcePrinterTest, RoundTripsGeneratedSources) {
  SourceGenerator generator(20240229);
  for (int i = 0; i < 2000; ++i) {
    expect_round_trip(generator.source());
    if (HasFatalFailure()) return;
  }
}

// Printed token by token with the text taken away after each, as the source mode
// writes it, a member gives the same text as printed whole: the layout keeps all it
// needs (the column, the last character) between tokens.
TEST_F(SourcePrinterTest, TokenByTokenAsWhole) {
  SourceGenerator generator(14);
  std::vector<std::string> sources = {"X = \"a\"\nY", "\"" + std::string(260, 'q') + "\n",
                                      "PRINT \"x\"", ""};
  for (int i = 0; i < 300; ++i) sources.push_back(generator.source());
  for (const std::string& source : sources) {
    std::vector<DecodedToken> tokens = tokens_of(source);
    std::string whole;
    SourceFault fault;
    bool printable = print_source(tokens, whole, fault);
    SourcePrinter printer;
    std::string streamed;
    bool streamed_printable = true;
    for (size_t at = 0; at < tokens.size() && streamed_printable; ++at) {
      bool line_end_follows = at + 1 < tokens.size() && tokens[at + 1].code == TOKEN_NEWLINE;
      streamed_printable = print_next_token(printer, tokens[at], line_end_follows, fault);
      streamed += printer.out.text;
      printer.out.text.clear();
    }
    finish_source(printer);
    streamed += printer.out.text;
    EXPECT_EQ(printable, streamed_printable) << testing::PrintToString(source);
    if (printable) {
      EXPECT_EQ(whole, streamed) << testing::PrintToString(source);
    }
  }
}

}  // namespace

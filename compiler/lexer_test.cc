#include "compiler/lexer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/faults_control.h"
#include "tests/support/memory_scratch_directory.h"

namespace {

// The shortest text that reads back as `value`.
std::string shortest(double value) {
  char text[64];
  auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// One token as the tables below write it: NL, N:NAME or N:NAME.QUALIFIER, I:value,
// R:value, S"text", F:number, and the bare code for everything else.
std::string describe(const Token& token) {
  switch (token.code) {
    case TOKEN_NEWLINE:
      return "NL";
    case TOKEN_NAME:
      return std::string("N:") + token.name + (token.qualified ? "." : "") +
             (token.qualified ? token.qualifier : "");
    case TOKEN_INTEGER:
      return "I:" + std::to_string(token.integer);
    case TOKEN_REAL:
      return "R:" + shortest(token.real);
    case TOKEN_STRING:
      return std::string("S\"") + token.text + "\"";
    case TOKEN_FUNCTION:
      return "F:" + std::to_string(token.function);
    default:
      return std::to_string(token.code);
  }
}

// The expected description with every R:decimal turned into the shortest text of
// the double nearest to that decimal, as describe() prints it. Only blanks separate
// items, so the text of a string passes unchanged.
std::string normalise_reals(const std::string& expected) {
  std::string out;
  size_t start = 0;
  for (;;) {
    size_t blank = expected.find(' ', start);
    std::string item = expected.substr(start, blank == std::string::npos ? blank : blank - start);
    if (item.compare(0, 2, "R:") == 0) item = "R:" + shortest(strtod(item.c_str() + 2, nullptr));
    out += item;
    if (blank == std::string::npos) return out;
    out += ' ';
    start = blank + 1;
  }
}

struct LexerCase {
  std::string source;
  std::string tokens;  // as describe() writes them, separated by blanks
};

class LexerTest : public ::testing::Test {
 protected:
  // Analyses `source` from a file and describes its tokens up to TOKEN_END, which
  // must then keep coming.
  std::string analyse(const std::string& source) {
    MemoryScratchDirectory::write("source.prg", source);
    Stream* stream = stream_open_read("source.prg");
    EXPECT_NE(nullptr, stream);
    if (stream == nullptr) return "<no stream>";
    Lexer lexer;
    begin_source(lexer, stream);
    std::string out;
    for (int count = 0; next_token(lexer) != TOKEN_END; ++count) {
      if (count > 100000) {
        ADD_FAILURE() << "no end";
        break;
      }
      out += (out.empty() ? "" : " ") + describe(lexer.token);
    }
    EXPECT_EQ(TOKEN_END, next_token(lexer));
    EXPECT_EQ(TOKEN_END, next_token(lexer));
    EXPECT_EQ(0, stream_error(stream));
    stream_close(stream);
    return out;
  }

  void expect_tokens(const std::vector<LexerCase>& cases) {
    for (const LexerCase& c : cases) {
      EXPECT_EQ(normalise_reals(c.tokens), analyse(c.source)) << "source: " << c.source;
    }
  }

  MemoryScratchDirectory directory_;
};

TEST_F(LexerTest, MinusAndPlusFollowTheTokenBefore) {
  expect_tokens({
      {"X-1", "N:X 237 I:1"},
      {"-1", "I:-1"},
      {"X - -1", "N:X 237 I:-1"},
      {"(-X)", "40 236 N:X 41"},
      {"A[1]-2", "N:A 91 I:1 93 I:-2"},
      {"ABS(X)-2", "F:128 40 N:X 41 237 I:2"},
      {"+5", "I:5"},
      {"X+5", "N:X 43 I:5"},
      {"X=+Y", "N:X 61 N:Y"},
      {"X=+-1", "N:X 61 I:-1"},  // the dropped '+' leaves '=' as the token before
      {"X +1", "N:X 43 I:1"},
      {"X/*c*/-1", "N:X 237 I:1"},  // so does a comment
      {"1 -1", "I:1 237 I:1"},
      {"--1", "236 I:-1"},
      {"-.5", "236 R:0.5"},
      {"TRUE-1", "221 237 I:1"},
      {"FALSE-1", "165 237 I:1"},
      {"FIELD-1", "250 237 I:1"},
      {"REVEAL-1", "250 237 I:1"},
      {"X.Y-1", "N:X.Y 237 I:1"},
      {"1.5-1", "R:1.5 237 I:1"},
      {"\"s\"-1", "S\"s\" 237 I:1"},
      {"X]-1", "N:X 93 I:-1"},
      {"}-1", "69 I:-1"},
      {"IF -1", "175 I:-1"},
      {"ABS -1", "F:128 I:-1"},
      {"X\n-1", "N:X NL I:-1"},
  });
}

TEST_F(LexerTest, OperatorPairsAreOneTokenAndStrayBytesAreSkipped) {
  expect_tokens({
      {"$%&(),:;=?@^[]{}", "36 37 38 40 41 44 58 59 61 63 64 94 91 93 68 69"},
      {"**", "65"},
      {"* *", "42 42"},
      {"***", "65 42"},
      {"<>", "188"},
      {"<=", "182"},
      {">=", "170"},
      {"< >", "60 62"},
      {"=>", "61 62"},
      {"X+=1", "N:X 66 I:1"},
      {"X-=1", "N:X 67 I:1"},
      {"+=-=", "66 67"},
      {"A/B", "N:A 47 N:B"},
      {"'", "92"},
      {"A\\B", "N:A 92 N:B"},
      {"A\\", "N:A 92"},
      {"A\\ \nB", "N:A 92 NL N:B"},
      {"A\\\rB", "N:A 92 N:B"},
      {"~|`\f\v\x7f\x80\xc4\xff", ""},
      {"A\xc4"
       "B",
       "N:A N:B"},
      {"A\r\nB", "N:A NL N:B"},
  });
}

TEST_F(LexerTest, CommentsAndNulBytesHideTextAndABackslashJoinsLines) {
  expect_tokens({
      {"", ""},
      {"X", "N:X"},
      {"X\n", "N:X NL"},
      {"\n\n", "NL NL"},
      {"A\\\nB", "N:A N:B"},
      {"A\\\r\nB", "N:A N:B"},
      {"X ! note - 1 \"\nY", "N:X NL N:Y"},
      {"!only", ""},
      {"/*/X", "N:X"},
      {"/**/X", "N:X"},
      {"/* a\n b */X", "N:X"},
      {"/* never closed\nX\n", ""},
      {std::string("A\0B\nC\n", 6), "N:A N:C NL"},
      {std::string("\0X\nY", 4), "N:Y"},
  });
}

TEST_F(LexerTest, NamesAndKeywordsAreKnownByTheirFirstEightCharacters) {
  expect_tokens({
      {"Abcdefghij", "N:ABCDEFGH"},
      {"ascending", "132"},
      {"ASCENDINGLY", "132"},
      {"COMMUNICATIONS", "125"},
      {"RECORDS", "204"},
      {"TOTAL", "N:TOTAL"},
      {"ASCEND", "N:ASCEND"},
      {"a1#_", "N:A1#_"},
      {"#X _", "N:#X N:_"},
      {"abs", "F:128"},
      {"CCOL", "F:255"},
      {"CONCEAL", "F:0"},
      {"CALC COLUMN", "255 169"},
      {"PLOT", "133"},
      {"A.B", "N:A.B"},
      {"FIELD.X", "N:FIELD.X"},
      {"A. B", "N:A N:B"},
      {"A.5", "N:A I:5"},
      {"_A.B", "N:_A.B"},
      {"A._B", "N:A._B"},
      {"A.#B", "N:A.#B"},
      {"abcdefghij.klmnopqrs", "N:ABCDEFGH.KLMNOPQR"},
      {"PRINT.", "199"},
      {"print.x", "N:PRINT.X"},
  });
}

TEST_F(LexerTest, WholeNumbersUpTo32767AreIntegersAndEveryOtherNumberIsAReal) {
  expect_tokens({
      {"32767", "I:32767"},
      {"-32767", "I:-32767"},
      {"3276", "I:3276"},
      {"007", "I:7"},
      {"-0", "I:0"},
      {"5.000", "I:5"},
      {"0.000", "I:0"},
      {"1.", "I:1"},
      {".", "I:0"},
      {"32768", "R:32768"},
      {"32769", "R:32769"},
      {"32770", "R:32770"},
      {"65536", "R:65536"},
      {"98300", "R:98300"},  // 9830 is past 3276, though 98300 wraps to a larger value
      {"-32768", "R:-32768"},
      {"5.0001", "R:5.0001"},
      {"12.50", "R:12.5"},
      {".5", "R:0.5"},
      {"1.2.3", "R:1.2"},
      {"1.0.0", "R:1"},
      {"5.00.1", "R:5"},
      {"..", "R:0"},
      {"1234567890123456789012345", "R:12345678901234567890"},
      {"123456789012345678901.5", "R:12345678901234567890"},
      {"-1234567890123456789012", "R:-1234567890123456789"},
      {"00000000000000000000123", "I:0"},
      {"1E5", "I:1 N:E5"},
      {"0.1", "R:0.1"},
  });
}

// The numbers that the analyser values while it reads them, digits alone (at most
// nine) and texts with one dot, at the edges of that: the count of digits, the cut
// at 20 characters, the integers that a double holds exactly.
TEST_F(LexerTest, NumbersValuedWhileTheyAreRead) {
  expect_tokens({
      {"999999999", "R:999999999"},
      {"-999999999", "R:-999999999"},
      {"1000000000", "R:1000000000"},
      {"4294967296", "R:4294967296"},  // past 32 bits
      {"9999999999", "R:9999999999"},
      {"000000032767", "I:32767"},
      {"00000000000000032767", "I:32767"},  // 20 characters, all kept
      {"000000000000000032767", "I:3276"},  // 21: the last one dropped
      {"32767.000000", "I:32767"},
      {"32768.0", "R:32768"},
      {"-32768.00", "R:-32768"},
      {"-0.", "I:0"},
      {"-0..", "R:-0"},
      {"12.5.", "R:12.5"},
      {"123456789.5", "R:123456789.5"},
      {"1234567890.5", "R:1234567890.5"},
      {"1234567.12345678", "R:1234567.12345678"},
      {".0000000000000000005", "R:5e-19"},             // 20 characters
      {"0.0000000000000000005", "I:0"},                // 21: the 5 dropped
      {"-0.000000000000000005", "I:0"},                // 21, of them 19 digits
      {"900719925.4740992", "R:900719925.4740992"},    // its digits 2^53
      {"900719925.4740993", "R:900719925.4740993"},    // 2^53 + 1: no exact quotient
      {"-900719925.4740995", "R:-900719925.4740995"},  // 2^53 + 3
      {"900719925474099.5", "R:900719925474099.5"},
  });
}

TEST_F(LexerTest, StringsTakeBackslashEscapesAndEndAtTheQuoteOrTheLineEnd) {
  expect_tokens({
      {"\"abc\"", "S\"abc\""},
      {"\"\"", "S\"\""},
      {"\"\\65\"", "S\"A\""},
      {"\"\\0\"", "S\" \""},
      {"\"\\256\"", "S\" \""},
      {"\"\\300\"", "S\",\""},
      {"\"\\0650\"", "S\"A0\""},
      {"\"\\9x\"", "S\"\tx\""},
      {"\"\\200\"", "S\"\xc8\""},
      {"\"a\\\"b\"", "S\"a\"b\""},
      {"\"\\\\\"", "S\"\\\""},
      {"\"\\n\"", "S\"n\""},
      {"\"abc\nX", "S\"abc\" NL N:X"},
      {"\"ab\\\nX", "S\"ab\\\" NL N:X"},
      {"\"ab\\", "S\"ab\\\""},
      {"\"it's ! not /* a comment\"", "S\"it's ! not /* a comment\""},
  });
}

// A line longer than a piece: the boundary after 254 characters ends every token
// and comment on it, but gives no line feed.
TEST_F(LexerTest, PieceBoundariesCutTokens) {
  const std::string blanks_253(253, ' ');
  expect_tokens({
      {blanks_253 + "ABCD\n", "N:A N:BCD NL"},
      {std::string(252, ' ') + "1234\n", "I:12 I:34 NL"},
      {std::string(250, ' ') + "\"abcdef\"\n", "S\"abc\" N:DEF S\"\" NL"},
      {"!" + blanks_253 + "X Y\n", "N:X N:Y NL"},
      {blanks_253 + "**\n", "42 42 NL"},
      {blanks_253 + "<>\n", "60 62 NL"},
      {blanks_253 + "-1\n", "236 I:1 NL"},
      {blanks_253 + "\\\nB", "92 NL N:B"},
      {std::string(252, ' ') + "\"\\65\"\n", "S\"\\\" I:65 S\"\" NL"},
      {std::string(254, 'A') + "B\n", "N:AAAAAAAA N:B NL"},
      // A block comment runs on across pieces, but its "*/" may not straddle one.
      {std::string(252, ' ') + "/*" + std::string(300, 'x') + "*/X\n", "N:X NL"},
      {std::string(250, ' ') + "/* *" + "/ */Y\n", "N:Y NL"},
      // A NUL hides only the rest of its own piece.
      {std::string("A\0", 2) + std::string(252, 'x') + "YZ\n", "N:A N:YZ NL"},
      // A string holds at most the 253 characters after its quote in one piece.
      {"\"" + std::string(300, 'a') + "\"\n",
       "S\"" + std::string(253, 'a') + "\" N:AAAAAAAA S\"\" NL"},
  });
}

// The bytes of a token in the compiled stream, by the format: the code, then the
// values of the five kinds that carry any.
std::string stream_bytes(const Token& token) {
  std::string bytes(1, static_cast<char>(token.code));
  auto little_endian = [&bytes](uint64_t value, int count) {
    for (int i = 0; i < count; ++i) bytes += static_cast<char>(value >> (8 * i));
  };
  switch (token.code) {
    case TOKEN_STRING:
      return bytes + token.text + '\0';
    case TOKEN_FUNCTION:
      return bytes + static_cast<char>(token.function);
    case TOKEN_NAME:
      bytes += static_cast<char>(token.qualified);
      bytes += token.name + std::string(1, '\0');
      return token.qualified ? bytes + token.qualifier + '\0' : bytes;
    case TOKEN_REAL: {
      uint64_t bits;
      memcpy(&bits, &token.real, sizeof bits);
      little_endian(bits, 8);
      return bytes;
    }
    case TOKEN_INTEGER:
      little_endian(static_cast<uint16_t>(token.integer), 2);
      return bytes;
    default:
      return bytes;
  }
}

// scan_tokens writes what next_token's tokens make in the stream whatever its limit:
// no token is cut or lost where a call stops, and once the source has ended a call
// writes nothing. measure_tokens counts those bytes.
TEST_F(LexerTest, ScanTokensWritesTheStreamWhateverItsLimit) {
  const std::string sources[] = {
      "LET A.B = -1.5 + \"x\\65y\" ! note\nIF ABS(X) <> 3 THEN PRINT FIELD.Q - -7\n",
      std::string(300, 'A') + " 1 2.5 3\n\"" + std::string(280, 'z') + "\"\n",
      "/* a\nb */ X = 32768 - .5 \\\nY" + std::string("\0Z\n", 3) + "W -1",
  };
  for (const std::string& source : sources) {
    MemoryScratchDirectory::write("source.prg", source);
    std::string expected;
    Stream* stream = stream_open_read("source.prg");
    ASSERT_NE(nullptr, stream);
    Lexer lexer;
    begin_source(lexer, stream);
    while (next_token(lexer) != TOKEN_END) expected += stream_bytes(lexer.token);
    stream_close(stream);
    stream = stream_open_read("source.prg");
    ASSERT_NE(nullptr, stream);
    begin_source(lexer, stream);
    EXPECT_EQ(static_cast<int64_t>(expected.size()), measure_tokens(lexer)) << source;
    EXPECT_EQ(TOKEN_END, next_token(lexer));
    stream_close(stream);
    for (int limit : {0, 1, 9, 64, 1024}) {
      stream = stream_open_read("source.prg");
      ASSERT_NE(nullptr, stream);
      begin_source(lexer, stream);
      std::vector<unsigned char> buffer(static_cast<size_t>(limit + TOKEN_BYTES_MAX));
      std::string written;
      for (int call = 0; call < 10000 && lexer.token.code != TOKEN_END; ++call) {
        unsigned char* end = scan_tokens(lexer, buffer.data(), buffer.data() + limit);
        written.append(reinterpret_cast<char*>(buffer.data()), end - buffer.data());
      }
      EXPECT_EQ(expected, written) << "limit " << limit << ", source: " << source;
      EXPECT_EQ(buffer.data(), scan_tokens(lexer, buffer.data(), buffer.data() + limit));
      EXPECT_EQ(TOKEN_END, lexer.token.code);
      stream_close(stream);
    }
  }
}

TEST_F(LexerTest, BeginSourceForgetsTheEarlierSource) {
  MemoryScratchDirectory::write("first.prg", "X Y Z\n");
  MemoryScratchDirectory::write("second.prg", "-1");
  Stream* first = stream_open_read("first.prg");
  Stream* second = stream_open_read("second.prg");
  ASSERT_NE(nullptr, first);
  ASSERT_NE(nullptr, second);
  Lexer lexer;
  begin_source(lexer, first);
  ASSERT_EQ(TOKEN_NAME, next_token(lexer));  // an operand end, and Y Z left in the piece
  begin_source(lexer, second);
  ASSERT_EQ(TOKEN_INTEGER, next_token(lexer));
  EXPECT_EQ(-1, lexer.token.integer);
  EXPECT_EQ(TOKEN_END, next_token(lexer));
  stream_close(first);
  stream_close(second);
}

TEST_F(LexerTest, ReadErrorEndsTheSource) {
  MemoryScratchDirectory::write("source.prg", "X Y\n");
  Stream* stream = stream_open_read("source.prg");
  ASSERT_NE(nullptr, stream);
  fault_reset();
  fault_arm(FAULT_READ, 1, EIO);
  Lexer lexer;
  begin_source(lexer, stream);
  EXPECT_EQ(TOKEN_END, next_token(lexer));
  EXPECT_EQ(TOKEN_END, next_token(lexer));
  EXPECT_EQ(1, stream_error(stream));
  fault_reset();
  stream_close(stream);
}

// The classification on its own, as callers outside the analyser use it: the text's
// kind and value, and the sign of a zero, which the listing form cannot show.
TEST(ClassifyNumber, GivesTheKindTheValueAndTheSignOfAZero) {
  struct {
    const char* text;
    int code;
    double value;
  } const cases[] = {
      {"32767", TOKEN_INTEGER, 32767},
      {"-32767", TOKEN_INTEGER, -32767},
      {"5.000", TOKEN_INTEGER, 5},
      {".", TOKEN_INTEGER, 0},
      {"-32768", TOKEN_REAL, -32768},
      {"5.0.", TOKEN_REAL, 5},
      {"5..", TOKEN_REAL, 5},
      {"..", TOKEN_REAL, 0},
      {"-0.0.", TOKEN_REAL, -0.0},
      {".0000000000000000001", TOKEN_REAL, 1e-19},
      {"99999999999999999999", TOKEN_REAL, 1e20},
  };
  for (const auto& c : cases) {
    Token token;
    int length = static_cast<int>(strlen(c.text));
    ASSERT_EQ(c.code, classify_number(c.text, length, token)) << c.text;
    if (c.code == TOKEN_INTEGER) {
      EXPECT_EQ(c.value, token.integer) << c.text;
    } else {
      EXPECT_EQ(c.value, token.real) << c.text;
      EXPECT_EQ(std::signbit(c.value), std::signbit(token.real)) << c.text;
    }
  }
}

TEST(OperandEnds, ExactlyTheEightCodes) {
  const uint8_t ends[] = {')',          TOKEN_NAME, CODE_TRUE,  CODE_FALSE,
                          TOKEN_STRING, CODE_FIELD, TOKEN_REAL, TOKEN_INTEGER};
  for (int code = 0; code < 256; ++code) {
    bool expected = false;
    for (uint8_t end : ends) expected |= end == code;
    EXPECT_EQ(expected, is_operand_end(static_cast<uint8_t>(code))) << code;
  }
}

}  // namespace

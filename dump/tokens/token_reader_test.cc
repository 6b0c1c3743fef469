/*
 * Holds the token reader, which takes a member from the library piece by piece, against
 * decode_member, which has all its bytes at once. Both walks are turned into text, every token's
 * fields and then the ending, so that one comparison covers values, offsets and faults. Fixed
 * cases name the expected endings and values, a long member crosses piece borders, and random
 * bytes look for disagreement elsewhere.
 */
#include "dump/tokens/token_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "compiler/decoder.h"
#include "compiler/token_codes.h"
#include "tests/library_bytes.h"

namespace {

// The length is given because the marker's second byte is 0, which would end a plain C string.
const std::string END = std::string("\xF3\0", 2);

// What a walk found, in a form that compares whole: every token's fields, then how
// it ended.
std::string token_text(const DecodedToken& t) {
  char real[32];
  // %a writes the real in hexadecimal without rounding, so two reals that differ in their last bit
  // differ in the text too.
  snprintf(real, sizeof real, "%a", t.real);
  return std::to_string(t.offset) + ":" + std::to_string(t.code) + "/" +
         std::to_string(t.qualified) + "/" + t.name + "/" + t.qualifier + "/" +
         std::to_string(t.function) + "/" + t.text + "/" + std::to_string(t.integer) + "/" + real +
         ";";
}

// The member walked by the token reader, from a library in which it lies at `at`.
std::string streamed(const std::string& member, size_t at = 7) {
  // Bytes that do not belong to the member lie on both sides of it. A reader that ran past the
  // member's size would find more bytes here instead of the end of the file, and its walk would no
  // longer match the decoder's.
  std::string library = std::string(at, 'L') + member + "trailing bytes of the file";
  LibraryFile file = memory_library(reinterpret_cast<const unsigned char*>(library.data()),
                                    library.size(), "app.ilf");
  TokenReader reader;
  DecodeFault fault;
  TokenStep step = start_tokens(reader, file, static_cast<int64_t>(at),
                                static_cast<int64_t>(member.size()), fault);
  std::string walk;
  // One token serves the whole walk, so a value left over from an earlier token would show in the
  // text of a later one.
  DecodedToken token;
  if (step == STEP_TOKEN) {
    while ((step = next_token(reader, token, fault)) == STEP_TOKEN) walk += token_text(token);
  }
  if (step == STEP_END) return walk + " well formed";
  // A fault is the only other ending allowed; a read error from a library in memory fails the test
  // here.
  EXPECT_EQ(STEP_FAULT, step);
  return walk + " " + fault_what(fault.kind) + " at " + std::to_string(fault.offset) + " (" +
         problem_code_name(fault_code(fault)) + ")";
}

// The same member decoded whole by the decoder of whole members.
std::string decoded(const std::string& member) {
  std::vector<DecodedToken> tokens;
  DecodeFault fault;
  // The tokens before a fault count as well: they must be left in `tokens` for the two walks to
  // match on a malformed member.
  bool whole = decode_member(reinterpret_cast<const unsigned char*>(member.data()), member.size(),
                             tokens, fault);
  std::string walk;
  for (const DecodedToken& token : tokens) walk += token_text(token);
  if (whole) return walk + " well formed";
  return walk + " " + fault_what(fault.kind) + " at " + std::to_string(fault.offset);
}

// Drops the problem code that `streamed` adds and `decoded` does not: " code 0 at 3 (code_zero)"
// becomes " code 0 at 3". A well formed walk has no closing bracket at its end and stays as it is.
// The search runs from the back, so brackets inside a token's text are not cut.
std::string without_code(const std::string& walk) {
  size_t code = walk.rfind(" (");
  return code == std::string::npos || walk.back() != ')' ? walk : walk.substr(0, code);
}

TEST(TokenReader, EveryEndingAsTheDecoderHasIt) {
  struct {
    const char* what;
    std::string member;
    // The tail of the walk, after the text of its tokens. Offsets include the two header bytes:
    // two line feeds fill 2 and 3, so the missing end marker is reported at 4.
    const char* ending;
  } const cases[] = {
      {"empty member", compiled_member(END), " well formed"},
      {"no header", "A=1\n", " not a compiled member at 0 (not_compiled)"},
      {"mark only", "\x7E", " not a compiled member at 0 (not_compiled)"},
      {"nothing at all", "", " not a compiled member at 0 (not_compiled)"},
      {"no end marker", compiled_member("\n\n"), " missing end marker at 4 (missing_end)"},
      {"code 0", compiled_member(std::string("\n\0", 2) + END), " code 0 at 3 (code_zero)"},
      {"truncated integer", compiled_member("\n\xF9\x01"),
       " truncated token at 3 (truncated_token)"},
      {"unterminated string",
       compiled_member("\xE9"
                       "abc"),
       " truncated token at 2 (truncated_token)"},
      {"string too long",
       compiled_member("\xE9" + std::string(257, 'a') + std::string(1, '\0') + END),
       " malformed token at 2 (malformed_token)"},
      {"name flag 2",
       compiled_member(std::string("\xF7\x02"
                                   "A\0",
                                   4) +
                       END),
       " malformed token at 2 (malformed_token)"},
      {"empty name", compiled_member(std::string("\xF7\0\0", 3) + END),
       " malformed token at 2 (malformed_token)"},
      {"name of 9",
       compiled_member(std::string("\xF7\0"
                                   "ABCDEFGHI\0",
                                   12) +
                       END),
       " malformed token at 2 (malformed_token)"},
      {"end cut", compiled_member("\xF3"), " truncated end marker at 2 (truncated_end)"},
      {"end without 0", compiled_member("\xF3\x01"),
       " end marker without its 0 at 2 (end_without_zero)"},
      {"after the end", compiled_member(END + "\n"),
       " bytes after the end marker at 4 (bytes_after_end)"},
  };
  for (const auto& c : cases) {
    std::string walk = streamed(c.member);
    std::string ending = c.ending;
    // Must stop the test, since a shorter walk would make the subtraction below wrap around.
    ASSERT_GE(walk.size(), ending.size()) << c.what;
    EXPECT_EQ(ending, walk.substr(walk.size() - ending.size())) << c.what << ": " << walk;
    EXPECT_EQ(decoded(c.member), without_code(walk)) << c.what;
  }
}

TEST(TokenReader, ValuesOfEveryKind) {
  // In order: the name ORDERS.AMOUNT, the string say, function 128, the integer FB FF, low byte
  // first and signed, so -5, and the real 0.5 as eight bytes, low byte first.
  std::string plain = std::string("\xF7\x01ORDERS\0AMOUNT\0", 16) + std::string("\xE9say\0", 5) +
                      std::string("\xF5\x80", 2) + std::string("\xF9\xFB\xFF", 3) + "\xF8" +
                      std::string("\0\0\0\0\0\0\xE0\x3F", 8) + "\n" + END;
  std::string walk = streamed(compiled_member(plain, 0x99));
  EXPECT_EQ(decoded(compiled_member(plain, 0x99)), walk);
  EXPECT_NE(std::string::npos, walk.find("2:247/1/ORDERS/AMOUNT/"));
  EXPECT_NE(std::string::npos, walk.find("/say/"));
  // The two empty fields between the slashes are the name and qualifier, which must not keep
  // ORDERS and AMOUNT from the first token.
  EXPECT_NE(std::string::npos, walk.find(":245/0///128/"));
  EXPECT_NE(std::string::npos, walk.find("/-5/"));
  EXPECT_NE(std::string::npos, walk.find("0x1p-1;"));  // the real 0.5
  EXPECT_EQ(" well formed", walk.substr(walk.size() - 12));
}

// A member longer than the reader's piece: tokens straddle the pieces' borders.
TEST(TokenReader, AMemberOfManyPieces) {
  std::string plain;
  for (int i = 0; plain.size() < 3 * RANGE_PIECE; ++i) {
    // Lengths run from 0 to 199, so the tokens meet the piece borders at changing places, and stay
    // below the 257 characters that the table above has as malformed.
    plain += "\xE9" + std::string(static_cast<size_t>(i % 200), static_cast<char>('a' + i % 26)) +
             std::string(1, '\0');
    plain += std::string("\xF9", 1) + static_cast<char>(i) + static_cast<char>(i >> 8);
  }
  std::string member = compiled_member(plain + END, 0x0F);
  // Starting three bytes short of a full piece keeps offsets in the member out of step with those
  // in the library.
  EXPECT_EQ(decoded(member), streamed(member, RANGE_PIECE - 3));
}

// Any bytes at all read as the decoder of whole members reads them.
TEST(TokenReader, AgreesWithTheDecoderOnAnyBytes) {
  std::mt19937 random(14);
  // Codes that carry values, the end marker, and small bytes that can serve as flags or
  // terminators. A third of the bytes come from here; evenly random ones would seldom form a whole
  // name or string.
  const uint8_t likely[] = {10, 233, 245, 247, 248, 249, 243, 0, 1, 2, 65, 128};
  for (int round = 0; round < 3000; ++round) {
    std::string plain;
    size_t length = random() % 60;
    for (size_t i = 0; i < length; ++i) {
      plain += static_cast<char>(random() % 3 == 0 ? likely[random() % sizeof likely] : random());
    }
    // Half the members get a proper end, so that both well formed and cut off ones occur.
    if (random() % 2 == 0) plain += END;
    std::string member = compiled_member(plain, static_cast<unsigned char>(random()));
    EXPECT_EQ(decoded(member), without_code(streamed(member, random() % 5))) << round;
  }
}

TEST(TokenReader, FaultTextNamesTheFaultAndItsOffset) {
  DecodeFault fault{FAULT_TRUNCATED_TOKEN, 9};
  EXPECT_EQ("token stream: truncated token at offset 9", stream_fault_text(fault));
}

}  // namespace

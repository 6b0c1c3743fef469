/*
 * Pins what the token listing shows, first token by token through describe_token, then whole
 * members through list_tokens on libraries built in memory. Text listings are compared character
 * for character, spacing included, with the diagnostics checked apart from the listing. The member
 * tests cover whole, missing, malformed and uncompiled members and the exit status each mix gives.
 */
#include "dump/tokens/token_listing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "compiler/token_codes.h"
#include "tests/json_value.h"
#include "tests/library_bytes.h"
#include "tests/varcdump_input.h"

namespace {

class TokenListingTest : public ::testing::Test {};

// Sets the code alone; a case then fills in the fields that describe_token reads for that kind of
// token.
DecodedToken token_of(uint8_t code) {
  DecodedToken token;
  token.code = code;
  return token;
}

TEST_F(TokenListingTest, KindsAndValues) {
  DecodedToken qualified = token_of(TOKEN_NAME);
  qualified.name = "ORDERS";
  // Without this flag the listing shows ORDERS alone, whatever the qualifier holds.
  qualified.qualified = 1;
  qualified.qualifier = "AMOUNT";
  DecodedToken odd_name = token_of(TOKEN_NAME);
  // The space is there to be escaped: names go through printable_text, which gives \x20, while the
  // line feed in the string below gets the decimal escape \10.
  odd_name.name = "a b";
  DecodedToken text = token_of(TOKEN_STRING);
  text.text = "say \"hi\"\n";
  DecodedToken abs = token_of(TOKEN_FUNCTION);
  abs.function = 128;
  // Copied from `abs` so that it stays a function token and differs in its number alone; 129 has
  // no word, and the listing says so instead of leaving the value blank.
  DecodedToken no_function = abs;
  no_function.function = 129;
  DecodedToken half = token_of(TOKEN_REAL);
  half.real = 0.5;
  DecodedToken huge = half;
  huge.real = 1e300;
  DecodedToken minus_five = token_of(TOKEN_INTEGER);
  minus_five.integer = -5;
  struct {
    const char* what;
    DecodedToken token;
    // Matters for keywords and symbols only; describe_token does not use it for the other kinds.
    // Code 37 appears in two contexts below and changes both its kind and the spelling that comes
    // first.
    WordContext context;
    const char* kind;
    const char* value;
  } const cases[] = {
      {"=", token_of('='), CONTEXT_COMMAND, "symbol", "=  (also EQ)"},
      {"%", token_of('%'), CONTEXT_COMMAND, "symbol", "%  (also MOD, PERCENT)"},
      {"PERCENT", token_of('%'), CONTEXT_PLOT, "keyword", "PERCENT  (also %, MOD)"},
      {"(", token_of('('), CONTEXT_CALC, "symbol", "("},
      {"ACCESS", token_of(128), CONTEXT_COMMAND, "keyword", "ACCESS  (also DIR)"},
      {"COLUMN", token_of(169), CONTEXT_CALC, "keyword", "COLUMN  (also FROM)"},
      {"CALC", token_of(255), CONTEXT_COMMAND, "keyword", "CALC"},
      {"backslash", token_of(TOKEN_BACKSLASH), CONTEXT_COMMAND, "symbol", "'"},
      {"qualified", qualified, CONTEXT_COMMAND, "name", "ORDERS.AMOUNT"},
      {"odd name", odd_name, CONTEXT_COMMAND, "name", "a\\x20b"},
      {"string", text, CONTEXT_COMMAND, "string", "\"say \\\"hi\\\"\\10\""},
      {"ABS", abs, CONTEXT_COMMAND, "function", "128 ABS"},
      {"function 129", no_function, CONTEXT_COMMAND, "function", "129 (no such function)"},
      {"real", half, CONTEXT_COMMAND, "real", "0.5"},
      {"large real", huge, CONTEXT_COMMAND, "real", "1e+300"},
      {"integer", minus_five, CONTEXT_COMMAND, "integer", "-5"},
      {"negate", token_of(TOKEN_NEGATE), CONTEXT_COMMAND, "negate", "-"},
      {"minus", token_of(TOKEN_MINUS), CONTEXT_COMMAND, "minus", "-"},
      {"newline", token_of(TOKEN_NEWLINE), CONTEXT_COMMAND, "newline", ""},
      {"code 1", token_of(1), CONTEXT_COMMAND, "unknown", ""},
  };
  for (const auto& c : cases) {
    TokenLine line = describe_token(c.token, c.context);
    EXPECT_EQ(c.kind, line.kind) << c.what;
    EXPECT_EQ(c.value, line.value) << c.what;
  }
}

// PLOT PIE PERCENT, a line end, then % again: the line end ends the PLOT statement.
const std::string PLOT_LINE = compiled_member(std::string("\x85\xEF%\n%\xF3\0", 7));

// Runs list_tokens over a library held in memory and returns its exit status; the listing ends up
// in `output.out` and the diagnostics in `output.err`.
int listed(const std::string& bytes, const std::vector<std::string>& members, bool json,
           DumpOutput& output) {
  MemoryInput memory(bytes);
  return list_tokens(memory.input(), members, json, output);
}

TEST_F(TokenListingTest, ListsMembersAsText) {
  std::string bytes = sound_library({{"chart.prg", PLOT_LINE, 0, 0}});
  DumpOutput output;
  // Asked for in capitals but stored in small letters: the member is still found, and its heading
  // shows the stored name.
  EXPECT_EQ(0, listed(bytes, {"CHART.PRG"}, false, output));
  // Offsets count from the member's first byte, and the two header bytes put the first token at 2.
  // The end marker is at size less 2, here 9 - 2 = 7, and is listed but not counted among the 5
  // tokens. Kinds are padded to a common column: "symbol" gets three spaces and "keyword" two,
  // while a line without a value ends right after its kind.
  EXPECT_EQ(
      "chart.prg: 9 bytes, seed byte 0x41, 5 tokens\n"
      "     2  133  keyword  PLOT\n"
      "     3  239  keyword  PIE\n"
      "     4   37  keyword  PERCENT  (also %, MOD)\n"
      "     5   10  newline\n"
      "     6   37  symbol   %  (also MOD, PERCENT)\n"
      "     7  243  end\n",
      output.out.text);
  EXPECT_EQ("", output.err.text);
}

TEST_F(TokenListingTest, ListsMembersAsJson) {
  // The literal is split after \x01 because the A would otherwise be read as another hex digit of
  // the escape. The length 8 is given since the bytes contain zeros, at which a plain C string
  // would stop; with the header the member has 10.
  std::string bytes = sound_library({{"a.prg",
                                      compiled_member(std::string("\xF7\x01"
                                                                  "A\0B\0\xF3\0",
                                                                  8)),
                                      0, 0}});
  DumpOutput output;
  // One missing member makes the status 1 even though the other is whole, and its item still goes
  // into the array, with a code and a problem but no tokens.
  EXPECT_EQ(1, listed(bytes, {"a.prg", "nosuch"}, true, output));
  EXPECT_EQ(
      "{\n  \"format\": 1,\n  \"library\": \"app.ilf\",\n  \"input\": \"file\",\n"
      "  \"members\": [\n"
      "    {\"name\": \"a.prg\", \"index\": 0, \"size\": 10, \"seed\": 65, \"code\": null, "
      "\"problem\": null, \"tokens\": [\n"
      "      {\"offset\": 2, \"token_code\": 247, \"kind\": \"name\", \"name\": \"A\", "
      "\"qualifier\": "
      "\"B\"},\n"
      "      {\"offset\": 8, \"token_code\": 243, \"kind\": \"end\"}\n    ]},\n"
      "    {\"name\": \"nosuch\", \"code\": \"not_in_library\", \"problem\": \"nosuch not in "
      "library\"}\n  ]\n}\n",
      output.out.text);
  EXPECT_EQ("varcdump: nosuch not in library\n", output.err.text);
}

// A member that decodes only in part: its tokens up to the fault, and the fault.
TEST_F(TokenListingTest, MalformedMembers) {
  // The integer code F9 needs two bytes after it and has one. The line feed is at offset 2, so the
  // fault is at 3, where the broken token starts, not where the bytes run out.
  std::string bytes = sound_library(
      {{"a.prg", compiled_member("\n\xF9\x01"), 0, 0x7E}, {"b.frm", "\x14xyz", 0, 0x14}});
  DumpOutput output;
  EXPECT_EQ(1, listed(bytes, {"a.prg", "b.frm"}, false, output));
  // No end line follows the newline, because the walk stopped at a fault. b.frm leaves no trace
  // here: it fails before a heading is written, and shows up in the diagnostics alone.
  EXPECT_EQ("a.prg: 5 bytes, seed byte 0x41, 1 token\n     2   10  newline\n", output.out.text);
  EXPECT_EQ(
      "varcdump: a.prg: token stream: truncated token at offset 3\n"
      "varcdump: b.frm is not a compiled member (binary form 0x14)\n",
      output.err.text);
  DumpOutput json;
  EXPECT_EQ(1, listed(bytes, {"a.prg", "b.frm"}, true, json));
  JsonValue value;
  // Parsing shows that the object is still closed properly after a fault in the middle of a
  // member; the lookups below depend on it having succeeded.
  ASSERT_TRUE(parse_json(json.out.text, value)) << json.out.text;
  const std::vector<JsonValue>& members = value.get("members")->items;
  ASSERT_EQ(2u, members.size());
  EXPECT_EQ("truncated_token", members[0].get("code")->text);
  EXPECT_EQ("token stream: truncated token at offset 3", members[0].get("problem")->text);
  ASSERT_EQ(1u, members[0].get("tokens")->items.size());
  EXPECT_EQ("newline", members[0].get("tokens")->items[0].get("kind")->text);
  EXPECT_EQ("not_compiled_type", members[1].get("code")->text);
}

// Without member names: every compiled member in name order, each behind its heading;
// the others are not asked for, so they are no problem.
TEST_F(TokenListingTest, EveryCompiledMemberWhenNoneIsNamed) {
  // Stored in the order z, b, a, so the listing below shows that the members are sorted by name
  // and not taken as they lie in the library.
  std::string bytes = sound_library({{"z.prg", compiled_member(std::string("\n\xF3\0", 3)), 0, 0},
                                     {"b.frm", "\x14xyz", 0, 0x14},
                                     {"a.prg", PLOT_LINE, 0, 0x7E}});
  DumpOutput output;
  EXPECT_EQ(0, listed(bytes, {}, false, output));
  EXPECT_EQ(
      "a.prg: 9 bytes, seed byte 0x41, 5 tokens\n"
      "     2  133  keyword  PLOT\n"
      "     3  239  keyword  PIE\n"
      "     4   37  keyword  PERCENT  (also %, MOD)\n"
      "     5   10  newline\n"
      "     6   37  symbol   %  (also MOD, PERCENT)\n"
      "     7  243  end\n"
      "z.prg: 5 bytes, seed byte 0x41, 1 token\n"
      "     2   10  newline\n"
      "     3  243  end\n",
      output.out.text);
  EXPECT_EQ("", output.err.text);
  DumpOutput json;
  // A library without members still gives a complete object with an empty array, and status 0.
  EXPECT_EQ(0, listed(library_bytes(0, {}), {}, true, json));
  EXPECT_EQ(
      "{\n  \"format\": 1,\n  \"library\": \"app.ilf\",\n  \"input\": \"file\",\n"
      "  \"members\": []\n}\n",
      json.out.text);
}

}  // namespace

/*
 * Builds libraries as byte strings in memory, most with chosen faults, runs the check over them
 * and compares the findings in exact order. In the table tests the bytes go through findings_of
 * and describe, which turns a finding into one line of text; other tests look at the codes, the
 * printed report and the sink. Expected offsets follow from the layout: a header of 4 bytes, then
 * 28 bytes an entry, holding the name at 0, the type at 14, the data offset at 20 and the size at
 * 24. So the directory ends at 32 for one entry, 60 for two and 88 for three.
 */
#include "dump/check/library_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/json_value.h"
#include "tests/library_bytes.h"
#include "tests/varcdump_input.h"

namespace {

// The length is given because a string built from the bare literal would end at its zero byte and
// lose half of the marker.
const std::string END = std::string("\xF3\0", 2);
// The token stream of one line: 0xF7, a zero for an unqualified name, the name A with its
// terminator, the symbol =, 0xF9 with 1 as two bytes, low byte first, and a newline. With the end
// marker it is 11 bytes.
const std::string A_EQUALS_1 = std::string("\xF7\0A\0=\xF9\x01\0\n", 9) + END;

// The findings own their strings, so they stay valid after the in-memory input is gone at the end
// of this call.
std::vector<Finding> findings_of(const std::string& bytes) {
  MemoryInput memory(bytes);
  return library_findings(memory.input());
}

// One finding as the tables below write it: "entry 1 @60: problem", "header @0: ...".
std::string describe(const Finding& finding) {
  // A header finding has index 0 too, so has_entry decides, or it would read as one of entry 0.
  // The entry's name and the problem code are left out of the line; ReportsAsTextAndJson and
  // CodesOfTheProblems cover those.
  std::string where = finding.has_entry ? "entry " + std::to_string(finding.index) : "header";
  return where + " @" + std::to_string(finding.offset) + ": " + finding.problem;
}

std::vector<std::string> described(const std::string& bytes) {
  std::vector<std::string> lines;
  for (const Finding& finding : findings_of(bytes)) lines.push_back(describe(finding));
  return lines;
}

class LibraryCheckTest : public ::testing::Test {};

// The empty list has to hold for a library without members, for both compiled types 0 and 0x7E,
// for a seed other than the default, for a negative time and for a member without data.
TEST_F(LibraryCheckTest, SoundLibrariesHaveNoFindings) {
  // In the last library b.frm takes bytes 60 to 62 and a.frm bytes 70 and 71, with 7 unused bytes
  // between them: data in reverse order and a gap are both accepted.
  const std::string libraries[] = {
      library_bytes(0, {}),
      sound_library({{"a.prg", compiled_member(A_EQUALS_1), 0, 0},
                     {"b.prg", compiled_member(END, 0x7F), -5, 0x7E},
                     {"c.frm", "\x14 any bytes", 1, 0x14},
                     {"d.frm", "", 1, 0x16}}),
      // Readers rely neither on the order of the data nor on its being back to back.
      library_bytes(2, {{"a.frm", 0x14, 0, 70, 2}, {"b.frm", 0x14, 0, 60, 3}},
                    "BBB" + std::string(7, 'x') + "AA"),
  };
  for (const std::string& bytes : libraries)
    EXPECT_EQ(std::vector<std::string>{}, described(bytes));
}

// A cut header is reported at the field that is missing, the magic word at 0 or the count at 2. In
// the last case the count promises 3 entries, 4 + 3 * 28 = 88 bytes, but the file holds one; that
// one is still checked, and its data, empty at 88, lies past the 32 bytes there are.
TEST_F(LibraryCheckTest, AShortOrWrongHeaderIsAFindingAtItsOffset) {
  struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> findings;
  } const cases[] = {
      {"empty", "", {"header @0: no magic word: the file has 0 bytes"}},
      {"one byte", "\xFE", {"header @0: no magic word: the file has 1 bytes"}},
      {"no count", "\xFE\x17\x01", {"header @2: no count: the header is cut short"}},
      {"wrong magic", "\x34\x12" + le16(0), {"header @0: magic word 0x1234, not 0x17fe"}},
      {"count past the end",
       library_bytes(3, {{"a.frm", 0x14, 0, 88, 0}}),
       {"header @2: a directory of 3 entries needs 88 bytes, the file has 32",
        "entry 0 @24: the data ends at 88, past the end of the file (32 bytes)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.findings, described(c.bytes)) << c.what;
}

TEST_F(LibraryCheckTest, EachFaultOfAnEntryIsAFindingAtItsField) {
  // One entry ends at 4 + 28 = 32, so `data` begins at offset 32 and the file is 32 bytes long
  // without any.
  auto one = [](const EntryBytes& entry, const std::string& data = "") {
    return library_bytes(1, {entry}, data);
  };
  std::string padded = one({"a.frm", 0x14, 0, 32, 0});
  // The name field starts at 4 and "a.frm" puts its terminator at 4 + 5 = 9, so byte 11 lies in
  // the padding. The finding names that very byte, not the start of the field.
  padded[4 + 7] = 'X';
  // Two rows turn on arithmetic. INT32_MAX for both offset and size ends at 4294967294, which
  // needs a sum wider than 32 bits, or it would wrap and seem to lie inside. Offset 10 with size 4
  // ends at 14, inside the file, yet is a finding because the directory runs to 32. A name of 14
  // characters fills its field, leaves no room for a terminator, and gives a second finding for
  // its reduced form.
  struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> findings;
  } const cases[] = {
      {"no terminator",
       one({"abcdefghijklmn", 0x14, 0, 32, 0}),
       {"entry 0 @4: the name has no terminator",
        "entry 0 @4: the name \"abcdefghijklmn\" is not in reduced form: varc takes it for "
        "\"abcdefgh\""}},
      {"capitals and directory",
       one({"SUB\\A.FRM", 0x14, 0, 32, 0}),
       {"entry 0 @4: the name \"SUB\\\\A.FRM\" is not in reduced form: varc takes it for "
        "\"a.frm\""}},
      {"padding", padded, {"entry 0 @11: the bytes after the name's terminator are not all 0"}},
      {"empty name", one({"", 0x14, 0, 32, 0}), {"entry 0 @4: an empty name"}},
      {"unknown type", one({"a.frm", 0x15, 0, 32, 0}), {"entry 0 @18: unknown type 0x0015"}},
      {"negative offset and size",
       one({"a.frm", 0x14, 0, -1, -2}),
       {"entry 0 @24: negative offset -1", "entry 0 @28: negative size -2"}},
      {"past the end",
       one({"a.frm", 0x14, 0, 32, 100}, "xyz"),
       {"entry 0 @24: the data ends at 132, past the end of the file (35 bytes)"}},
      {"size past 32 bits",
       one({"a.frm", 0x14, 0, INT32_MAX, INT32_MAX}),
       {"entry 0 @24: the data ends at 4294967294, past the end of the file (32 bytes)"}},
      {"in the directory",
       one({"a.frm", 0x14, 0, 10, 4}),
       {"entry 0 @24: the data overlaps the header and directory, which end at 32"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.findings, described(c.bytes)) << c.what;
}

// A duplicate is reported at the earlier entry, the one that gets replaced, while a wrong order is
// reported at the later one. Two equal neighbours give the duplicate alone, with no finding about
// order.
TEST_F(LibraryCheckTest, OrderDuplicatesAndOverlapsBetweenEntriesAreFound) {
  // Names are compared in reduced form, so A.FRM in entry 2 is a duplicate of entry 0 and also
  // comes before b.frm. In the overlap row a.frm takes 88 to 91 and b.frm 90 to 93, so they share
  // two bytes; c.frm, empty at 94, merely touches the end of b.frm and is no finding. An overlap
  // is placed at the start of the later entry's data, 90, and not at a field of the directory.
  struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> findings;
  } const cases[] = {
      {"out of order",
       library_bytes(2, {{"b.frm", 0x14, 0, 60, 0}, {"a.frm", 0x14, 0, 60, 0}}),
       {"entry 1 @32: not in ascending name order: comes before entry 0 \"b.frm\""}},
      {"same name",
       library_bytes(2, {{"a.frm", 0x14, 0, 60, 0}, {"a.frm", 0x14, 0, 60, 0}}),
       {"entry 0 @4: the same member name as entry 1, which replaces it as varc loads the "
        "directory"}},
      {"same reduced name, apart",
       library_bytes(
           3, {{"a.frm", 0x14, 0, 88, 0}, {"b.frm", 0x14, 0, 88, 0}, {"A.FRM", 0x14, 0, 88, 0}}),
       {"entry 0 @4: the same member name as entry 2, which replaces it as varc loads the "
        "directory",
        "entry 2 @60: the name \"A.FRM\" is not in reduced form: varc takes it for \"a.frm\"",
        "entry 2 @60: not in ascending name order: comes before entry 1 \"b.frm\""}},
      {"overlapping data",
       library_bytes(
           3, {{"a.frm", 0x14, 0, 88, 4}, {"b.frm", 0x14, 0, 90, 4}, {"c.frm", 0x14, 0, 94, 0}},
           "abcdef"),
       {"entry 1 @90: the data overlaps that of entry 0 \"a.frm\""}},
      {"same data twice",
       library_bytes(2, {{"a.frm", 0x14, 0, 60, 3}, {"b.frm", 0x14, 0, 60, 3}}, "abc"),
       {"entry 1 @60: the data overlaps that of entry 0 \"a.frm\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.findings, described(c.bytes)) << c.what;
}

TEST_F(LibraryCheckTest, FaultsOfCompiledMembersAreFoundInTheirTokenStreams) {
  // The size field is taken from the data itself, so the range is always right and any finding
  // comes from the content. The mark lies at 32, the seed at 33 and the first token at 34.
  auto compiled = [](const std::string& data, uint16_t type = 0) {
    return library_bytes(1, {{"a.prg", type, 0, 32, static_cast<int32_t>(data.size())}}, data);
  };
  // Codes 1 and 39 stand at 34 and 36 with a good newline between them; the two are expected as
  // one finding at the first, with the other counted.
  std::string two_unknown = compiled_member(std::string("\x01\n\x27", 3) + END);
  // Three faults of different kinds: function 129, a name in lower case, and the integer bytes 0
  // and 0x80, which make -32768. They still share one finding, worded after the first, with "2
  // more".
  std::string bad_values = compiled_member(std::string("\xF5\x81\xF7\0a\0\xF9\0\x80", 9) + END);
  // A missing end marker is placed just past the last byte, a cut token at its first byte: after a
  // newline at 34, 0xF9 with one of its two bytes is reported at 35. Bad tokens are summed up in
  // one finding, but a fault that ends the decoding gets its own after it, as the last row shows.
  struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> findings;
  } const cases[] = {
      {"no header",
       compiled("A=1\n"),
       {"entry 0 @32: the data is not a compiled member: it does not begin with 126 and a seed"}},
      {"mark only",
       compiled("\x7E", 0x7E),
       {"entry 0 @32: the data is not a compiled member: it does not begin with 126 and a seed"}},
      {"no end marker",
       compiled(compiled_member("\n\n")),
       {"entry 0 @36: token stream: missing end marker"}},
      {"truncated",
       compiled(compiled_member(std::string("\n\xF9\x01", 3))),
       {"entry 0 @35: token stream: truncated token"}},
      {"after the end",
       compiled(compiled_member(END + "\n")),
       {"entry 0 @36: token stream: bytes after the end marker"}},
      // Under a key one off, each byte reads as itself exclusive-or 3: 244 (TEXT),
      // then codes 3, 66 (+=), 3, '>', 250 (FIELD), 2, 3, 9, 240 (ERASE), 3, and the end
      // marker never comes.
      {"wrong seed",
       compiled("\x7E\x42" + compiled_member(A_EQUALS_1).substr(2)),
       {"entry 0 @35: token stream: code 3, which stands for no token (and 5 more such tokens)",
        "entry 0 @45: token stream: missing end marker"}},
      {"unknown codes",
       compiled(two_unknown),
       {"entry 0 @34: token stream: code 1, which stands for no token (and 1 more such tokens)"}},
      {"bad values",
       compiled(bad_values, 0x7E),
       {"entry 0 @34: token stream: unknown function number 129 (and 2 more such tokens)"}},
      {"bad tokens, then cut",
       compiled(compiled_member("\x01\n\xF9")),
       {"entry 0 @34: token stream: code 1, which stands for no token",
        "entry 0 @36: token stream: truncated token"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.findings, described(c.bytes)) << c.what;
}

// Every entry is checked, whatever went wrong before it.
TEST_F(LibraryCheckTest, NeverStopsAtTheFirstProblem) {
  // The directory of 4 entries ends at 4 + 4 * 28 = 116 and 4 data bytes follow, so the file has
  // 120. Entry 0 claims all four, entry 1 the first three, and entry 3 starts at the last one and
  // runs to 119 + 90 = 209.
  std::string bytes = std::string("\0\0", 2) + le16(4) + entry_bytes({"c.prg", 0x15, 0, 116, 4}) +
                      entry_bytes({"a.prg", 0, 0, 116, 3}) +
                      entry_bytes({"E.PRG", 0x14, 0, -9, 1}) +
                      entry_bytes({"f.prg", 0x7E, 0, 119, 90}) + "~A\x01\x02";
  // A fault shuts out just the checks that depend on it. Entry 0 has an unknown type but its range
  // still counts for overlaps, entry 2 with its negative offset takes no part in them, and entry 3
  // has a compiled type but gets no token finding, since its data runs past the end. Entry 3
  // starts at 119, where entry 1 stops, so it overlaps entry 0 alone.
  EXPECT_EQ((std::vector<std::string>{
                "header @0: magic word 0x0000, not 0x17fe",
                "entry 0 @18: unknown type 0x0015",
                "entry 1 @32: not in ascending name order: comes before entry 0 \"c.prg\"",
                "entry 1 @116: the data overlaps that of entry 0 \"c.prg\"",
                "entry 1 @119: token stream: missing end marker",  // 1 is NUM under the key 'A'
                // One finding, cut over two lines.
                // NOLINTNEXTLINE(bugprone-suspicious-missing-comma)
                "entry 2 @60: the name \"E.PRG\" is not in reduced form: varc takes it for "
                "\"e.prg\"",
                "entry 2 @60: not in ascending name order: comes before entry 1 \"a.prg\"",
                "entry 2 @80: negative offset -9",
                "entry 3 @108: the data ends at 209, past the end of the file (120 bytes)",
                "entry 3 @119: the data overlaps that of entry 0 \"c.prg\"",
            }),
            described(bytes));
}

TEST_F(LibraryCheckTest, ReportsAsTextAndJson) {
  // The second name holds a quote and a byte above 127, so the two forms must differ: the text
  // shows the quote as it is and the byte as \xe9, while the JSON escapes both and adds name_bytes
  // with the raw bytes in hexadecimal. The plain name b.frm gets no name_bytes.
  MemoryInput memory(library_bytes(2, {{"b.frm", 0x15, 0, 60, 0}, {"a\"\xE9", 0x14, 0, 60, 0}}));
  DumpOutput text, json;
  EXPECT_EQ(1, check_library(memory.input(), false, text));
  EXPECT_EQ(
      "entry 0 \"b.frm\" at offset 18: unknown type 0x0015\n"
      "entry 1 \"a\"\\xe9\" at offset 32: not in ascending name order: comes before entry 0 "
      "\"b.frm\"\n"
      "app.ilf: 2 problems, 2 members\n",
      text.out.text);
  // Findings are the result of the command and go to the standard output even when the status is
  // 1; the error output stays empty.
  EXPECT_EQ("", text.err.text);
  EXPECT_EQ(1, check_library(memory.input(), true, json));
  EXPECT_EQ(
      "{\n  \"format\": 1,\n  \"library\": \"app.ilf\",\n  \"input\": \"file\",\n"
      "  \"member_count\": 2,\n  \"problems\": [\n"
      "    {\"index\": 0, \"name\": \"b.frm\", \"offset\": 18, \"code\": \"unknown_type\", "
      "\"problem\": \"unknown type 0x0015\"},\n"
      "    {\"index\": 1, \"name\": \"a\\\"\\u00e9\", \"name_bytes\": \"6122e9\", \"offset\": 32, "
      "\"code\": \"name_order\", "
      "\"problem\": \"not in ascending name order: comes before entry 0 \\\"b.frm\\\"\"}\n"
      "  ],\n  \"sound\": false\n}\n",
      json.out.text);

  // A library of no members still prints a closing line, and its JSON keeps an empty problems list
  // beside "sound".
  MemoryInput sound(library_bytes(0, {}));
  DumpOutput good, good_json;
  EXPECT_EQ(0, check_library(sound.input(), false, good));
  EXPECT_EQ("app.ilf: sound, 0 members\n", good.out.text);
  EXPECT_EQ(0, check_library(sound.input(), true, good_json));
  EXPECT_EQ(
      "{\n  \"format\": 1,\n  \"library\": \"app.ilf\",\n  \"input\": \"file\",\n"
      "  \"member_count\": 0,\n  \"problems\": [],\n"
      "  \"sound\": true\n}\n",
      good_json.out.text);
}

// Each kind of problem has its code, the same for the same kind whatever the values.
TEST_F(LibraryCheckTest, CodesOfTheProblems) {
  std::string cut_name = library_bytes(1, {{"a.frm", 0x14, 0, 32, 0}});
  cut_name[4 + 7] = 'X';
  // The rows with several bad tokens show that the code follows the first of them: code 1 before
  // function 129 gives PROBLEM_UNKNOWN_CODE, the reverse order PROBLEM_UNKNOWN_FUNCTION. In the
  // row with two entries named b.frm, offset 10 and size 51 end at 61, one past the 60 bytes of
  // the file, so that entry is both past the end and in the directory.
  struct {
    std::string bytes;
    std::vector<ProblemCode> codes;
  } const cases[] = {
      {"", {PROBLEM_NO_MAGIC}},
      {"\x34\x12", {PROBLEM_BAD_MAGIC, PROBLEM_NO_COUNT}},
      {library_bytes(2, {}), {PROBLEM_SHORT_DIRECTORY}},
      {library_bytes(1, {{"abcdefghijklmn", 0x14, 0, 32, 0}}),
       {PROBLEM_NAME_UNTERMINATED, PROBLEM_NAME_NOT_REDUCED}},
      {cut_name, {PROBLEM_NAME_PADDING}},
      {library_bytes(1, {{"", 0x99, 0, -1, -1}}),
       {PROBLEM_NAME_EMPTY, PROBLEM_UNKNOWN_TYPE, PROBLEM_NEGATIVE_OFFSET, PROBLEM_NEGATIVE_SIZE}},
      {library_bytes(2, {{"b.frm", 0x14, 0, 10, 51}, {"b.frm", 0x14, 0, 12, 1}}),
       {PROBLEM_NAME_DUPLICATE, PROBLEM_DATA_PAST_END, PROBLEM_DATA_IN_DIRECTORY,
        PROBLEM_DATA_IN_DIRECTORY, PROBLEM_DATA_OVERLAP}},
      {library_bytes(2, {{"b.frm", 0x14, 0, 60, 0}, {"a.frm", 0x14, 0, 60, 0}}),
       {PROBLEM_NAME_ORDER}},
      {sound_library({{"a.prg", "A=1", 0, 0}}), {PROBLEM_NOT_COMPILED}},
      {sound_library({{"a.prg", compiled_member(std::string("\x01\n\xF5\x81", 4) + END), 0, 0}}),
       {PROBLEM_UNKNOWN_CODE}},
      {sound_library({{"a.prg", compiled_member(std::string("\xF5\x81\x01", 3) + END), 0, 0}}),
       {PROBLEM_UNKNOWN_FUNCTION}},
      {sound_library({{"a.prg", compiled_member(std::string("\xF7\0a\0", 4) + END), 0, 0}}),
       {PROBLEM_NAME_CHARACTERS}},
      {sound_library({{"a.prg", compiled_member(std::string("\xF9\0\x80", 3) + END), 0, 0}}),
       {PROBLEM_INTEGER_RANGE}},
      {sound_library(
           {{"a.prg", compiled_member("\xF8" + std::string("\0\0\0\0\0\0\xF0\x7F", 8) + END), 0,
             0}}),
       {PROBLEM_REAL_NOT_FINITE}},
      {sound_library({{"a.prg", compiled_member("\n"), 0, 0}}), {PROBLEM_MISSING_END}},
      {sound_library({{"a.prg", compiled_member(std::string("\0", 1) + END), 0, 0}}),
       {PROBLEM_CODE_ZERO}},
      {sound_library({{"a.prg", compiled_member("\xF9"), 0, 0}}), {PROBLEM_TRUNCATED_TOKEN}},
      {sound_library({{"a.prg", compiled_member(std::string("\xF7\x05", 2) + END), 0, 0}}),
       {PROBLEM_MALFORMED_TOKEN}},
      {sound_library({{"a.prg", compiled_member("\xF3"), 0, 0}}), {PROBLEM_TRUNCATED_END}},
      {sound_library({{"a.prg", compiled_member("\xF3\x01"), 0, 0}}), {PROBLEM_END_WITHOUT_ZERO}},
      {sound_library({{"a.prg", compiled_member(END + "x"), 0, 0}}), {PROBLEM_BYTES_AFTER_END}},
  };
  for (const auto& c : cases) {
    std::vector<ProblemCode> codes;
    // The texts are gathered just to be shown when the codes differ.
    std::string problems;
    for (const Finding& finding : findings_of(c.bytes)) {
      codes.push_back(finding.code);
      problems += finding.problem + "; ";
    }
    EXPECT_EQ(c.codes, codes) << problems;
  }
}

// The findings go out one by one as they are made, and a sink that says stop ends the
// check there.
TEST_F(LibraryCheckTest, FindingsAsTheyAreMade) {
  // Entry 0 gives one finding, for its type; entries 1 and 2 give two each, for their order and
  // their type, which makes the 5 expected below.
  MemoryInput memory(library_bytes(
      3, {{"c.frm", 0x15, 0, 88, 0}, {"b.frm", 0x15, 0, 88, 0}, {"a.frm", 0x15, 0, 88, 0}}));
  std::vector<size_t> seen;
  EXPECT_FALSE(find_problems(memory.input(), [&](const Finding& finding) {
    seen.push_back(finding.index);
    // The third finding is still delivered, and the answer to it is false. That is why `seen` ends
    // with the second finding of entry 1 and entry 2 does not appear.
    return seen.size() < 3;
  }));
  EXPECT_EQ((std::vector<size_t>{0, 1, 1}), seen);
  EXPECT_EQ(5u, library_findings(memory.input()).size());
}

}  // namespace

/*
 * Runs list_directory on libraries built in memory and compares its exit status, its output and
 * its diagnostics. The listed helper serves the tests that use the default time zone; the last
 * test builds its requests itself to bring in others. Text output is checked by its summary line
 * or cut into rows, and JSON output is parsed and read by key, so its spacing is not tested. Where
 * both forms are produced from the same bytes, they have to agree.
 */
#include "dump/library/directory_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/json_value.h"
#include "tests/library_bytes.h"
#include "tests/varcdump_input.h"

namespace {

int listed(const std::string& bytes, bool json, DumpOutput& output,
           const std::vector<std::string>& members = {}) {
  MemoryInput memory(bytes);
  // The request leaves out the zone, which thus stays DEFAULT_TIME_ZONE.
  return list_directory(memory.input(), {members, json}, output);
}

// The last line of the text listing.
std::string summary_of(const std::string& out) {
  // The search starts before the final newline, which would otherwise be the one found. If there
  // is no other, npos + 1 wraps to 0 and the whole text is returned.
  size_t start = out.rfind('\n', out.size() - 2);
  return out.substr(start + 1);
}

TEST(DirectoryTable, SummaryLine) {
  // Two members of 4 bytes each: 4 + 2 * 28 + 8 makes the 68 bytes of the first row. In the "cut
  // short" row the header counts 2 members, so data should begin at 60, but the only entry says
  // 32; that adds the second departure.
  std::string sound = sound_library({{"a.prg", "~A\x4D\xBE", 0, 0}, {"b.frm", "\x14xyz", 0, 0x14}});
  struct {
    const char* what;
    std::string bytes;
    const char* summary;
  } const cases[] = {
      {"sound", sound, "2 members, 8 data bytes, file size 68 bytes, canonical form\n"},
      {"no members", library_bytes(0, {}),
       "0 members, 0 data bytes, file size 4 bytes, canonical form\n"},
      {"empty file", "",
       "0 members, 0 data bytes, file size 0 bytes, not in canonical form: no complete header\n"},
      {"trailing", sound + "zz",
       "2 members, 8 data bytes, file size 70 bytes, not in canonical form: bytes after the last "
       "member's data\n"},
      {"cut short", library_bytes(2, {{"b.frm", 0x14, 0, 32, 0}}),
       "1 member, 0 data bytes, file size 32 bytes, not in canonical form: directory cut short; "
       "member data not back to back behind the directory\n"},
  };
  for (const auto& c : cases) {
    DumpOutput output;
    // Departing from the canonical form is no error: the status stays 0 and nothing goes to the
    // diagnostics.
    EXPECT_EQ(0, listed(c.bytes, false, output)) << c.what;
    EXPECT_EQ(c.summary, summary_of(output.out.text)) << c.what;
    EXPECT_EQ("", output.err.text) << c.what;
  }
}

TEST(DirectoryTable, NotALibrary) {
  for (bool json : {false, true}) {
    DumpOutput output;
    // The explicit length keeps the two NUL bytes, so the header is complete and only its magic
    // word is wrong.
    EXPECT_EQ(1, listed(std::string("\x34\x12\0\0", 4), json, output));
    EXPECT_EQ("", output.out.text);
    EXPECT_EQ("varcdump: invalid library format on app.ilf\n", output.err.text);
  }
}

// Member names narrow the table to the entries that varc takes for them, in directory
// order; the summary stays the whole library's, and a name that is not there is a
// diagnostic.
TEST(DirectoryTable, MembersNamed) {
  // "C.FRM" and "c.frm" differ only in case, and asking for "C.FRM" selects the later entry,
  // "c.frm". As 'C' sorts before 'b' in byte order, the library is also out of canonical form. Its
  // size is 4 + 4 * 28 + 10 = 126.
  std::string bytes = sound_library({{"a.prg", "~A\x4D\xBE", 0, 0},
                                     {"b.frm", "\x14xyz", 0, 0x14},
                                     {"C.FRM", "\x14", 0, 0x14},
                                     {"c.frm", "\x14", 0, 0x14}});
  struct {
    std::vector<std::string> members;
    std::vector<std::string> names;
    const char* err;
  } const cases[] = {
      {{}, {"a.prg", "b.frm", "C.FRM", "c.frm"}, ""},
      {{"C.FRM", "a.prg"}, {"a.prg", "c.frm"}, ""},
      {{"b.frm", "B.FRM"}, {"b.frm"}, ""},
      {{"x.prg", "b.frm"}, {"b.frm"}, "varcdump: x.prg not in library\n"},
      {{"nosuch"}, {}, "varcdump: nosuch not in library\n"},
  };
  for (const auto& c : cases) {
    DumpOutput text, json;
    // A row that expects a diagnostic also expects status 1, even when other members it names are
    // found and listed.
    int status = c.err[0] == '\0' ? 0 : 1;
    EXPECT_EQ(status, listed(bytes, false, text, c.members)) << c.err;
    EXPECT_EQ(status, listed(bytes, true, json, c.members)) << c.err;
    EXPECT_EQ(c.err, text.err.text);
    EXPECT_EQ(c.err, json.err.text);
    std::vector<std::string> lines;
    size_t at = text.out.text.find('\n') + 1;  // past the heading
    // Every line ends in a newline, so the loop also collects the last one, the summary, without
    // its newline.
    for (size_t end; (end = text.out.text.find('\n', at)) != std::string::npos; at = end + 1) {
      lines.push_back(text.out.text.substr(at, end - at));
    }
    // One line more than the names, for the summary.
    ASSERT_EQ(c.names.size() + 1, lines.size()) << text.out.text;
    for (size_t i = 0; i < c.names.size(); ++i) {
      // The name starts at column 7, behind an index 5 wide and two spaces. Only its own length is
      // compared because padding follows.
      EXPECT_EQ(c.names[i], lines[i].substr(7, c.names[i].size())) << lines[i];
    }
    EXPECT_EQ(
        "4 members, 10 data bytes, file size 126 bytes, not in canonical form: entries not in "
        "ascending name order",
        lines.back());
    JsonValue value;
    ASSERT_TRUE(parse_json(json.out.text, value)) << json.out.text;
    ASSERT_EQ(c.names.size(), value.get("members")->items.size());
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(c.names[i], value.get("members")->items[i].get("name")->text);
    }
    // These are still the whole library's figures when the list holds fewer members, or none.
    EXPECT_EQ(10, value.get("data_bytes")->number);
    EXPECT_EQ(4, value.get("count")->number);
  }
}

// The local times are those of the zone that the request brings (TZ as the run read
// it), in the text and the JSON form alike.
TEST(DirectoryTable, LocalTimesInTheZoneOfTheRequest) {
  // The member's time is 0, the start of 1970 in UTC, so a zone's shift can be read directly from
  // the local time.
  std::string bytes = sound_library({{"a.frm", "\x14", 0, 0x14}});
  // The zone's first number is subtracted from UTC: 5 gives 19:00 on the day before, and -3 gives
  // 03:00.
  struct {
    TimeZone zone;
    std::string local;
  } const cases[] = {
      {{0, false}, "Thu Jan 01 00:00:00 1970"},
      {{5, false}, "Wed Dec 31 19:00:00 1969"},
      {{-3, false}, "Thu Jan 01 03:00:00 1970"},
  };
  for (const auto& c : cases) {
    MemoryInput memory(bytes);
    DumpOutput text, json;
    EXPECT_EQ(0, list_directory(memory.input(), {{}, false, c.zone}, text));
    EXPECT_EQ(0, list_directory(memory.input(), {{}, true, c.zone}, json));
    // The UTC text is the same for each zone. The double spaces around the local time are the
    // column gaps, so the match covers the complete field.
    EXPECT_NE(std::string::npos, text.out.text.find("  1970-01-01T00:00:00Z  " + c.local + "  "))
        << text.out.text;
    JsonValue value;
    ASSERT_TRUE(parse_json(json.out.text, value)) << json.out.text;
    EXPECT_EQ(c.local, value.get("members")->items[0].get("local")->text);
  }
}

}  // namespace

// varcdump as a user meets it: the directory of libraries that varc built, narrowed
// to members, check on sound and damaged libraries written byte by byte, the tokens
// of compiled members, the JSON forms, the library from standard input, output that
// cannot be written, the command line's help, version and misuse, and the names and
// bytes of members for scripts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/json_value.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_run.h"

namespace {

// 573747429 is 14:17:09 UTC on Monday 7 March 1988: 09:17:09 in New York, where
// daylight-saving time has not begun.
const Environment NEW_YORK = {"SOURCE_DATE_EPOCH=573747429", "TZ=EST5EDT"};

// The member of the source "X" (247 0 'X' 0, then the end marker) under the seed
// byte 0x55, as a file that varc stores as it is.
std::string compiled_x() {
  std::string member = "\x7E\x55";
  for (int byte : {247, 0, int{'X'}, 0, 243, 0}) member += static_cast<char>(~byte ^ 0x55);
  return member;
}

// A library of a compiled source, a binary form and a stored compiled member.
void build_library(ScratchDirectory& dir) {
  dir.write("a.prg", "A=1\n");
  dir.write("b.frm",
            "\x14"
            "FRM");
  dir.write("c.prg", compiled_x());
  VarcRun run = run_varc({"u", "app", "a.prg", "b.frm", "c.prg"}, NEW_YORK);
  ASSERT_EQ(0, run.status) << run.err;
}

// The library's directory: a.prg of 13 bytes (A=1 and its line end, in the
// compiled form), b.frm of 4 and c.prg of 8, back to back behind the 88 bytes of
// header and directory.
TEST(VarcdumpDirectory, LibraryThatVarcBuilt) {
  ScratchDirectory dir;
  build_library(dir);
  VarcRun run = run_varcdump({"app"}, {"TZ=EST5EDT"});
  EXPECT_EQ(
      "index  name           type    meaning                 time (UTC)            time (TZ)      "
      "               offset        size\n"
      "    0  a.prg          0x0000  compiled source         1988-03-07T14:17:09Z  Mon Mar 07 "
      "09:17:09 1988          88          13\n"
      "    1  b.frm          0x0014  binary form 0x14        1988-03-07T14:17:09Z  Mon Mar 07 "
      "09:17:09 1988         101           4\n"
      "    2  c.prg          0x007e  stored compiled member  1988-03-07T14:17:09Z  Mon Mar 07 "
      "09:17:09 1988         105           8\n"
      "3 members, 25 data bytes, file size 113 bytes, canonical form\n",
      run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0, run.status);
}

// The local time is the one that varc t shows, for any zone.
TEST(VarcdumpDirectory, LocalTimeIsTheListingsTimeText) {
  ScratchDirectory dir;
  build_library(dir);
  for (const char* zone : {"TZ=GMT0", "TZ=CET-1CEST", "TZ=", "TZ=JST-9"}) {
    VarcRun listing = run_varc({"t", "app"}, {zone});
    VarcRun dump = run_varcdump({"app"}, {zone});
    ASSERT_EQ(0, dump.status);
    std::string varc_time = listing.out.substr(listing.out.find("  a.prg") - 24, 24);
    EXPECT_NE(std::string::npos, dump.out.find("Z  " + varc_time + "  ")) << zone << varc_time;
  }
}

TEST(VarcdumpDirectory, Json) {
  ScratchDirectory dir;
  // Summer time in Paris: 1720000000 is 09:46:40 UTC on Wednesday 3 July 2024.
  dir.write("x.prg", "X\n");
  ASSERT_EQ(0, run_varc({"u", "app", "x.prg"}, {"SOURCE_DATE_EPOCH=1720000000"}).status);
  std::string bytes = dir.read("app.ilf");
  dir.write("odd.ilf", sound_library({{"caf\xE9\"\\", "\x14", -1, 0x14}}) + "trailing");
  VarcRun run = run_varcdump({"--json", "app"}, {"TZ=CET-1CEST"});
  ASSERT_EQ(0, run.status) << run.err;
  JsonValue json;
  ASSERT_TRUE(parse_json(run.out, json)) << run.out;
  EXPECT_EQ(1, json.get("format")->number);
  EXPECT_EQ("app.ilf", json.get("library")->text);
  EXPECT_EQ("file", json.get("input")->text);
  EXPECT_EQ(static_cast<double>(bytes.size()), json.get("file_size")->number);
  EXPECT_EQ(6142, json.get("magic")->number);
  EXPECT_EQ(1, json.get("count")->number);
  EXPECT_EQ(1, json.get("member_count")->number);
  ASSERT_EQ(1u, json.get("members")->items.size());
  const JsonValue& member = json.get("members")->items[0];
  EXPECT_EQ("x.prg", member.get("name")->text);
  EXPECT_EQ(nullptr, member.get("name_bytes")) << "a name of valid UTF-8 is its text alone";
  EXPECT_EQ(0, member.get("type")->number);
  EXPECT_EQ("compiled source", member.get("meaning")->text);
  EXPECT_EQ(1720000000, member.get("time")->number);
  EXPECT_EQ("2024-07-03T09:46:40Z", member.get("utc")->text);
  EXPECT_EQ("Wed Jul 03 11:46:40 2024", member.get("local")->text);
  EXPECT_EQ(32, member.get("offset")->number);
  EXPECT_EQ(static_cast<double>(bytes.size() - 32), member.get("size")->number);
  EXPECT_EQ(true, json.get("canonical")->boolean);
  EXPECT_TRUE(json.get("departures")->items.empty());

  // A name that is not UTF-8: each byte the character of its number, and the bytes
  // themselves beside it in hexadecimal.
  run = run_varcdump({"-j", "odd"}, {"TZ=GMT0"});
  ASSERT_TRUE(parse_json(run.out, json)) << run.out;
  const JsonValue& odd = json.get("members")->items[0];
  EXPECT_EQ("caf\xC3\xA9\"\\", odd.get("name")->text);
  ASSERT_NE(nullptr, odd.get("name_bytes"));
  EXPECT_EQ("636166e9225c", odd.get("name_bytes")->text);
  EXPECT_EQ("1969-12-31T23:59:59Z", odd.get("utc")->text);
  EXPECT_FALSE(json.get("canonical")->boolean);
  ASSERT_EQ(1u, json.get("departures")->items.size());
  const JsonValue& departure = json.get("departures")->items[0];
  EXPECT_EQ("bytes_after_data", departure.get("code")->text);
  EXPECT_EQ("bytes after the last member's data", departure.get("departure")->text);

  // A name of valid UTF-8 is that text, which a script hands back to varc as it is.
  dir.write("caf\xC3\xA9.prg", "\x14menu");
  ASSERT_EQ(0, run_varc({"u", "utf", "caf\xC3\xA9.prg"}).status);
  run = run_varcdump({"-j", "utf"});
  ASSERT_TRUE(parse_json(run.out, json)) << run.out;
  const JsonValue& utf = json.get("members")->items.at(0);
  EXPECT_EQ(nullptr, utf.get("name_bytes"));
  EXPECT_NE(std::string::npos, run.out.find("\"name\": \"caf\\u00e9.prg\"")) << run.out;
  ASSERT_EQ(0, mkdir("out", 0755));
  VarcRun extracted = run_varc({"x", "utf", "out/" + utf.get("name")->text});
  EXPECT_EQ(0, extracted.status) << extracted.err;
  EXPECT_EQ("\x14menu", dir.read("out/caf\xC3\xA9.prg"));
}

// Member names narrow the table to their lines, as varc t narrows its listing; the
// summary stays the library's.
TEST(VarcdumpDirectory, MembersNarrowTheTable) {
  ScratchDirectory dir;
  build_library(dir);
  std::string whole = run_varcdump({"app"}).out;
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = whole.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(whole.substr(at, end - at + 1));
  }
  ASSERT_EQ(5u, lines.size());  // heading, a.prg, b.frm, c.prg, summary
  struct {
    std::vector<std::string> args;
    std::string out, err;
    int status;
  } const cases[] = {
      {{"app", "C.PRG", "a.prg"}, lines[0] + lines[1] + lines[3] + lines[4], "", 0},
      {{"app", "src/b.frm"}, lines[0] + lines[2] + lines[4], "", 0},
      {{"app", "b.frm", "x.prg"},
       lines[0] + lines[2] + lines[4],
       "varcdump: x.prg not in library\n",
       1},
  };
  for (const auto& c : cases) {
    VarcRun run = run_varcdump(c.args);
    EXPECT_EQ(c.out, run.out) << c.args.back();
    EXPECT_EQ(c.err, run.err) << c.args.back();
    EXPECT_EQ(c.status, run.status) << c.args.back();
  }
  VarcRun json = run_varcdump({"-j", "app", "b.frm"});
  JsonValue value;
  ASSERT_TRUE(parse_json(json.out, value)) << json.out;
  ASSERT_EQ(1u, value.get("members")->items.size());
  EXPECT_EQ(1, value.get("members")->items[0].get("index")->number);
  EXPECT_EQ(3, value.get("count")->number);
}

TEST(VarcdumpCheck, SoundAndDamagedLibraries) {
  ScratchDirectory dir;
  build_library(dir);
  std::string sound = dir.read("app.ilf");
  std::string cut = sound.substr(0, sound.size() - 3);  // c.prg loses its end marker and more
  std::string flipped = sound;
  flipped[0] = '\x00';
  flipped[88 + 2] ^= 0x01;  // a.prg's first code, 247, becomes 246 (KEEP), then a 0 follows
  dir.write("cut.ilf", cut);
  dir.write("flipped.ilf", flipped);
  struct {
    const char* library;
    const char* out;
    std::vector<std::string> codes;
    int status;
  } const cases[] = {
      {"app", "app.ilf: sound, 3 members\n", {}, 0},
      {"cut",
       "entry 2 \"c.prg\" at offset 80: the data ends at 113, past the end of the file (110 "
       "bytes)\n"
       "cut.ilf: 1 problem, 3 members\n",
       {"data_past_end"},
       1},
      {"flipped",
       "header at offset 0: magic word 0x1700, not 0x17fe\n"
       "entry 0 \"a.prg\" at offset 91: token stream: code 0\n"
       "flipped.ilf: 2 problems, 3 members\n",
       {"bad_magic", "code_zero"},
       1},
  };
  for (const auto& c : cases) {
    for (const char* option : {"-c", "--check", "--verify"}) {
      VarcRun run = run_varcdump({option, c.library});
      EXPECT_EQ(c.out, run.out) << option << " " << c.library;
      EXPECT_EQ("", run.err) << c.library;
      EXPECT_EQ(c.status, run.status) << c.library;
    }
    VarcRun json = run_varcdump({"--check", "--json", c.library});
    JsonValue value;
    ASSERT_TRUE(parse_json(json.out, value)) << json.out;
    EXPECT_EQ(c.status == 0, value.get("sound")->boolean);
    std::vector<std::string> codes;
    for (const JsonValue& problem : value.get("problems")->items) {
      codes.push_back(problem.get("code")->text);
    }
    EXPECT_EQ(c.codes, codes) << c.library;
    EXPECT_EQ(c.status, json.status);
  }
}

TEST(VarcdumpTokens, MembersOneTokenALine) {
  ScratchDirectory dir;
  build_library(dir);
  char seed[8];
  snprintf(seed, sizeof seed, "0x%02x", static_cast<unsigned char>(dir.read("app.ilf")[89]));
  VarcRun run = run_varcdump({"--tokens", "app", "A.PRG", "c.prg", "b.frm"});
  EXPECT_EQ("a.prg: 13 bytes, seed byte " + std::string(seed) +
                ", 4 tokens\n"
                "     2  247  name     A\n"
                "     6   61  symbol   =  (also EQ)\n"
                "     7  249  integer  1\n"
                "    10   10  newline\n"
                "    11  243  end\n"
                "c.prg: 8 bytes, seed byte 0x55, 1 token\n"
                "     2  247  name     X\n"
                "     6  243  end\n",
            run.out);
  EXPECT_EQ("varcdump: b.frm is not a compiled member (binary form 0x14)\n", run.err);
  EXPECT_EQ(1, run.status);

  run = run_varcdump({"-t", "-j", "app", "a.prg"});
  EXPECT_EQ(0, run.status) << run.err;
  JsonValue json;
  ASSERT_TRUE(parse_json(run.out, json)) << run.out;
  const JsonValue& member = json.get("members")->items.at(0);
  EXPECT_EQ("a.prg", member.get("name")->text);
  EXPECT_EQ(13, member.get("size")->number);
  EXPECT_EQ(JsonValue::NUL, member.get("problem")->kind);
  const std::vector<JsonValue>& tokens = member.get("tokens")->items;
  ASSERT_EQ(5u, tokens.size());
  EXPECT_EQ("name", tokens[0].get("kind")->text);
  EXPECT_EQ("A", tokens[0].get("name")->text);
  EXPECT_EQ(nullptr, tokens[0].get("qualifier"));
  EXPECT_EQ("=", tokens[1].get("word")->text);
  EXPECT_EQ("EQ", tokens[1].get("spellings")->items.at(1).text);
  EXPECT_EQ(1, tokens[2].get("value")->number);
  EXPECT_EQ(10, tokens[3].get("token_code")->number);
  EXPECT_EQ("end", tokens[4].get("kind")->text);
  EXPECT_EQ(11, tokens[4].get("offset")->number);
}

// Without a member, every compiled member in name order, each behind its heading
// line; the form b.frm is not one of them.
TEST(VarcdumpTokens, EveryCompiledMemberWithoutNames) {
  ScratchDirectory dir;
  build_library(dir);
  VarcRun named = run_varcdump({"-t", "app", "a.prg", "c.prg"});
  VarcRun all = run_varcdump({"-t", "app"});
  EXPECT_EQ(0, all.status) << all.err;
  EXPECT_EQ("", all.err);
  EXPECT_EQ(named.out, all.out);
  EXPECT_EQ(0u, all.out.find("a.prg: 13 bytes, "));
  VarcRun json = run_varcdump({"-t", "-j", "app"});
  JsonValue value;
  ASSERT_TRUE(parse_json(json.out, value)) << json.out;
  ASSERT_EQ(2u, value.get("members")->items.size());
  EXPECT_EQ("c.prg", value.get("members")->items[1].get("name")->text);
  EXPECT_EQ(JsonValue::NUL, value.get("members")->items[1].get("code")->kind);
}

TEST(VarcdumpCommandLine, HelpVersionAndMisuse) {
  VarcRun help = run_varcdump({"--help"});
  EXPECT_EQ(0u, help.out.find("Usage: varcdump [OPTION]... LIBRARY [MEMBER]...\n"));
  EXPECT_EQ("", help.err);
  EXPECT_EQ(0, help.status);
  VarcRun version = run_varcdump({"--version"});
  EXPECT_EQ(0, version.status);
  // The GNU form, the holder as the copyright file of the package names it.
  std::string copyright = ScratchDirectory::read(examples_directory() + "/../doc/copyright");
  size_t field = copyright.find("\nCopyright: ");
  ASSERT_NE(std::string::npos, field);
  std::string holder = copyright.substr(field + 12, copyright.find('\n', field + 1) - field - 12);
  EXPECT_EQ("2026 the varc maintainers", holder);
  EXPECT_EQ(0u, version.out.find("varcdump (varc) 2.5\nCopyright (C) " + holder + "\n"))
      << version.out;
  EXPECT_NE(std::string::npos, copyright.find("no licence has been granted yet"));
  EXPECT_NE(std::string::npos, version.out.find("\nNo licence has been granted for varc yet"));
  const std::vector<std::string> misuses[] = {{},
                                              {"--bogus", "app"},
                                              {"-v", "app"},
                                              {"-c", "-s", "app", "a"},
                                              {"-c", "app", "a.prg"},
                                              {"-s", "-j", "app", "a.prg"},
                                              {"--ver", "app"},
                                              {"--json=1", "app"},
                                              {"-z", "app"}};
  for (const auto& args : misuses) {
    VarcRun run = run_varcdump(args);
    EXPECT_EQ(2, run.status) << run.err;
    EXPECT_EQ("", run.out);
    EXPECT_EQ(0u, run.err.find("varcdump: ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find("\nTry 'varcdump --help' for more information.\n"));
  }
}

// The errors of long options in the words of getopt, which users of every GNU tool
// know, and a beginning that only one option has is that option.
TEST(VarcdumpCommandLine, LongOptionsAsGetoptTakesThem) {
  ScratchDirectory dir;
  build_library(dir);
  const struct {
    std::vector<std::string> args;
    const char* err;
  } cases[] = {
      {{"--ver", "app"},
       "varcdump: option '--ver' is ambiguous; possibilities: '--verify' "
       "'--version'\n"},
      {{"--json=1", "app"}, "varcdump: option '--json' doesn't allow an argument\n"},
      {{"--textc=yes", "app"}, "varcdump: option '--textconv' doesn't allow an argument\n"},
  };
  for (const auto& c : cases) {
    VarcRun run = run_varcdump(c.args);
    EXPECT_EQ(2, run.status) << c.args[0];
    EXPECT_EQ("", run.out);
    EXPECT_EQ(std::string(c.err) + "Try 'varcdump --help' for more information.\n", run.err);
  }
  VarcRun whole = run_varcdump({"--check", "app"});
  VarcRun cut = run_varcdump({"--che", "app"});
  EXPECT_EQ(0, cut.status) << cut.err;
  EXPECT_EQ(whole.out, cut.out);
  EXPECT_EQ("app.ilf: sound, 3 members\n", cut.out);
}

// --names gives the names as they are, one a line or NUL-ended, and --print the bytes
// of the members named, back to back: the two together take every member out through
// xargs -0, even one whose name holds a blank and a line end.
TEST(VarcdumpScripting, NamesAndPrintThroughAPipe) {
  ScratchDirectory dir;
  const std::string odd("a b\nc.dat");
  dir.write("odd.ilf", sound_library({{odd, "\x14odd", 0, 0x14},
                                      {"caf\xC3\xA9.frm", "\x16\xC3\xA9", 0, 0x16},
                                      {"menu.prg", "\x14menu", 0, 0x14}}));
  VarcRun names = run_varcdump({"--names", "odd"});
  EXPECT_EQ(0, names.status) << names.err;
  EXPECT_EQ(odd + "\ncaf\xC3\xA9.frm\nmenu.prg\n", names.out);
  VarcRun nul = run_varcdump({"--names", "--null", "odd"});
  EXPECT_EQ(odd + '\0' + "caf\xC3\xA9.frm" + '\0' + "menu.prg" + '\0', nul.out);
  const std::string& binary = varcdump_binary();
  VarcRun each =
      run_program("/bin/sh", {"-c", "\"$0\" --names -z odd | xargs -0 \"$0\" -p odd", binary});
  EXPECT_EQ(0, each.status) << each.err;
  EXPECT_EQ("\x14odd\x16\xC3\xA9\x14menu", each.out);
  VarcRun missing = run_varcdump({"-p", "odd", "nosuch.prg", "menu.prg"});
  EXPECT_EQ(1, missing.status);
  EXPECT_EQ("\x14menu", missing.out);
  EXPECT_EQ("varcdump: nosuch.prg not in library\n", missing.err);
}

// --print --source is the text of --source for one member, and --print alone the
// bytes that varc x writes.
TEST(VarcdumpScripting, PrintIsWhatSourceAndVarcXGive) {
  ScratchDirectory dir;
  build_library(dir);
  VarcRun text = run_varcdump({"--source", "app", "a.prg"});
  ASSERT_EQ(0, text.status) << text.err;
  VarcRun printed = run_varcdump({"--print", "--source", "app", "a.prg"});
  EXPECT_EQ(0, printed.status) << printed.err;
  EXPECT_EQ(text.out, printed.out);
  ASSERT_EQ(0, mkdir("x", 0755));
  ASSERT_EQ(0, run_varc({"x", "app", "x/a.prg", "x/b.frm"}).status);
  VarcRun bytes = run_varcdump({"-p", "app", "a.prg", "b.frm"});
  EXPECT_EQ(0, bytes.status) << bytes.err;
  EXPECT_EQ(dir.read("x/a.prg") + dir.read("x/b.frm"), bytes.out);
}

TEST(VarcdumpCommandLine, FindsTheLibraryAsVarcDoes) {
  ScratchDirectory dir;
  dir.write("app.ilf", library_bytes(0, {}));
  dir.write("bad.ilf", "\x34\x12" + le16(0));
  ASSERT_EQ(0, system("mkdir dir.ilf"));
  struct {
    std::vector<std::string> args;
    std::string out, err;
    int status;
  } const cases[] = {
      {{"-c", "app"}, "app.ilf: sound, 0 members\n", "", 0},
      {{"-c", "APP"}, "APP.ilf: sound, 0 members\n", "", 0},
      {{"-c", "./app.ilf"}, "./app.ilf: sound, 0 members\n", "", 0},
      {{"-c", "nosuch"}, "", "varcdump: cannot open nosuch.ilf: No such file or directory\n", 1},
      {{"-c", "app."}, "", "varcdump: cannot open app.: No such file or directory\n", 1},
      {{"dir"}, "", "varcdump: cannot open dir.ilf: Is a directory\n", 1},
      {{"bad"}, "", "varcdump: invalid library format on bad.ilf\n", 1},
      {{"-t", "app", "x.prg"}, "", "varcdump: x.prg not in library\n", 1},
  };
  for (const auto& c : cases) {
    VarcRun run = run_varcdump(c.args);
    EXPECT_EQ(c.out, run.out) << c.args.back();
    EXPECT_EQ(c.err, run.err) << c.args.back();
    EXPECT_EQ(c.status, run.status) << c.args.back();
  }
}

// The library from standard input, a file or a pipe, in every mode: the same output
// as from the file, under the name "(standard input)".
TEST(VarcdumpCommandLine, LibraryFromStandardInput) {
  ScratchDirectory dir;
  build_library(dir);
  std::string library = dir.read("app.ilf");
  auto from_file = [](pid_t) {
    int fd = open("app.ilf", O_RDONLY);
    dup2(fd, 0);
  };
  auto from_pipe = [&library](pid_t) {
    int ends[2];
    if (pipe(ends) != 0) _exit(125);
    if (write(ends[1], library.data(), library.size()) != static_cast<ssize_t>(library.size())) {
      _exit(125);
    }
    close(ends[1]);
    dup2(ends[0], 0);
  };
  const std::vector<std::string> requests[] = {{},     {"-c"},          {"-j"},   {"-t", "a.prg"},
                                               {"-t"}, {"-s", "a.prg"}, {"b.frm"}};
  for (const auto& request : requests) {
    std::vector<std::string> on_file = request, on_input = request;
    on_file.insert(on_file.begin() + (request.empty() || request[0][0] != '-' ? 0 : 1), "app.ilf");
    on_input.insert(on_input.begin() + (request.empty() || request[0][0] != '-' ? 0 : 1), "-");
    VarcRun expected = run_varcdump(on_file);
    for (const Prepare& prepare : {Prepare(from_file), Prepare(from_pipe)}) {
      VarcRun run = run_program(varcdump_binary(), on_input, {}, prepare);
      // The text calls the library "(standard input)"; JSON says where it came from.
      std::string out = expected.out;
      const std::string json_file = "\"library\": \"app.ilf\",\n  \"input\": \"file\"";
      for (size_t at; (at = out.find(json_file)) != std::string::npos;)
        out.replace(at, json_file.size(), "\"library\": null,\n  \"input\": \"standard input\"");
      for (size_t at; (at = out.find("app.ilf")) != std::string::npos;) {
        out.replace(at, 7, "(standard input)");
      }
      EXPECT_EQ(out, run.out) << on_input.back();
      EXPECT_EQ(expected.err, run.err) << on_input.back();
      EXPECT_EQ(expected.status, run.status) << on_input.back();
    }
  }
  // A pipe that cannot be copied: the reason, and nothing read.
  VarcRun run = run_program(varcdump_binary(), {"-c", "-"}, {"TMPDIR=" + dir.path() + "/nosuch"},
                            Prepare(from_pipe));
  EXPECT_EQ("", run.out);
  EXPECT_EQ(
      "varcdump: cannot make a temporary copy of (standard input): No such file or directory\n",
      run.err);
  EXPECT_EQ(1, run.status);
}

// Output that cannot be written is a diagnostic with the reason, and the status 1.
TEST(VarcdumpCommandLine, OutputThatCannotBeWritten) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  ScratchDirectory dir;
  build_library(dir);
  auto to_full_device = [](pid_t) {
    int fd = open("/dev/full", O_WRONLY);
    dup2(fd, 1);
  };
  const std::vector<std::string> requests[] = {{"app"},       {"-j", "app"},          {"-c", "app"},
                                               {"-t", "app"}, {"-s", "app", "a.prg"}, {"--help"}};
  auto without_output = [](pid_t) { close(1); };
  for (const auto& request : requests) {
    VarcRun run = run_program(varcdump_binary(), request, {}, to_full_device);
    EXPECT_EQ("varcdump: write error on standard output: No space left on device\n", run.err)
        << request.back();
    EXPECT_EQ(1, run.status) << request.back();
    run = run_program(varcdump_binary(), request, {}, without_output);
    EXPECT_EQ("varcdump: write error on standard output: Bad file descriptor\n", run.err)
        << request.back();
    EXPECT_EQ(1, run.status) << request.back();
  }
}

}  // namespace

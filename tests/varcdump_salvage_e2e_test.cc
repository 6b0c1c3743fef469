// varcdump --salvage end to end: the bundled library damaged in each of the ways that
// --check reports, salvaged into a new library that --check finds sound and that
// holds exactly the members whose entries and data are intact; the library itself is
// never changed, no file is ever replaced, and a run that is stopped leaves nothing.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/json_value.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_run.h"

namespace {

// The bundled library: chart.prg, invoice.prg, logo.frm, menu.prg, orders.prg, with
// their data at 144, 482, 933, 948 and 1239, back to back up to 1563 bytes.
std::string demo() { return ScratchDirectory::read(examples_directory() + "/demo.ilf"); }

void set32(std::string& bytes, size_t at, int32_t value) { bytes.replace(at, 4, le32(value)); }
size_t entry(size_t index) { return 4 + 28 * index; }
void set_name(std::string& bytes, size_t index, const std::string& name) {
  std::string field = name.substr(0, 14);
  field.resize(14, '\0');
  bytes.replace(entry(index), 14, field);
}

std::vector<std::string> names_here() {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  for (dirent* item; (item = readdir(dir)) != nullptr;) {
    std::string name = item->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The codes of the problems that --check finds.
std::vector<std::string> problem_codes(const std::string& library) {
  VarcRun run = run_varcdump({"--check", "--json", library});
  JsonValue json;
  std::vector<std::string> codes;
  if (!parse_json(run.out, json)) return {"<no json>"};
  for (const JsonValue& problem : json.get("problems")->items)
    codes.push_back(problem.get("code")->text);
  return codes;
}

struct Damage {
  const char* code;  // a problem that --check reports for it
  std::function<void(std::string&)> apply;
  std::vector<std::string> kept;            // the members of the new library
  std::map<std::string, std::string> held;  // a kept member's data when it is not its own
};

const std::vector<std::string> ALL = {"chart.prg", "invoice.prg", "logo.frm", "menu.prg",
                                      "orders.prg"};

std::vector<std::string> all_but(const std::string& name) {
  std::vector<std::string> kept = ALL;
  kept.erase(std::find(kept.begin(), kept.end(), name));
  return kept;
}

std::vector<Damage> damages() {
  std::string menu = demo().substr(948, 291);
  return {
      {"data_past_end", [](std::string& b) { b.resize(700); }, {"chart.prg"}, {}},
      {"negative_offset",
       [](std::string& b) { set32(b, entry(1) + 20, -5); },
       all_but("invoice.prg"),
       {}},
      {"negative_size",
       [](std::string& b) { set32(b, entry(2) + 24, -1); },
       all_but("logo.frm"),
       {}},
      {"unknown_type", [](std::string& b) { b[entry(2) + 14] = 0x15; }, all_but("logo.frm"), {}},
      {"data_in_directory",
       [](std::string& b) { set32(b, entry(3) + 20, 100); },
       all_but("menu.prg"),
       {}},
      {"name_unterminated",
       [](std::string& b) { set_name(b, 4, std::string(14, 'o')); },
       all_but("orders.prg"),
       {}},
      {"name_empty", [](std::string& b) { set_name(b, 0, ""); }, all_but("chart.prg"), {}},
      {"not_compiled",
       [](std::string& b) { set32(b, entry(1) + 20, 933); },
       all_but("invoice.prg"),
       {}},
      {"bytes_after_end",
       [](std::string& b) { set32(b, entry(3) + 24, 292); },
       all_but("menu.prg"),
       {}},
      {"unknown_code", [](std::string& b) { b[948 + 2] ^= 0x01; }, all_but("menu.prg"), {}},
      // The code byte of menu.prg's first token made 0 under its seed byte.
      {"code_zero",
       [](std::string& b) { b[948 + 2] = static_cast<char>(~b[948 + 1]); },
       all_but("menu.prg"),
       {}},
      // A second entry of a name: the first sound one is kept.
      {"name_duplicate",
       [](std::string& b) { set_name(b, 3, "chart.prg"); },
       all_but("menu.prg"),
       {}},
      // What concerns only the layout of the file loses no member.
      {"name_not_reduced", [](std::string& b) { set_name(b, 3, "SRC\\MENU.PRG"); }, ALL, {}},
      {"name_padding", [](std::string& b) { b[entry(1) + 13] = 'x'; }, ALL, {}},
      {"name_order",
       [](std::string& b) {
         std::string first = b.substr(entry(0), 28);
         b.replace(entry(0), 28, b.substr(entry(1), 28));
         b.replace(entry(1), 28, first);
       },
       ALL,
       {}},
      // Which of two overlapping members is wrong cannot be told: each that is sound
      // otherwise is kept, with its own copy of the data.
      {"data_overlap",
       [](std::string& b) { set32(b, entry(2) + 20, 948); },
       ALL,
       {{"logo.frm", menu.substr(0, 15)}}},
      // A count beyond the file: the directory that it would have covers the data.
      {"short_directory", [](std::string& b) { b[2] = 60; }, {}, {}},
  };
}

TEST(VarcdumpSalvage, KeepsExactlyTheSoundMembers) {
  const std::string original = demo();
  ParsedLibrary parsed = parse_library(original);
  ASSERT_TRUE(parsed.ok);
  std::map<std::string, std::string> data;
  for (size_t i = 0; i < parsed.entries.size(); ++i) data[parsed.entries[i].name] = parsed.data[i];
  for (const Damage& damage : damages()) {
    ScratchDirectory dir;
    std::string bytes = original;
    damage.apply(bytes);
    dir.write("bad.ilf", bytes);
    std::vector<std::string> codes = problem_codes("bad.ilf");
    EXPECT_NE(codes.end(), std::find(codes.begin(), codes.end(), damage.code)) << damage.code;

    VarcRun run = run_varcdump({"--salvage", "new", "bad"});
    EXPECT_EQ(damage.kept == ALL ? 0 : 1, run.status) << damage.code << ": " << run.err;
    EXPECT_EQ("", run.err) << damage.code;
    EXPECT_NE(std::string::npos,
              run.out.find("new.ilf: " + std::to_string(damage.kept.size()) + " member"))
        << damage.code << ": " << run.out;
    EXPECT_EQ(bytes, dir.read("bad.ilf")) << damage.code;
    EXPECT_EQ((std::vector<std::string>{"bad.ilf", "new.ilf"}), names_here()) << damage.code;

    VarcRun check = run_varcdump({"--check", "new"});
    EXPECT_EQ(0, check.status) << damage.code << ": " << check.out;
    ParsedLibrary salvaged = parse_library(dir.read("new.ilf"));
    ASSERT_TRUE(salvaged.ok) << damage.code;
    EXPECT_TRUE(is_canonical(salvaged, dir.read("new.ilf").size())) << damage.code;
    std::vector<std::string> names;
    for (size_t i = 0; i < salvaged.entries.size(); ++i) {
      const std::string& name = salvaged.entries[i].name;
      names.push_back(name);
      auto held = damage.held.find(name);
      EXPECT_TRUE((held != damage.held.end() ? held->second : data[name]) == salvaged.data[i])
          << damage.code << ": " << name;
    }
    EXPECT_EQ(damage.kept, names) << damage.code;
  }
}

// The report of one salvage, line for line.
TEST(VarcdumpSalvage, OneLinePerEntry) {
  ScratchDirectory dir;
  std::string bytes = demo();
  set_name(bytes, 3, "chart.prg");
  bytes.resize(1400);
  dir.write("bad.ilf", bytes);
  VarcRun run = run_varcdump({"--salvage=fixed", "bad"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(
      "entry 0 \"chart.prg\": kept\n"
      "entry 1 \"invoice.prg\": kept\n"
      "entry 2 \"logo.frm\": kept\n"
      "entry 3 \"chart.prg\": dropped: the same member name as entry 0, which is kept\n"
      "entry 4 \"orders.prg\": dropped: the data ends at 1563, past the end of the file (1400 "
      "bytes)\n"
      "fixed.ilf: 3 members kept, 2 entries dropped\n",
      run.out);
}

// NEW is never a file that is there, nor the library; a library that is not one is
// not salvaged.
TEST(VarcdumpSalvage, NothingIsEverReplaced) {
  ScratchDirectory dir;
  dir.write("demo.ilf", demo());
  dir.write("there.ilf", "mine");
  std::string other = demo();
  other[1] = 0;
  dir.write("other.ilf", other);
  struct {
    std::vector<std::string> args;
    const char* err;
  } const cases[] = {
      {{"--salvage", "there", "demo"},
       "varcdump: there.ilf exists: a salvage never overwrites a file\n"},
      {{"--salvage", "demo.ilf", "demo"},
       "varcdump: demo.ilf exists: a salvage never overwrites a file\n"},
      {{"--salvage", "new", "other"}, "varcdump: invalid library format on other.ilf\n"},
      {{"--salvage", "nosuch/new", "demo"},
       "varcdump: cannot create nosuch/new.ilf: No such file or directory\n"},
  };
  for (const auto& c : cases) {
    VarcRun run = run_varcdump(c.args);
    EXPECT_EQ(1, run.status) << c.err;
    EXPECT_EQ("", run.out);
    EXPECT_EQ(c.err, run.err);
  }
  EXPECT_EQ((std::vector<std::string>{"demo.ilf", "other.ilf", "there.ilf"}), names_here());
  EXPECT_EQ("mine", dir.read("there.ilf"));
  EXPECT_EQ(demo(), dir.read("demo.ilf"));
}

// A run ended by a signal while its work file is complete removes it: no file of the
// salvage is left. The signal comes while the run waits for the hook's command, which
// goes on sleeping (away from the run's output) so that it surely comes then.
TEST(VarcdumpSalvage, ARunThatIsStoppedLeavesNothing) {
  ScratchDirectory dir;
  dir.write("demo.ilf", demo());
  for (const char* signal : {"TERM", "HUP"}) {
    VarcRun run = run_varcdump_faults(
        {"--salvage", "new", "demo"},
        {"VARC_HOOK=before-claim", std::string("VARC_HOOK_COMMAND=ls vsal*; kill -") + signal +
                                       " $PPID; exec sleep 5 >/dev/null 2>&1"});
    EXPECT_EQ(1, run.status) << signal;
    EXPECT_NE(std::string::npos, run.out.find("vsal")) << signal << ": " << run.out;
    EXPECT_EQ("varcdump: interrupted\n", run.err) << signal;
    EXPECT_EQ(std::vector<std::string>{"demo.ilf"}, names_here()) << signal;
  }
}

}  // namespace

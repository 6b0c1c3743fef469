// The intake of `u` end to end, on its worker threads: whatever VARC_JOBS says, a run
// gives the library, the listing lines and the diagnostics, in their order, of a run
// that takes its files in one by one; a value that is no number of threads is
// reported; each file is read once, and one that changed after its intake is read
// again when the library is written. Under ThreadSanitizer these runs are the check
// that the workers and the main thread share nothing unguarded.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/compile_text.h"
#include "tests/library_bytes.h"
#include "tests/rewrite_support.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

const Environment FIXED = {"SOURCE_DATE_EPOCH=573747429", "TZ=GMT0"};
const std::string WHEN = "Mon Mar 07 14:17:09 1988";
const char* const NOT_ALTERED = "varc: fatal errors - library not altered\n";
constexpr int FILES = 300;

std::string file_name(int i) {
  char name[16];
  snprintf(name, sizeof name, "f%03d.%s", i, i % 5 == 4 ? "dat" : "prg");
  return name;
}

// The content of file `i`: most are sources of a few lines, every fifth a stored form.
std::string file_content(int i) {
  if (i % 5 == 4) return std::string("\x14 form ", 7) + std::string(static_cast<size_t>(i), 'f');
  std::string text = "! file " + std::to_string(i) + "\n";
  for (int line = 0; line < i % 7 + 1; ++line)
    text += "TOTAL" + std::to_string(line) + " = ITEM.PRICE * " + std::to_string(i + line) +
            " + 1.5\nPRINT \"line " + std::to_string(line) + "\"\n";
  return text;
}

// The files of the tests, and their names as arguments in number order.
std::vector<std::string> write_files(const ScratchDirectory& dir, int files = FILES) {
  std::vector<std::string> names;
  for (int i = 0; i < files; ++i) {
    dir.write(file_name(i), file_content(i));
    names.push_back(file_name(i));
  }
  return names;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string with_cwd(std::string text) {
  for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dos_cwd());
  return text;
}

VarcRun update_with_jobs(const std::vector<std::string>& files, const char* jobs) {
  std::vector<std::string> args = {"u", "app"};
  args.insert(args.end(), files.begin(), files.end());
  Environment env = FIXED;
  env.push_back(jobs != nullptr ? std::string("VARC_JOBS=") + jobs : "VARC_JOBS");
  return run_varc(args, env);
}

// The member that file `i` must become: stored as it is, or the tokens of its text,
// compiled in `folder` (a DOS path ending in a separator, or "").
void expect_member(const ParsedLibrary& lib, size_t at, int i, const std::string& folder = "") {
  EXPECT_EQ(file_name(i), lib.entries[at].name);
  if (i % 5 == 4) {
    EXPECT_EQ(file_content(i), lib.data[at]) << i;
    return;
  }
  std::vector<unsigned char> compiled = compile_text(file_content(i), folder);
  EXPECT_EQ(plain_stream(std::string(compiled.begin(), compiled.end())), plain_stream(lib.data[at]))
      << i;
}

// Three runs over 300 files: a sound one, one with a refused file in the middle and a
// name that is not there further on, and one with a name given twice far apart. Each
// is checked against what taking the files in one by one must give, with one thread,
// and then every other number of threads must give exactly the same.
TEST(Intake, EveryNumberOfThreadsGivesTheRunOfOneByOne) {
  struct Scene {
    const char* what;
    int refused;     // the file that begins with 0x13, or -1
    int missing_at;  // where the argument nosuch.prg stands, or -1
    int twice;       // the file named again at the end, or -1
  };
  const Scene scenes[] = {
      {"sound", -1, -1, -1},
      {"refused in the middle", 150, 200, -1},
      {"a name twice", -1, -1, 10},
  };
  for (const Scene& scene : scenes) {
    ScratchDirectory dir;
    std::string old_library = sound_library({{"old.prg", "old", 9, 0x14}});
    dir.write("app.ilf", old_library);
    std::vector<std::string> args = write_files(dir);
    if (scene.refused >= 0) dir.write(file_name(scene.refused), "\x13 no");
    if (scene.missing_at >= 0) args.insert(args.begin() + scene.missing_at, "nosuch.prg");
    if (scene.twice >= 0) args.push_back(file_name(scene.twice));
    VarcRun one = update_with_jobs(args, "1");
    // What one by one must give: every file is taken in up to the first diagnostic,
    // the ones after it only opened; the listing shows the members taken in.
    int entered = scene.refused >= 0 ? scene.refused + 1 : FILES;
    std::string err;
    if (scene.refused >= 0)
      err = "varc: invalid file type - @\\" + upper(file_name(scene.refused)) + "\n" +
            "varc: cannot open @\\NOSUCH.PRG\n" + NOT_ALTERED;
    if (scene.twice >= 0)
      err = "varc: duplicate name " + file_name(scene.twice) + "\n" + NOT_ALTERED;
    std::string expected_err = with_cwd(err);
    EXPECT_EQ(expected_err, one.err) << scene.what;
    ASSERT_EQ(err.empty() ? 0 : 1, one.status) << scene.what << ": " << one.err;
    std::map<std::string, int> listed;  // name order
    for (int i = 0; i < entered; ++i) listed[file_name(i)] = i;
    size_t lines = 0;
    for (size_t at = one.out.find("  " + WHEN + "  "); at != std::string::npos;
         at = one.out.find("  " + WHEN + "  ", at + 1))
      ++lines;
    EXPECT_EQ(listed.size(), lines) << scene.what;
    if (err.empty()) {
      ParsedLibrary lib = parse_library(dir.read("app.ilf"));
      ASSERT_TRUE(lib.ok) << scene.what;
      ASSERT_EQ(static_cast<size_t>(FILES) + 1, lib.entries.size());
      size_t at = 0;
      for (const auto& member : listed) {
        expect_member(lib, at, member.second);
        ++at;
      }
      EXPECT_EQ("old.prg", lib.entries[at].name);
    } else {
      EXPECT_EQ(old_library, dir.read("app.ilf")) << scene.what;
    }
    std::string library_of_one = dir.read("app.ilf");
    for (const char* jobs : {"2", "3", "16", "256", static_cast<const char*>(nullptr)}) {
      dir.write("app.ilf", old_library);
      VarcRun many = update_with_jobs(args, jobs);
      std::string label = std::string(scene.what) + ", VARC_JOBS=" + (jobs ? jobs : "(unset)");
      EXPECT_EQ(one.err, many.err) << label;
      EXPECT_EQ(one.out, many.out) << label;
      EXPECT_EQ(one.status, many.status) << label;
      EXPECT_TRUE(library_of_one == dir.read("app.ilf")) << label;
      EXPECT_TRUE(stray_files().empty()) << label;
    }
  }
}

// Many more files than the intake's window holds for one, two or four threads, so that
// the workers fill it again and again while the main thread takes jobs back: every
// number of threads gives the same listing and byte for byte the same library, each
// member as taking its file in alone makes it.
TEST(Intake, ManyFilesGiveTheSameLibraryWithEveryNumberOfThreads) {
  constexpr int MANY = 2000;
  ScratchDirectory dir;
  std::vector<std::string> args = write_files(dir, MANY);
  unlink("app.ilf");
  VarcRun one = update_with_jobs(args, "1");
  ASSERT_EQ("", one.err);
  ASSERT_EQ(0, one.status);
  std::string library_of_one = dir.read("app.ilf");
  ParsedLibrary lib = parse_library(library_of_one);
  ASSERT_TRUE(lib.ok);
  ASSERT_EQ(static_cast<size_t>(MANY), lib.entries.size());
  std::map<std::string, int> by_name;
  for (int i = 0; i < MANY; ++i) by_name[file_name(i)] = i;
  // Compiled beside the many files, each compilation would search all of them again.
  ASSERT_EQ(0, mkdir("single", 0755));
  size_t at = 0;
  for (const auto& member : by_name) expect_member(lib, at++, member.second, "SINGLE\\");
  for (const char* jobs : {"2", "4", "16"}) {
    unlink("app.ilf");
    VarcRun many = update_with_jobs(args, jobs);
    EXPECT_EQ("", many.err) << jobs;
    EXPECT_EQ(0, many.status) << jobs;
    EXPECT_EQ(one.out, many.out) << jobs;
    EXPECT_TRUE(library_of_one == dir.read("app.ilf")) << jobs;
    EXPECT_TRUE(stray_files().empty()) << jobs;
  }
}

// A value of VARC_JOBS that is no number of threads is reported as a bad
// SOURCE_DATE_EPOCH is, and the library is not altered; an empty one is no value.
// Only `u` reads it.
TEST(Intake, AThreadCountThatIsNoNumberIsReported) {
  ScratchDirectory dir;
  std::string library = sound_library({{"old.prg", "old", 9, 0x14}});
  dir.write("x.prg", "X");
  for (const char* value : {"0", "257", "-2", "x", "3x", " 2", "2 ", "99999999999999999999"}) {
    dir.write("app.ilf", library);
    VarcRun run = update_with_jobs({"x.prg"}, value);
    EXPECT_EQ(std::string("varc: invalid VARC_JOBS - ") + value + "\n" + NOT_ALTERED, run.err)
        << value;
    EXPECT_EQ(1, run.status) << value;
    EXPECT_EQ(library, dir.read("app.ilf")) << value;
    EXPECT_TRUE(stray_files().empty()) << value;
  }
  dir.write("app.ilf", library);
  VarcRun empty = update_with_jobs({"x.prg"}, "");
  EXPECT_EQ("", empty.err);
  EXPECT_EQ(0, empty.status);
  Environment env = FIXED;
  env.push_back("VARC_JOBS=0");
  for (const char* command : {"t", "x", "d"}) {
    VarcRun run = run_varc({command, "app", "x.prg"}, env);
    EXPECT_EQ("", run.err) << command;
    EXPECT_EQ(0, run.status) << command;
  }
}

// Each file is read once: the member is made at its intake and written from memory.
TEST(Intake, EachFileIsReadOnce) {
  ScratchDirectory dir;
  std::vector<std::string> args = write_files(dir);
  for (const char* jobs : {"1", "8"}) {
    unlink("app.ilf");
    std::string log = dir.path() + "/calls.log";
    Environment env = FIXED;
    env.push_back(std::string("VARC_JOBS=") + jobs);
    env.push_back("VARC_FAULT_LOG=" + log);
    std::vector<std::string> command = {"u", "app"};
    command.insert(command.end(), args.begin(), args.end());
    VarcRun run = run_varc_faults(command, env);
    ASSERT_EQ("", run.err) << jobs;
    std::ifstream in(log);
    std::map<std::string, long> calls;
    std::string kind;
    long count;
    while (in >> kind >> count) calls[kind] = count;
    EXPECT_EQ(FILES, calls["read"]) << jobs;
  }
}

// A file that changed after its intake is read again when the library is written, and
// the member is what it gives then: changed times or another file in its place are
// not an error while the size stays; a size that changed is (as a test of `u`
// shows, with the file that is gone).
TEST(Intake, AFileChangedAfterItsIntakeIsReadAgain) {
  struct Change {
    const char* command;  // run by the test build's hook after the intake
    const char* file;
    std::string now;  // its content when the library is written
  };
  const Change changes[] = {
      {"touch -d 2001-02-03 src.prg", "src.prg", "A=1\n"},
      {"printf 'B=2\\n' > new && mv new src.prg", "src.prg", "B=2\n"},
      {"printf '\\024new' > new && mv new form.dat", "form.dat", "\x14new"},
      {"chmod 600 form.dat", "form.dat", "\x14old"},
  };
  for (const Change& change : changes) {
    ScratchDirectory dir;
    dir.write("src.prg", "A=1\n");
    dir.write("form.dat", "\x14old");
    Environment env = FIXED;
    env.push_back("VARC_HOOK=after-intake");
    env.push_back(std::string("VARC_HOOK_COMMAND=") + change.command);
    VarcRun run = run_varc_faults({"u", "app", "src.prg", "form.dat"}, env);
    EXPECT_EQ("", run.err) << change.command;
    ASSERT_EQ(0, run.status) << change.command;
    ParsedLibrary lib = parse_library(dir.read("app.ilf"));
    ASSERT_TRUE(lib.ok);
    ASSERT_EQ(2u, lib.entries.size());
    bool form_changed = std::string(change.file) == "form.dat";
    EXPECT_EQ(form_changed ? change.now : "\x14old", lib.data[0]) << change.command;
    std::vector<unsigned char> compiled = compile_text(form_changed ? "A=1\n" : change.now);
    EXPECT_EQ(plain_stream(std::string(compiled.begin(), compiled.end())),
              plain_stream(lib.data[1]))
        << change.command;
  }
}

}  // namespace

// Runs that overlap. The tool was designed for a machine that runs one program at a
// time; here many runs may change one library at once, and none may lose another's
// work: writers take turns on the library, readers only ever see a complete library,
// and two live runs never share a work file, not even when their process numbers (the
// process id cut to 16 bits) are the same.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/rewrite_support.h"
#include "tests/same_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

const char* const NOT_ALTERED = "varc: fatal errors - library not altered\n";
const std::string BASE_DATA =
    "\x14"
    "base member" +
    std::string(70000, 'b');
const std::string BASE_LIBRARY = sound_library({{"base.dat", BASE_DATA, 7, 0x14}});

// A stored member large enough that writing the library takes a while.
std::string member_data(int i) {
  return "\x14"
         "member " +
         std::to_string(i) + std::string(200000, static_cast<char>('a' + i));
}

bool all_ended(const std::vector<RunningProgram>& programs) {
  for (const RunningProgram& program : programs)
    if (!program_has_ended(program)) return false;
  return true;
}

// While the writers run, lists the library and extracts its first member again and
// again, at least once; every run must see a complete library.
void read_while_writing(const std::vector<RunningProgram>& writers) {
  do {
    VarcRun table = run_varc({"t", "app"});
    EXPECT_EQ("", table.err);
    EXPECT_NE(std::string::npos, table.out.find("  base.dat\n"));
    VarcRun extract = run_varc({"x", "app", "out/base.dat"});
    EXPECT_EQ("", extract.err);
    EXPECT_TRUE(same_bytes(ScratchDirectory::read("out/base.dat"), BASE_DATA));
  } while (!all_ended(writers));
}

struct WriterRace {
  const char* what;
  bool library_exists;
};

TEST(ConcurrentRuns, ManyWritersOfOneLibraryAllKeepTheirMembers) {
  const WriterRace races[] = {{"library exists", true}, {"library created by the race", false}};
  const int WRITERS = 16;
  for (const WriterRace& race : races) {
    ScratchDirectory dir;
    ASSERT_EQ(0, mkdir("out", 0755));
    if (race.library_exists) dir.write("app.ilf", BASE_LIBRARY);
    for (int i = 0; i < WRITERS; ++i) dir.write("m" + std::to_string(i) + ".dat", member_data(i));
    std::vector<RunningProgram> writers;
    for (int i = 0; i < WRITERS; ++i)
      writers.push_back(
          start_program(varc_binary(), {"u", "app", "m" + std::to_string(i) + ".dat"}));
    if (race.library_exists) read_while_writing(writers);
    for (RunningProgram& writer : writers) {
      VarcRun run = finish_program(writer);
      EXPECT_EQ("", run.err) << race.what;
      EXPECT_EQ(0, run.status) << race.what;
    }
    std::string bytes = dir.read("app.ilf");
    ParsedLibrary lib = parse_library(bytes);
    ASSERT_TRUE(lib.ok) << race.what;
    EXPECT_TRUE(is_canonical(lib, bytes.size())) << race.what;
    size_t first = race.library_exists ? 1 : 0;
    ASSERT_EQ(first + WRITERS, lib.entries.size()) << race.what;
    if (race.library_exists) {
      EXPECT_TRUE(same_bytes(lib.data[0], BASE_DATA));
    }
    // m0.dat, m1.dat, m10.dat ... m9.dat: byte order of the names.
    for (size_t at = first; at < lib.entries.size(); ++at) {
      int i = std::stoi(lib.entries[at].name.substr(1));
      EXPECT_TRUE(same_bytes(lib.data[at], member_data(i)))
          << race.what << ": " << lib.entries[at].name;
    }
    EXPECT_TRUE(stray_files().empty()) << race.what;
  }
}

TEST(ConcurrentRuns, RunsOnDifferentLibrariesInOneDirectory) {
  ScratchDirectory dir;
  const int RUNS = 8;
  std::vector<RunningProgram> runs;
  for (int i = 0; i < RUNS; ++i) {
    dir.write("m" + std::to_string(i) + ".dat", member_data(i));
    runs.push_back(start_program(
        varc_binary(), {"u", "lib" + std::to_string(i), "m" + std::to_string(i) + ".dat"}));
  }
  for (int i = 0; i < RUNS; ++i) {
    VarcRun run = finish_program(runs[i]);
    EXPECT_EQ("", run.err);
    ParsedLibrary lib = parse_library(dir.read("lib" + std::to_string(i) + ".ilf"));
    ASSERT_TRUE(lib.ok) << i;
    ASSERT_EQ(1u, lib.entries.size()) << i;
    EXPECT_TRUE(same_bytes(lib.data[0], member_data(i))) << i;
  }
  EXPECT_TRUE(stray_files().empty());
}

// Two runs of the test build told to use the same process number, as two processes
// whose ids differ by a multiple of 65536 are: both name their work file ltmp4d2.$$$.
const std::string SHARED_NUMBER = "VARC_PROCESS_NUMBER=4d2";
const std::string SHARED_WORK_FILE = "ltmp4d2.$$$";

bool wait_for_file(const char* name) {
  for (int i = 0; i < 2000; ++i) {
    if (access(name, F_OK) == 0) return true;
    usleep(5000);
  }
  return false;
}

struct SecondRun {
  const char* what;
  std::vector<std::string> args;
  std::string library;  // its library before and after: untouched
};

TEST(ConcurrentRuns, ASecondRunWithTheSameWorkFileNameKeepsOff) {
  const SecondRun seconds[] = {
      {"u creating another library", {"u", "other", "b.dat"}, "<missing>"},
      {"d on another library", {"d", "other", "base.dat"}, BASE_LIBRARY},
      {"u on the same library", {"u", "app", "b.dat"}, BASE_LIBRARY},
  };
  for (const SecondRun& second : seconds) {
    ScratchDirectory dir;
    dir.write("app.ilf", BASE_LIBRARY);
    if (second.library != "<missing>") dir.write("other.ilf", second.library);
    dir.write("a.dat", member_data(1));
    dir.write("b.dat", member_data(2));
    // The first run stops after its intake, its work file created, until told to go on
    // (or ten seconds have passed, so that a failing test leaves no run behind).
    RunningProgram first = start_program(varc_faults_binary(), {"u", "app", "a.dat"},
                                         {SHARED_NUMBER, "VARC_HOOK=after-intake",
                                          "VARC_HOOK_COMMAND=touch paused; for i in $(seq 1000); "
                                          "do [ -e go ] && break; sleep 0.01; done"});
    ASSERT_TRUE(wait_for_file("paused")) << second.what;
    ASSERT_EQ(0, access(SHARED_WORK_FILE.c_str(), F_OK)) << second.what;
    VarcRun run = run_program(varc_faults_binary(), second.args, {SHARED_NUMBER});
    EXPECT_EQ("varc: cannot open " + SHARED_WORK_FILE + "\n", run.err) << second.what;
    EXPECT_EQ(1, run.status) << second.what;
    if (second.args[1] == "other") {
      EXPECT_TRUE(same_bytes(dir.read("other.ilf"), second.library)) << second.what;
    }
    dir.write("go", "");
    VarcRun first_run = finish_program(first);
    EXPECT_EQ("", first_run.err) << second.what;
    EXPECT_EQ(0, first_run.status) << second.what;
    ParsedLibrary lib = parse_library(dir.read("app.ilf"));
    ASSERT_TRUE(lib.ok) << second.what;
    ASSERT_EQ(2u, lib.entries.size()) << second.what;
    EXPECT_EQ("a.dat", lib.entries[0].name) << second.what;
    EXPECT_TRUE(same_bytes(lib.data[0], member_data(1))) << second.what;
    EXPECT_TRUE(same_bytes(lib.data[1], BASE_DATA)) << second.what;
    EXPECT_TRUE(stray_files().empty()) << second.what;
  }
}

TEST(ConcurrentRuns, ALeftoverWorkFileOfTheSameNameIsTakenOver) {
  ScratchDirectory dir;
  dir.write("app.ilf", BASE_LIBRARY);
  dir.write("a.dat", member_data(1));
  dir.write(SHARED_WORK_FILE, "left by a run that was killed");
  VarcRun run = run_program(varc_faults_binary(), {"u", "app", "a.dat"}, {SHARED_NUMBER});
  EXPECT_EQ("", run.err);
  ParsedLibrary lib = parse_library(dir.read("app.ilf"));
  ASSERT_TRUE(lib.ok);
  EXPECT_EQ(2u, lib.entries.size());
  EXPECT_TRUE(stray_files().empty());
}

TEST(ConcurrentRuns, AWorkFileSwappedBeforeTheReplacementIsNeitherRenamedNorRemoved) {
  ScratchDirectory dir;
  dir.write("app.ilf", BASE_LIBRARY);
  dir.write("a.dat", member_data(1));
  VarcRun run = run_program(
      varc_faults_binary(), {"u", "app", "a.dat"},
      {SHARED_NUMBER, "VARC_HOOK=before-replace",
       "VARC_HOOK_COMMAND=echo another run > other && mv other '" + SHARED_WORK_FILE + "'"});
  EXPECT_EQ(std::string("varc: cannot replace app.ilf\n") + NOT_ALTERED, run.err);
  EXPECT_EQ(1, run.status);
  EXPECT_TRUE(same_bytes(dir.read("app.ilf"), BASE_LIBRARY));
  EXPECT_EQ("another run\n", dir.read(SHARED_WORK_FILE));
}

}  // namespace

// `u` killed with SIGKILL at many moments of writing a large library: at the named
// moments of the test build (after the intake, just before and just after the
// replacement), when the work file has reached given fractions of the new library,
// and at delays spread over a whole run. A killed run cannot clean up, yet after each
// kill the library must be complete, the old one or the new one and never a mixture
// or missing; only the killed run's work file may remain, and the next run in the
// directory must work as if it were not there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "tests/rewrite_support.h"
#include "tests/same_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

const Environment FIXED = {"SOURCE_DATE_EPOCH=573747429", "TZ=GMT0"};
const off_t MEMBER_SIZE = off_t{8} << 20;
const int KILLED = 128 + SIGKILL;

// The library of three large members, `u` of a fourth, and both libraries' bytes.
// The library lies in `library_dir_` ("" for the working directory).
class Crash : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"big1.dat", "big2.dat", "big3.dat", "new.dat"})
      ASSERT_TRUE(write_sparse(name, MEMBER_SIZE));
    ASSERT_EQ(
        0, run_varc({"u", library_dir_ + "app", "big1.dat", "big2.dat", "big3.dat"}, FIXED).status);
    old_ = dir_.read(library_path());
    // The tool only ever reads the old library's file, so a second name keeps it.
    ASSERT_EQ(0, link(library_path().c_str(), (library_dir_ + "old.ilf").c_str()));
    auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(0, run_varc(update_args(), FIXED).status);
    run_time_ = std::chrono::steady_clock::now() - start;
    new_ = dir_.read(library_path());
    ASSERT_NE(old_.size(), new_.size());
    restore_old_library();
  }

  std::vector<std::string> update_args() const { return {"u", library_dir_ + "app", "new.dat"}; }
  std::string library_path() const { return library_dir_ + "app.ilf"; }

  void restore_old_library() {
    unlink(library_path().c_str());
    ASSERT_EQ(0, link((library_dir_ + "old.ilf").c_str(), library_path().c_str()));
  }

  // Checks the state that a run killed (or ended) with `status` left, removes the work
  // file it left, and puts the old library back for the next trial.
  void check_after_kill(pid_t pid, int status, const std::string& when) {
    std::string now = dir_.read(library_path());
    bool is_old = now == old_, is_new = now == new_;
    EXPECT_TRUE(is_old || is_new) << when << ": the library is "
                                  << (now == "<missing>" ? "missing" : "a mixture");
    EXPECT_TRUE(status == KILLED || (status == 0 && is_new)) << when << ": status " << status;
    for (const std::string& name : stray_files()) {
      EXPECT_TRUE(name == work_file_name(pid) && is_old) << when << ": " << name << " left";
      unlink(name.c_str());
    }
    restore_old_library();
  }

  // Runs `u` and kills it as soon as `ready` says so (or once it has ended).
  template <typename Ready>
  void kill_when(Ready ready, const std::string& when) {
    RunningProgram program = start_program(varc_binary(), update_args(), FIXED);
    while (!ready(program) && !program_has_ended(program)) {
    }
    kill(program.pid, SIGKILL);
    pid_t pid = program.pid;
    VarcRun run = finish_program(program);
    check_after_kill(pid, run.status, when);
  }

  ScratchDirectory dir_;
  std::string library_dir_;
  std::string old_;
  std::string new_;
  std::chrono::steady_clock::duration run_time_{};
};

TEST_F(Crash, KilledAtTheNamedMomentsOfTheRewrite) {
  struct Moment {
    const char* hook;
    bool library_is_new;
    bool work_file_stays;
  };
  const Moment moments[] = {{"after-intake", false, true},
                            {"before-replace", false, true},
                            {"after-replace", true, false}};
  for (const Moment& moment : moments) {
    RunningProgram program =
        start_program(varc_faults_binary(), update_args(),
                      {FIXED[0], FIXED[1], std::string("VARC_HOOK=") + moment.hook,
                       "VARC_HOOK_COMMAND=kill -9 $PPID"});
    pid_t pid = program.pid;
    VarcRun run = finish_program(program);
    EXPECT_EQ(KILLED, run.status) << moment.hook;
    EXPECT_TRUE(same_bytes(dir_.read("app.ilf"), moment.library_is_new ? new_ : old_))
        << moment.hook;
    std::vector<std::string> left = stray_files();
    EXPECT_EQ(moment.work_file_stays ? std::vector<std::string>{work_file_name(pid)}
                                     : std::vector<std::string>{},
              left)
        << moment.hook;
    for (const std::string& name : left) unlink(name.c_str());
    restore_old_library();
  }
}

TEST_F(Crash, KilledAsTheWorkFileGrows) {
  for (int eighths : {0, 1, 2, 4, 6, 7, 8}) {
    off_t threshold = static_cast<off_t>(new_.size()) * eighths / 8;
    kill_when([threshold](
                  const RunningProgram& p) { return size_of(work_file_name(p.pid)) >= threshold; },
              "work file at " + std::to_string(eighths) + "/8");
  }
}

TEST_F(Crash, KilledAtDelaysSpreadOverARun) {
  const int STEPS = 12;
  for (int step = 0; step <= STEPS; ++step) {
    auto delay = run_time_ * step / (STEPS - 2);  // the last two fall after a normal end
    auto deadline = std::chrono::steady_clock::now() + delay;
    kill_when(
        [deadline](const RunningProgram&) { return std::chrono::steady_clock::now() >= deadline; },
        "after " +
            std::to_string(std::chrono::duration_cast<std::chrono::microseconds>(delay).count()) +
            " us");
  }
}

TEST_F(Crash, TheNextRunIsNotConfusedByTheKilledRunsWorkFile) {
  RunningProgram killed = start_program(
      varc_faults_binary(), update_args(),
      {FIXED[0], FIXED[1], "VARC_HOOK=before-replace", "VARC_HOOK_COMMAND=kill -9 $PPID"});
  std::string leftover = work_file_name(killed.pid);
  ASSERT_EQ(KILLED, finish_program(killed).status);
  ASSERT_TRUE(same_bytes(dir_.read(leftover), new_)) << "the complete new library, never renamed";
  // The next run gets the leftover under its own work-file name, as a run whose
  // process number repeats the killed one's would find it.
  VarcRun next = run_program(varc_binary(), update_args(), FIXED, [leftover](pid_t pid) {
    if (rename(leftover.c_str(), work_file_name(pid).c_str()) != 0) _exit(99);
  });
  EXPECT_EQ("", next.err);
  EXPECT_EQ(0, next.status);
  EXPECT_TRUE(same_bytes(dir_.read("app.ilf"), new_));
  EXPECT_TRUE(stray_files().empty());
  VarcRun table = run_varc({"t", "app"}, FIXED);
  EXPECT_EQ("", table.err);
}

// The library on another file system: the new library reaches it through a copy
// file beside it, which a kill leaves behind, as it leaves the work file; the next run
// that makes a copy there removes it, as nothing else would.
class CrashAcrossFileSystems : public Crash {
 protected:
  void SetUp() override {
    if (!other_.usable()) GTEST_SKIP() << "no second file system beside the scratch directory";
    library_dir_ = other_.path() + "/";
    Crash::SetUp();
  }

  OtherFileSystemDirectory other_;
};

TEST_F(CrashAcrossFileSystems, KilledWhileTheCopyIsWrittenAndTheNextRunWorks) {
  off_t half = static_cast<off_t>(new_.size()) / 2;
  const std::string& other = other_.path();
  RunningProgram program = start_program(varc_binary(), update_args(), FIXED);
  bool caught = false;
  while (!caught && !program_has_ended(program)) {
    std::vector<std::string> copies = stray_files(other);
    caught = !copies.empty() && size_of(other + "/" + copies[0]) >= half;
  }
  kill(program.pid, SIGKILL);
  pid_t pid = program.pid;
  VarcRun run = finish_program(program);
  if (!caught) GTEST_SKIP() << "the copy was never seen half written";
  EXPECT_EQ(KILLED, run.status);
  EXPECT_TRUE(same_bytes(dir_.read(library_path()), old_));
  EXPECT_EQ(std::vector<std::string>{work_file_name(pid)}, stray_files());
  std::vector<std::string> copies = stray_files(other);
  ASSERT_EQ(1u, copies.size());
  VarcRun next = run_varc(update_args(), FIXED);
  EXPECT_EQ("", next.err);
  EXPECT_TRUE(same_bytes(dir_.read(library_path()), new_));
  EXPECT_TRUE(stray_files(other).empty()) << "the killed run's copy is taken away";
}

}  // namespace

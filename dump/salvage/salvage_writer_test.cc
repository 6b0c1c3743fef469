#include "dump/salvage/salvage_writer.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/dos_paths.h"
#include "platform/host/faults_control.h"
#include "platform/host/host_calls.h"
#include "platform/host/host_clock.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_input.h"

namespace {

// The names in the working directory, sorted.
std::vector<std::string> names_here() {
  std::vector<std::string> names;
  DIR* dir = opendir(".");
  for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A library out of order, with a gap, a member that the plan drops and one of data
// larger than the streams' buffer, so that it is written in several host calls.
std::string messy_library() {
  std::string big = "\x16" + std::string(200000, 'b');
  return library_bytes(3,
                       {{"z.frm", 0x14, 7, 120, 2},
                        {"gone.frm", 0x14, 8, 900000, 2},
                        {"big.frm", 0x16, 9, 123, static_cast<int32_t>(big.size())}},
                       std::string(32, '.') + "\x14z" + "." + big);
}

// What the plan keeps of messy_library, as varc writes it: in name order, back to back.
std::string salvaged_messy_library() {
  return sound_library(
      {{"big.frm", "\x16" + std::string(200000, 'b'), 9, 0x16}, {"z.frm", "\x14z", 7, 0x14}});
}

struct Salvage {
  bool written;
  std::string problem;
};

Salvage salvage(const std::string& bytes, const std::string& path, unsigned mode = 0644) {
  MemoryInput memory(bytes);
  SalvagePlan plan;
  EXPECT_TRUE(plan_salvage(memory.input(), plan));
  Salvage done;
  done.written = write_salvaged_library(memory.input(), plan, path, mode, done.problem);
  return done;
}

TEST(SalvageWriter, WritesTheKeptMembersAsVarcWritesALibrary) {
  ScratchDirectory dir;
  Salvage done = salvage(messy_library(), "new.ilf", 0640);
  ASSERT_TRUE(done.written) << done.problem;
  EXPECT_TRUE(salvaged_messy_library() == dir.read("new.ilf"));
  EXPECT_EQ(std::vector<std::string>{"new.ilf"}, names_here());
  struct stat status;
  ASSERT_EQ(0, stat("new.ilf", &status));
  EXPECT_EQ(0640u, status.st_mode & 0777);
}

// No file that is there is ever replaced, not even one that is created while the
// salvage writes (at the moment before the claim); the work file goes.
TEST(SalvageWriter, NeverOverAFileThatIsThere) {
  ScratchDirectory dir;
  dir.write("NEW.ILF", "mine");
  Salvage done = salvage(messy_library(), "new.ilf");
  EXPECT_FALSE(done.written);
  EXPECT_EQ("new.ilf exists: a salvage never overwrites a file", done.problem);
  EXPECT_EQ(std::vector<std::string>{"NEW.ILF"}, names_here());
  EXPECT_EQ("mine", dir.read("NEW.ILF"));

  setenv("VARC_HOOK", "before-claim", 1);
  setenv("VARC_HOOK_COMMAND", "echo theirs > late.ilf", 1);
  done = salvage(messy_library(), "late.ilf");
  unsetenv("VARC_HOOK");
  unsetenv("VARC_HOOK_COMMAND");
  reset_dos_view();
  EXPECT_FALSE(done.written);
  EXPECT_EQ("late.ilf exists: a salvage never overwrites a file", done.problem);
  EXPECT_TRUE("theirs\n" == dir.read("late.ilf"));
  EXPECT_EQ((std::vector<std::string>{"NEW.ILF", "late.ilf"}), names_here());
}

// A work-file name that is taken is passed over, and the file of that name left alone.
TEST(SalvageWriter, PassesOverAWorkFileNameThatIsTaken) {
  ScratchDirectory dir;
  char taken[16];
  snprintf(taken, sizeof taken, "vsal%04x.$$$", process_number());
  dir.write(taken, "someone's");
  Salvage done = salvage(messy_library(), "new.ilf");
  ASSERT_TRUE(done.written) << done.problem;
  EXPECT_EQ("someone's", dir.read(taken));
  EXPECT_EQ((std::vector<std::string>{"new.ilf", taken}), names_here());
}

// A library that cannot be read to the end, or a place that cannot be written, leaves
// nothing behind.
TEST(SalvageWriter, AFailedSalvageLeavesNothing) {
  ScratchDirectory dir;
  dir.write("app.ilf", messy_library());
  LibraryFile file;
  std::string problem;
  ASSERT_TRUE(open_library_file("app.ilf", file, problem)) << problem;
  DumpInput input;
  ASSERT_TRUE(make_dump_input(file, input));
  SalvagePlan plan;
  ASSERT_TRUE(plan_salvage(input, plan));
  ASSERT_EQ(0, truncate("app.ilf", 2000));  // big.frm is cut short after the plan
  EXPECT_FALSE(write_salvaged_library(input, plan, "new.ilf", 0644, problem));
  EXPECT_EQ("read error on app.ilf: the file has become shorter", problem);
  close_library_file(file);
  EXPECT_EQ(std::vector<std::string>{"app.ilf"}, names_here());

  Salvage done = salvage(messy_library(), "nosuch/new.ilf");
  EXPECT_FALSE(done.written);
  EXPECT_EQ("cannot create nosuch/new.ilf: No such file or directory", done.problem);
}

// A fault walked over every host call of a salvage, failing that call alone or that
// call and every later one of its kind: each run either puts the whole new library in
// place or says why not and leaves no file behind.
void walk_every_failed_call(ScratchDirectory& dir, FaultSpan span) {
  const std::string expected = salvaged_messy_library();
  fault_reset();
  ASSERT_TRUE(salvage(messy_library(), "new.ilf").written);
  std::vector<long> calls;
  for (int kind = 0; kind < FAULT_KIND_COUNT; ++kind)
    calls.push_back(fault_calls(static_cast<FaultKind>(kind)));
  EXPECT_GT(calls[FAULT_WRITE], 2);
  EXPECT_GT(calls[FAULT_FLUSH], 0);
  EXPECT_GT(calls[FAULT_RENAME], 0);
  int failed = 0;
  for (int kind = 0; kind < FAULT_KIND_COUNT; ++kind) {
    for (long nth = 1; nth <= calls[kind]; ++nth) {
      ASSERT_EQ(0, unlink("new.ilf"));
      reset_dos_view();
      fault_reset();
      fault_arm(static_cast<FaultKind>(kind), nth, kind == FAULT_WRITE ? ENOSPC : EIO, span);
      Salvage done = salvage(messy_library(), "new.ilf");
      fault_reset();
      std::string what = std::string(fault_kind_name(static_cast<FaultKind>(kind))) + " " +
                         std::to_string(nth) + " " + fault_span_name(span) + ": " + done.problem;
      if (done.written) {
        EXPECT_TRUE(expected == dir.read("new.ilf")) << what;
        EXPECT_EQ(std::vector<std::string>{"new.ilf"}, names_here()) << what;
      } else {
        ++failed;
        EXPECT_NE("", done.problem) << what;
        EXPECT_EQ(std::vector<std::string>{}, names_here()) << what;
        dir.write("new.ilf", "");  // for the unlink of the next run
      }
    }
  }
  EXPECT_GT(failed, 5);
}

TEST(SalvageWriter, EveryFailedCallLeavesTheWholeLibraryOrNothing) {
  for (FaultSpan span : {FAULT_ONCE, FAULT_FROM_THEN_ON}) {
    ScratchDirectory dir;
    walk_every_failed_call(dir, span);
  }
}

// The host's file system, but one that cannot rename only onto a free name, as some
// file systems cannot: the salvage claims the name and renames over the claim.
int cannot_rename_so(const char*, const char*) {
  errno = EINVAL;
  return -1;
}

TEST(SalvageWriter, WhereNoRenameRefusesATakenNameAClaimIsMade) {
  ScratchDirectory dir;
  static FileSystem claiming = host_file_system();
  claiming.rename_no_replace = cannot_rename_so;
  struct Using {
    Using() { use_file_system(&claiming); }
    ~Using() { use_file_system(nullptr); }
  } using_it;
  Salvage done = salvage(messy_library(), "new.ilf");
  EXPECT_TRUE(done.written) << done.problem;
  EXPECT_TRUE(salvaged_messy_library() == dir.read("new.ilf"));
  EXPECT_EQ(std::vector<std::string>{"new.ilf"}, names_here());

  done = salvage(messy_library(), "new.ilf");
  EXPECT_FALSE(done.written);
  EXPECT_EQ("new.ilf exists: a salvage never overwrites a file", done.problem);
  EXPECT_TRUE(salvaged_messy_library() == dir.read("new.ilf"));
  EXPECT_EQ(std::vector<std::string>{"new.ilf"}, names_here());

  for (FaultSpan span : {FAULT_ONCE, FAULT_FROM_THEN_ON}) {
    ASSERT_EQ(0, unlink("new.ilf"));
    reset_dos_view();
    walk_every_failed_call(dir, span);
  }
}

}  // namespace

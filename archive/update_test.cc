#include "archive/update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/faults_control.h"
#include "tests/scratch_directory.h"
#include "tests/support/memory_scratch_directory.h"

namespace {

// Files of a few KiB in the directory `in`: sources, and every third one a stored
// form.
std::vector<std::string> write_files(int count) {
  std::vector<std::string> names;
  MemoryScratchDirectory::make_directory("in");
  for (int i = 0; i < count; ++i) {
    std::string name = "in/f" + std::to_string(i) + (i % 3 == 2 ? ".dat" : ".prg");
    std::string text = i % 3 == 2 ? "\x14" : "";
    while (text.size() < 2000 + 37 * static_cast<size_t>(i))
      text += "PRICE = ITEM.COST * " + std::to_string(i) + " ! a line\n";
    MemoryScratchDirectory::write(name, text);
    names.push_back(name);
  }
  return names;
}

// The members that the budget for buffered bytes has no room for are made again from
// their files when the library is written: the library is the same as when every one
// was buffered, only those files are read twice, and every byte of room comes back.
TEST(Update, MembersPastTheBudgetAreMadeAgainFromTheirFiles) {
  MemoryScratchDirectory dir;
  std::vector<std::string> files = write_files(40);
  std::vector<char*> names;
  for (std::string& name : files) names.push_back(&name[0]);
  names.push_back(nullptr);
  setenv("SOURCE_DATE_EPOCH", "573747429", 1);
  struct Budget {
    int64_t bytes;
    const char* jobs;
  };
  const Budget budgets[] = {{BUFFERED_BYTES_LIMIT, "1"},
                            {BUFFERED_BYTES_LIMIT, "4"},
                            {20000, "1"},
                            {20000, "4"},
                            {0, "3"}};
  std::string first_library;
  for (const Budget& budget : budgets) {
    dir.remove("app.ilf");
    reset_dos_view();
    setenv("VARC_JOBS", budget.jobs, 1);
    ::Run run;
    run.buffered_room.left = budget.bytes;
    fault_reset();
    update_command(run, "app.ilf", names.data());
    long reads = fault_calls(FAULT_READ);
    EXPECT_EQ(0u, run.diagnostics.error_count);
    EXPECT_EQ(budget.bytes, run.buffered_room.left.load()) << "all the room comes back";
    if (budget.bytes == BUFFERED_BYTES_LIMIT)
      EXPECT_EQ(40, reads) << budget.jobs;
    else
      EXPECT_LT(40 + (budget.bytes == 0 ? 39 : 0), reads) << budget.bytes << " " << budget.jobs;
    std::string library = dir.read("app.ilf");
    if (first_library.empty()) first_library = library;
    EXPECT_TRUE(library == first_library) << budget.bytes << " " << budget.jobs;
  }
  unsetenv("VARC_JOBS");
  unsetenv("SOURCE_DATE_EPOCH");
  fault_reset();
}

// The DOS path of a file in the scratch directory, as the diagnostics give it.
std::string dos_path_of(const std::string& name) {
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd) == nullptr) return "";
  std::string path = std::string("C:") + cwd + "/" + name;
  for (char& c : path)
    c = c == '/' ? '\\' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return path;
}

// Files changed between the intake and the write-out are found out alike whether the
// write-out looks at them itself or the intake's threads look ahead of it, and whether
// their members were buffered at intake or are produced again: with half the room,
// the later half of the files is not buffered. A file grown is a synchronization
// error; one gone cannot be opened (which is reported even after a first diagnostic);
// one touched, or changed to other bytes of the same size, gives the member as the
// file now is.
TEST(Update, FilesChangedAfterTheIntakeAreFoundOnEveryThread) {
  ScratchDirectory dir;
  constexpr int FILES = 600;
  std::vector<std::string> files;
  int64_t total_bytes = 0;
  mkdir("in", 0755);
  for (int i = 0; i < FILES; ++i) {
    char name[32];
    snprintf(name, sizeof name, "in/f%04d.%s", i, i % 5 == 4 ? "dat" : "prg");
    std::string text = i % 5 == 4 ? "\x14stored " : "TOTAL = TOTAL + 1 ! line\n";
    ScratchDirectory::write(name, text + std::to_string(i) + "\n");
    files.push_back(name);
    total_bytes += static_cast<int64_t>(text.size() + std::to_string(i).size() + 1);
  }
  std::vector<char*> names;
  for (std::string& name : files) names.push_back(&name[0]);
  names.push_back(nullptr);
  setenv("SOURCE_DATE_EPOCH", "573747429", 1);
  const std::string not_altered = "varc: fatal errors - library not altered\n";
  struct Change {
    const char* command;  // after the intake
    std::string err;
  };
  const Change changes[] = {
      {"true", ""},
      {"printf 'B=2\\n' >> in/f0500.prg",
       "varc: file synchronization error " + dos_path_of("in/f0500.prg") + "\n" + not_altered},
      {"printf 'B=2\\n' >> in/f0100.prg",
       "varc: file synchronization error " + dos_path_of("in/f0100.prg") + "\n" + not_altered},
      {"rm in/f0100.prg in/f0450.prg", "varc: cannot open " + dos_path_of("in/f0100.prg") +
                                           "\nvarc: cannot open " + dos_path_of("in/f0450.prg") +
                                           "\n" + not_altered},
      {"touch -d 2001-01-01 in/f0050.prg in/f0550.prg", ""},
      {"sed -i s/stored/STORED/ in/f0099.dat in/f0599.dat", ""},
  };
  // The library of the files as they stand when the write-out reads them.
  auto library_now = [&]() {
    unlink("fresh.ilf");
    reset_dos_view();
    ::Run fresh;
    testing::internal::CaptureStdout();
    update_command(fresh, "fresh.ilf", names.data());
    testing::internal::GetCapturedStdout();
    return fresh.diagnostics.error_count == 0 ? ScratchDirectory::read("fresh.ilf") : "<failed>";
  };
  // The intake takes room for a file's own size as it reads it.
  int64_t half_room = total_bytes / 2;
  ASSERT_EQ(0, system("cp -r in saved"));
  setenv("VARC_HOOK", "after-intake", 1);
  for (const Change& change : changes) {
    for (int64_t room : {BUFFERED_BYTES_LIMIT, half_room}) {
      for (const char* jobs : {"1", "2", "5"}) {
        std::string what =
            std::string(change.command) + ", room " + std::to_string(room) + ", VARC_JOBS " + jobs;
        ASSERT_EQ(0, system("rm -rf in && cp -r saved in"));
        unlink("app.ilf");
        reset_dos_view();
        setenv("VARC_JOBS", jobs, 1);
        setenv("VARC_HOOK_COMMAND", change.command, 1);
        ::Run run;
        run.buffered_room.left = room;
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        update_command(run, "app.ilf", names.data());
        std::string err = testing::internal::GetCapturedStderr();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(change.err, err) << what;
        EXPECT_EQ(room, run.buffered_room.left.load()) << what << ": all the room comes back";
        unsetenv("VARC_HOOK_COMMAND");
        unsetenv("VARC_JOBS");
        std::string made = change.err.empty() ? ScratchDirectory::read("app.ilf") : "<failed>";
        if (change.err.empty()) {
          EXPECT_TRUE(made == library_now()) << what;
        } else {
          EXPECT_NE(0, access("app.ilf", F_OK)) << what << ": no library was made";
        }
      }
    }
  }
  unsetenv("VARC_HOOK");
  unsetenv("SOURCE_DATE_EPOCH");
}

}  // namespace

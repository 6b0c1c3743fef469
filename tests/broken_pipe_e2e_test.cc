// A reader of the listing that has gone away: the standard output is a pipe that
// nobody reads any more (`varc u app *.prg | head -1`). The listing only tells of the
// run; losing it must neither end the run half-way, with the library left as it was
// and the work file behind, nor end it by a signal after the library was replaced.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/rewrite_support.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

// Makes the run's standard output a pipe whose reading end is already closed, with
// the broken-pipe signal as a shell leaves it to its commands.
void output_nobody_reads(pid_t) {
  signal(SIGPIPE, SIG_DFL);
  int ends[2];
  if (pipe(ends) != 0 || close(ends[0]) != 0 || dup2(ends[1], 1) < 0) _exit(99);
  close(ends[1]);
}

struct Case {
  const char* what;
  int members;  // enough of them fill the output buffer while the library is written
};

TEST(BrokenPipe, AReaderOfTheListingThatHasGoneDoesNotEndTheRun) {
  const Case cases[] = {{"listing written at the end of the run", 1},
                        {"listing written while the library is", 300}};
  for (const Case& c : cases) {
    ScratchDirectory dir;
    std::vector<std::string> args = {"u", "app"};
    for (int i = 0; i < c.members; ++i) {
      std::string name = "m" + std::to_string(i) + ".dat";
      dir.write(name, "\x14" + std::to_string(i));
      args.push_back(name);
    }
    VarcRun run = run_program(varc_binary(), args, {}, output_nobody_reads);
    EXPECT_EQ("", run.err) << c.what;
    EXPECT_EQ(0, run.status) << c.what;
    ParsedLibrary lib = parse_library(dir.read("app.ilf"));
    ASSERT_TRUE(lib.ok) << c.what;
    EXPECT_EQ(static_cast<size_t>(c.members), lib.entries.size()) << c.what;
    EXPECT_TRUE(stray_files().empty()) << c.what;
  }
}

}  // namespace

// The standard streams gone wrong: an output pipe that nobody reads any more (`varc u
// app *.prg | head -1`), and a run started with one of its three standard descriptors
// closed (`>&-`). The listing only tells of the run; losing it must neither end the run
// half-way, with the work file left behind, nor end it by a signal after the library
// was replaced, and no file the run opens may take a closed descriptor's place and
// receive the listing. A standard output closed from the start is one that cannot be
// written: the run says so and fails, though the library was replaced.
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

// `u app` of `count` small stored files, made in the working directory.
std::vector<std::string> update_of_members(int count) {
  std::vector<std::string> args = {"u", "app"};
  for (int i = 0; i < count; ++i) {
    std::string name = "m" + std::to_string(i) + ".dat";
    ScratchDirectory::write(name, "\x14" + std::to_string(i));
    args.push_back(name);
  }
  return args;
}

// The library holds the `count` members of update_of_members, each with its data.
void expect_members(int count, const std::string& what) {
  ParsedLibrary lib = parse_library(ScratchDirectory::read("app.ilf"));
  ASSERT_TRUE(lib.ok) << what;
  ASSERT_EQ(static_cast<size_t>(count), lib.entries.size()) << what;
  for (size_t at = 0; at < lib.entries.size(); ++at)
    EXPECT_EQ("\x14" + lib.entries[at].name.substr(1, lib.entries[at].name.size() - 5),
              lib.data[at])
        << what;
  EXPECT_TRUE(stray_files().empty()) << what;
}

struct Case {
  const char* what;
  int members;  // enough of them fill the output buffer while the library is written
};

const Case CASES[] = {{"listing written at the end of the run", 1},
                      {"listing written while the library is", 300}};

TEST(StandardStreams, AReaderOfTheListingThatHasGoneDoesNotEndTheRun) {
  for (const Case& c : CASES) {
    ScratchDirectory dir;
    VarcRun run = run_program(varc_binary(), update_of_members(c.members), {}, output_nobody_reads);
    EXPECT_EQ("", run.err) << c.what;
    EXPECT_EQ(0, run.status) << c.what;
    expect_members(c.members, c.what);
  }
}

TEST(StandardStreams, AClosedStandardDescriptorNeverReceivesTheListing) {
  for (int closed : {0, 1, 2}) {
    for (const Case& c : CASES) {
      std::string what = c.what + std::string(", descriptor ") + std::to_string(closed) + " closed";
      ScratchDirectory dir;
      VarcRun run = run_program(varc_binary(), update_of_members(c.members), {},
                                [closed](pid_t) { close(closed); });
      // The library is replaced all the same; only a closed standard output is a
      // failure of the run, since its banner and listing reached nobody.
      EXPECT_EQ(closed == 1 ? 1 : 0, run.status) << what;
      EXPECT_EQ(closed == 1 ? "varc: write error on standard output\n" : "", run.err) << what;
      expect_members(c.members, what);
    }
  }
}

}  // namespace

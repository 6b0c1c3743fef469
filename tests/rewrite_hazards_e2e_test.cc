// The rewrite cycle when the machine gets in the way: the library on another file
// system, a working directory where no work file can be made, signals in the middle
// of writing, a disk that fills up. Whatever happens, the library is the old one or
// the complete new one, and no work or copy file is left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/rewrite_support.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

const char* const NOT_ALTERED = "varc: fatal errors - library not altered\n";

const std::string OLD_LIBRARY =
    sound_library({{"keep.prg", "kept data", 9, 0x14}, {"drop.prg", "dropped", 8, 0x14}});

TEST(RewriteHazards, ALibraryOnAnotherFileSystemIsRewrittenWithItsBitsAndNoLeftover) {
  ScratchDirectory dir;
  char shm[] = "/dev/shm/varc-lib-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(shm));
  if (same_file_system(shm, ".")) GTEST_SKIP() << "/dev/shm is on the same file system";
  std::string library = std::string(shm) + "/app.ilf";
  ScratchDirectory::write(library, OLD_LIBRARY);
  ASSERT_EQ(0, chmod(library.c_str(), 0604));
  dir.write("new.dat", std::string("\x16new", 4));
  std::string arg = std::string(shm) + "/APP";
  VarcRun del = run_varc({"d", arg, "drop.prg"});
  EXPECT_EQ("", del.err);
  VarcRun up = run_varc({"u", arg, "new.dat"});
  EXPECT_EQ("", up.err);
  ParsedLibrary lib = parse_library(ScratchDirectory::read(library));
  ASSERT_TRUE(lib.ok);
  ASSERT_EQ(2u, lib.entries.size());
  EXPECT_EQ("keep.prg", lib.entries[0].name);
  EXPECT_EQ("kept data", lib.data[0]);
  EXPECT_EQ("new.dat", lib.entries[1].name);
  struct stat status;
  ASSERT_EQ(0, stat(library.c_str(), &status));
  EXPECT_EQ(0604u, status.st_mode & 07777);
  EXPECT_TRUE(stray_files(shm).empty());
  EXPECT_TRUE(stray_files().empty());
  std::string cleanup = std::string("rm -rf '") + shm + "'";
  EXPECT_EQ(0, system(cleanup.c_str()));
}

TEST(RewriteHazards, NoWorkFileCanBeMadeInAReadOnlyDirectory) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("libs", 0777));
  dir.write("libs/app.ilf", OLD_LIBRARY);
  ASSERT_EQ(0, chmod("libs/app.ilf", 0666));
  dir.write("new.dat", std::string("\x16new", 4));
  ASSERT_EQ(0, chmod(".", 0555));
  for (const char* command : {"u", "d"}) {
    std::vector<std::string> args = {command, "libs/app",
                                     command[0] == 'u' ? "new.dat" : "drop.prg"};
    RunningProgram program = start_program(varc_binary(), args, {}, drop_to_nobody);
    pid_t pid = program.pid;
    VarcRun run = finish_program(program);
    EXPECT_EQ("varc: cannot open " + work_file_name(pid) + "\n", run.err) << command;
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(OLD_LIBRARY, dir.read("libs/app.ilf"));
  }
  chmod(".", 0755);
  EXPECT_TRUE(stray_files().empty());
}

TEST(RewriteHazards, LibraryInADirectoryThatCannotBeWritten) {
  ScratchDirectory dir;
  ASSERT_EQ(0, chmod(".", 0777));
  ASSERT_EQ(0, mkdir("libs", 0755));
  dir.write("libs/app.ilf", OLD_LIBRARY);
  ASSERT_EQ(0, chmod("libs", 0555));
  dir.write("new.dat", std::string("\x16new", 4));
  ASSERT_EQ(0, chmod("new.dat", 0644));
  // Neither the rename nor a copy beside the library can be made: the run says so,
  // and the library stays the old one.
  for (const char* command : {"u", "d"}) {
    std::vector<std::string> args = {command, "libs/app",
                                     command[0] == 'u' ? "new.dat" : "drop.prg"};
    VarcRun run = run_program(varc_binary(), args, {}, drop_to_nobody);
    EXPECT_EQ(std::string("varc: cannot replace libs/app.ilf\n") + NOT_ALTERED, run.err) << command;
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(OLD_LIBRARY, dir.read("libs/app.ilf"));
    EXPECT_TRUE(stray_files().empty());
    EXPECT_TRUE(stray_files("libs").empty());
  }
  chmod("libs", 0755);
}

// Starts `u` of a large member, waits until the work file is being written, sends the
// signal and checks that the run ended cleanly with the library as it was.
void interrupt_while_writing(int signal_number) {
  ScratchDirectory dir;
  dir.write("app.ilf", OLD_LIBRARY);
  ASSERT_TRUE(write_sparse("big.dat", off_t{768} << 20));
  RunningProgram program = start_program(varc_binary(), {"u", "app", "big.dat"});
  std::string work = work_file_name(program.pid);
  bool seen = false;
  for (int i = 0; i < 20000 && !seen; ++i) {
    seen = size_of(work) > (1 << 20);
    if (!seen) usleep(500);
  }
  ASSERT_TRUE(seen) << "the work file never grew";
  kill(program.pid, signal_number);
  VarcRun run = finish_program(program);
  EXPECT_EQ("INTERRUPT!\n", run.err);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(OLD_LIBRARY, dir.read("app.ilf"));
  EXPECT_TRUE(stray_files().empty());
}

TEST(RewriteHazards, InterruptWhileAMemberIsWritten) { interrupt_while_writing(SIGINT); }

TEST(RewriteHazards, TerminationWhileAMemberIsWritten) { interrupt_while_writing(SIGTERM); }

// A closing terminal and the quit key end a run as termination does.
TEST(RewriteHazards, HangUpWhileAMemberIsWritten) { interrupt_while_writing(SIGHUP); }

TEST(RewriteHazards, QuitWhileAMemberIsWritten) { interrupt_while_writing(SIGQUIT); }

TEST(RewriteHazards, DiskFullWhileTheNewLibraryIsWritten) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("small", 0755));
  if (mount("tmpfs", "small", "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount tmpfs";
  dir.write("app.ilf", OLD_LIBRARY);
  ASSERT_TRUE(write_sparse("big.dat", off_t{3} << 20));
  ASSERT_EQ(0, chdir("small"));
  RunningProgram program = start_program(varc_binary(), {"u", "../app", "../big.dat"});
  std::string work = work_file_name(program.pid);
  VarcRun run = finish_program(program);
  EXPECT_EQ("varc: write error on " + work + "\n" + NOT_ALTERED, run.err);
  EXPECT_EQ(1, run.status);
  EXPECT_TRUE(stray_files().empty());
  ASSERT_EQ(0, chdir(".."));
  EXPECT_EQ(0, umount("small"));
  EXPECT_EQ(OLD_LIBRARY, dir.read("app.ilf"));
}

}  // namespace

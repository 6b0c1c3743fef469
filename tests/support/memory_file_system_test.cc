#include "tests/support/memory_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/host_calls.h"
#include "tests/host_scratch_directory.h"
#include "tests/support/memory_scratch_directory.h"

namespace {

// What a call gave: its result when it succeeded (a descriptor only as "fd", since
// the two file systems number theirs apart), or the errno of its failure.
std::string outcome(long result) {
  if (result >= 0) return "ok";
  return std::string("failed: ") + strerror(errno);
}

std::string opened(int fd) { return fd >= 0 ? "fd" : outcome(fd); }

struct Step {
  const char* what;
  std::function<std::string()> run;
};

// The calls that the tool makes, each in a case where a file system could go wrong,
// taken in turn on a directory holding the file "a" (6 bytes) and the directory "sub"
// with the file "sub/b".
std::vector<std::string> outcomes_of_steps() {
  static int fd = -1;
  const Step steps[] = {
      {"open a missing file", [] { return opened(host_open("none", O_RDONLY, 0)); }},
      {"create in a missing directory",
       [] { return opened(host_open("none/x", O_WRONLY | O_CREAT, 0644)); }},
      {"a file as a directory", [] { return opened(host_open("a/x", O_RDONLY, 0)); }},
      {"create exclusively what is there",
       [] { return opened(host_open("a", O_WRONLY | O_CREAT | O_EXCL, 0644)); }},
      {"write a directory", [] { return opened(host_open("sub", O_WRONLY, 0)); }},
      {"a file opened as a directory",
       [] { return opened(host_open("a", O_RDONLY | O_DIRECTORY, 0)); }},
      {"open a file to write", [] { return opened(fd = host_open("a", O_WRONLY, 0)); }},
      {"read what was opened to write",
       [] {
         char byte;
         return outcome(host_read(fd, &byte, 1));
       }},
      {"seek before the start", [] { return outcome(host_seek(fd, -1, SEEK_SET)); }},
      {"seek past the end", [] { return std::to_string(host_seek(fd, 10, SEEK_SET)); }},
      {"write past the end", [] { return std::to_string(host_write(fd, "z", 1)); }},
      {"close", [] { return outcome(host_close(fd)); }},
      {"close again", [] { return outcome(host_close(fd)); }},
      {"size with its gap",
       [] {
         struct stat status;
         return host_stat("a", &status) == 0 ? std::to_string(status.st_size) : outcome(-1);
       }},
      {"the gap reads as zeros",
       [] {
         char bytes[16] = {};
         int in = host_open("a", O_RDONLY, 0);
         ssize_t n = host_pread(in, bytes, sizeof bytes, 5);
         host_close(in);
         return std::string(bytes, n > 0 ? static_cast<size_t>(n) : 0);
       }},
      {"remove a directory", [] { return outcome(host_unlink("sub")); }},
      {"remove a missing file", [] { return outcome(host_unlink("none")); }},
      {"rename a file over a directory", [] { return outcome(host_rename("a", "sub")); }},
      {"rename a directory over a file", [] { return outcome(host_rename("sub", "a")); }},
      {"rename onto a taken name without replacing",
       [] { return outcome(host_rename_no_replace("a", "sub/b")); }},
      {"rename onto a free name without replacing",
       [] { return outcome(host_rename_no_replace("a", "c")); }},
      {"rename over a file", [] { return outcome(host_rename("c", "sub/b")); }},
      {"the renamed file is gone", [] { return outcome(host_access("c", F_OK)); }},
      {"list a file",
       [] {
         std::vector<std::string> names;
         return outcome(host_list_directory("sub/b", names));
       }},
      {"list what is left",
       [] {
         std::vector<std::string> names;
         host_list_directory(".", names);
         std::sort(names.begin(), names.end());
         std::string text;
         for (const std::string& name : names) text += name + " ";
         return text;
       }},
  };
  std::vector<std::string> outcomes;
  for (const Step& step : steps) outcomes.push_back(std::string(step.what) + ": " + step.run());
  return outcomes;
}

// The same calls give the same results and errors on the file system in memory as on
// the host's own, so that a test or fuzz target that runs on it meets what a run meets.
TEST(MemoryFileSystem, CallsGiveWhatTheHostsFileSystemGives) {
  std::vector<std::string> on_disk;
  {
    HostScratchDirectory dir;
    dir.write("a", "abcdef");
    ASSERT_EQ(0, mkdir("sub", 0755));
    dir.write("sub/b", "b");
    on_disk = outcomes_of_steps();
  }
  std::vector<std::string> in_memory;
  {
    MemoryScratchDirectory dir;
    dir.write("a", "abcdef");
    ASSERT_TRUE(dir.make_directory("sub"));
    dir.write("sub/b", "b");
    in_memory = outcomes_of_steps();
  }
  EXPECT_EQ(on_disk, in_memory);
}

TEST(MemoryFileSystem, DirectoriesAreMadeAndEnteredAsTheHostDoes) {
  MemoryScratchDirectory dir;
  EXPECT_TRUE(dir.make_directory("sub"));
  EXPECT_FALSE(dir.make_directory("sub"));          // there already
  EXPECT_FALSE(dir.make_directory("none/deeper"));  // no parent
  EXPECT_TRUE(dir.make_directory("sub/deeper"));
  dir.write("file", "x");
  EXPECT_FALSE(dir.change_directory("file"));
  EXPECT_FALSE(dir.change_directory("none"));
  ASSERT_TRUE(dir.change_directory("sub/deeper"));
  char cwd[64];
  ASSERT_NE(nullptr, host_getcwd(cwd, sizeof cwd));
  EXPECT_EQ(dir.path() + "/sub/deeper", cwd);
  EXPECT_EQ(nullptr, host_getcwd(cwd, dir.path().size()));  // no room for it
  EXPECT_EQ(ERANGE, errno);
  ASSERT_TRUE(dir.change_directory(".."));
  EXPECT_EQ("x", dir.read("../file"));
  ASSERT_TRUE(dir.change_directory("/"));
  ASSERT_NE(nullptr, host_getcwd(cwd, sizeof cwd));
  EXPECT_STREQ("/", cwd);
}

// A test that ends gives the host's file system back, empty of what it wrote.
TEST(MemoryFileSystem, TheHostsFileSystemComesBackWhenTheTestEnds) {
  HostScratchDirectory disk;
  {
    MemoryScratchDirectory dir;
    dir.write("only_in_memory", "x");
    EXPECT_EQ(0, host_access("only_in_memory", F_OK));
  }
  EXPECT_NE(0, host_access("only_in_memory", F_OK));
  char cwd[4096];
  ASSERT_NE(nullptr, host_getcwd(cwd, sizeof cwd));
  EXPECT_EQ(disk.path(), cwd);
  MemoryScratchDirectory again;
  EXPECT_EQ("<missing>", again.read("only_in_memory"));
}

}  // namespace

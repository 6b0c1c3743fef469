// The modes of varcdump that write members out run in bounded memory: on a library
// whose one compiled member is larger than the whole address space the run may have,
// --extract (bytes and source), --salvage and --textconv finish with all of their
// output. A mode that held a member whole could not. The sanitizers reserve terabytes
// of address space for themselves, so a sanitizer build cannot be limited so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_run.h"

namespace {

// The member: 40 MiB of line ends. Under the seed byte 0xF5 a stored 0 is the token 10,
// so the hole of a sparse file is a member of line ends; F9 0A is the end marker.
constexpr int32_t LINES = 40 * 1024 * 1024;
constexpr int32_t MEMBER_SIZE = 2 + LINES + 2;
constexpr int32_t MEMBER_AT = 32;

// The limit of address space, in KiB: far below the member.
constexpr int LIMIT_KIB = 32768;

off_t file_size(const char* path) {
  struct stat status;
  return stat(path, &status) == 0 ? status.st_size : -1;
}

void make_library() {
  std::string head = library_bytes(1, {{"big.prg", 0, 0, MEMBER_AT, MEMBER_SIZE}}) + "\x7E\xF5";
  int fd = open("big.ilf", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(static_cast<ssize_t>(head.size()), write(fd, head.data(), head.size()));
  ASSERT_EQ(2, pwrite(fd, "\xF9\x0A", 2, MEMBER_AT + MEMBER_SIZE - 2));
  close(fd);
  ASSERT_EQ(MEMBER_AT + MEMBER_SIZE, file_size("big.ilf"));
}

// Runs varcdump under the limit, its standard output into the file `out`.
VarcRun limited(const std::string& arguments) {
  return run_program("/bin/sh", {"-c", "ulimit -v " + std::to_string(LIMIT_KIB) + " && exec '" +
                                           varcdump_binary() + "' " + arguments + " >out"});
}

TEST(VarcdumpMemory, MembersLargerThanTheRunsMemory) {
#ifdef VARC_SANITIZED
  GTEST_SKIP() << "a sanitizer build cannot run under a limit of address space";
#endif
  ScratchDirectory dir;
  make_library();
  ASSERT_EQ(0, mkdir("bytes", 0755));
  ASSERT_EQ(0, mkdir("text", 0755));
  struct {
    const char* arguments;
    const char* file;  // what the mode writes
    off_t size;
  } const cases[] = {
      {"-x bytes big", "bytes/big.prg", MEMBER_SIZE},
      {"-x text --source big", "text/big.prg", LINES},
      {"--salvage new big", "new.ilf", MEMBER_AT + MEMBER_SIZE},
      {"--textconv big", "out", -1},
  };
  for (const auto& c : cases) {
    VarcRun run = limited(c.arguments);
    EXPECT_EQ(0, run.status) << c.arguments << ": " << run.err;
    EXPECT_EQ("", run.err) << c.arguments;
    if (c.size >= 0) {
      EXPECT_EQ(c.size, file_size(c.file)) << c.arguments;
    }
  }
  // The text: the directory, the heading and the member's line ends.
  std::string directory = "1 member\nbig.prg        0x0000  compiled source           " +
                          std::to_string(MEMBER_SIZE) + "  1970-01-01T00:00:00Z\n";
  std::string heading =
      "\n== big.prg: compiled source, " + std::to_string(MEMBER_SIZE) + " bytes\n";
  EXPECT_EQ(static_cast<off_t>(directory.size() + heading.size() + LINES), file_size("out"));
  EXPECT_EQ(0, run_varcdump({"--check", "new"}).status);
}

}  // namespace

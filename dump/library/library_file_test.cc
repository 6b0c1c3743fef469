#include "dump/library/library_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/scratch_directory.h"

namespace {

// Bytes that differ at every position within a piece, so that a piece read from the
// wrong place shows.
std::string numbered_bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

std::string read_at(LibraryFile& file, int64_t offset, size_t count) {
  std::string bytes(count, '\0');
  if (!read_library_bytes(file, offset, &bytes[0], count)) return "<failed>";
  return bytes;
}

// The whole range, byte by byte through the reader.
std::string read_range(LibraryFile& file, int64_t start, int64_t length) {
  RangeReader reader;
  start_range(reader, file, start, length);
  std::string bytes;
  uint8_t byte;
  while (range_byte(reader, byte)) bytes += static_cast<char>(byte);
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), range_position(reader));
  return reader.failed ? "<failed>" : bytes;
}

// Standard input replaced by `fd` while the test looks at it.
class StandardInput {
 public:
  explicit StandardInput(int fd) : saved_(dup(0)) {
    EXPECT_EQ(0, dup2(fd, 0));
    close(fd);
  }
  ~StandardInput() {
    dup2(saved_, 0);
    close(saved_);
  }

 private:
  int saved_;
};

TEST(LibraryFile, OpensAsVarcFindsFilesOrSaysWhy) {
  ScratchDirectory dir;
  dir.write("app.ilf", std::string("\xFE\x17\0\0", 4));
  ASSERT_EQ(0, system("mkdir sub.ilf && touch locked.ilf && chmod 000 locked.ilf && "
                      "mkfifo pipe.ilf && ln -s pipe.ilf to_pipe.ilf && ln -s /dev/null null.ilf"));
  struct {
    const char* path;
    const char* problem;
  } const cases[] = {
      {"app.ilf", ""},
      {"APP.ILF", ""},  // letter case ignored, as in varc
      {"C:.\\APP.ILF", ""},
      {"nosuch.ilf", "cannot open nosuch.ilf: No such file or directory"},
      {"sub.ilf", "cannot open sub.ilf: Is a directory"},
      {"D:APP.ILF", "cannot open D:APP.ILF: No such file or directory"},
      // Found at once, without waiting for a writer, and said as what they are.
      {"pipe.ilf", "cannot open pipe.ilf: not a regular file"},
      {"TO_PIPE.ILF", "cannot open TO_PIPE.ILF: not a regular file"},
      {"null.ilf", "cannot open null.ilf: not a regular file"},
  };
  alarm(10);
  for (const auto& c : cases) {
    LibraryFile file;
    std::string problem;
    EXPECT_EQ(c.problem[0] == '\0', open_library_file(c.path, file, problem)) << c.path;
    EXPECT_EQ(c.problem, problem) << c.path;
    if (problem.empty()) {
      EXPECT_EQ(c.path, file.name);
      EXPECT_EQ(4, file.size);
      EXPECT_EQ(std::string("\xFE\x17\0\0", 4), read_at(file, 0, 4));
    }
    close_library_file(file);
  }
  alarm(0);
  if (geteuid() != 0) {  // the superuser reads any file
    LibraryFile file;
    std::string problem;
    EXPECT_FALSE(open_library_file("locked.ilf", file, problem));
    EXPECT_EQ("cannot open locked.ilf: Permission denied", problem);
  }
}

TEST(LibraryFile, ReadsWhereItIsAsked) {
  ScratchDirectory dir;
  std::string bytes = numbered_bytes(3 * RANGE_PIECE + 17);
  dir.write("app.ilf", bytes);
  LibraryFile on_disk;
  std::string problem;
  ASSERT_TRUE(open_library_file("app.ilf", on_disk, problem)) << problem;
  LibraryFile in_memory =
      memory_library(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "m");
  for (LibraryFile* file : {&on_disk, &in_memory}) {
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), file->size);
    EXPECT_EQ(bytes.substr(1000, 5), read_at(*file, 1000, 5));
    EXPECT_EQ(bytes.substr(bytes.size() - 3), read_at(*file, file->size - 3, 3));
    EXPECT_EQ("", read_at(*file, file->size, 0));
    EXPECT_EQ("<failed>", read_at(*file, file->size - 2, 3));
    EXPECT_EQ("<failed>", read_at(*file, -1, 1));
    EXPECT_EQ("read error on " + file->name + ": the file is shorter than its directory says",
              read_error_text(*file));
    // Ranges across pieces, of no bytes, and up to the end of the file.
    EXPECT_EQ(bytes.substr(5, 2 * RANGE_PIECE + 3), read_range(*file, 5, 2 * RANGE_PIECE + 3));
    EXPECT_EQ("", read_range(*file, 70, 0));
    EXPECT_EQ(bytes.substr(RANGE_PIECE), read_range(*file, RANGE_PIECE, file->size - RANGE_PIECE));
  }
  close_library_file(on_disk);
}

// A file that becomes shorter while it is read: the reads past its new end fail, and
// say so, instead of giving bytes that are not there.
TEST(LibraryFile, AFileThatShrinksIsAReadError) {
  ScratchDirectory dir;
  dir.write("app.ilf", numbered_bytes(2 * RANGE_PIECE));
  LibraryFile file;
  std::string problem;
  ASSERT_TRUE(open_library_file("app.ilf", file, problem)) << problem;
  ASSERT_EQ(0, truncate("app.ilf", 100));
  EXPECT_EQ("<failed>", read_range(file, 0, 2 * RANGE_PIECE));
  EXPECT_EQ("read error on app.ilf: the file has become shorter", read_error_text(file));
  close_library_file(file);
}

// Standard input that is a file is read in place, from where it stands; a pipe is
// copied first, whatever its length.
TEST(LibraryFile, StandardInput) {
  ScratchDirectory dir;
  std::string bytes = numbered_bytes(2 * RANGE_PIECE + 5);
  dir.write("app.ilf", bytes);
  {
    int fd = open("app.ilf", O_RDONLY);
    ASSERT_EQ(10, lseek(fd, 10, SEEK_SET));
    StandardInput input(fd);
    LibraryFile file;
    std::string problem;
    ASSERT_TRUE(open_standard_input(file, problem)) << problem;
    EXPECT_EQ(STANDARD_INPUT_NAME, file.name);
    EXPECT_EQ(static_cast<int64_t>(bytes.size() - 10), file.size);
    EXPECT_EQ(bytes.substr(10), read_range(file, 0, file.size));
    close_library_file(file);
    EXPECT_EQ(10, lseek(0, 0, SEEK_CUR)) << "standard input is left where it was";
  }
  int ends[2];
  ASSERT_EQ(0, pipe(ends));
  pid_t writer = fork();
  if (writer == 0) {
    close(ends[0]);
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = write(ends[1], bytes.data() + done, bytes.size() - done);
      if (n <= 0) _exit(1);
      done += static_cast<size_t>(n);
    }
    _exit(0);
  }
  close(ends[1]);
  StandardInput input(ends[0]);
  LibraryFile file;
  std::string problem;
  ASSERT_TRUE(open_standard_input(file, problem)) << problem;
  int status;
  waitpid(writer, &status, 0);
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), file.size);
  EXPECT_EQ(bytes, read_range(file, 0, file.size));
  EXPECT_EQ(bytes.substr(RANGE_PIECE + 1, 4), read_at(file, RANGE_PIECE + 1, 4));
  close_library_file(file);
}

}  // namespace

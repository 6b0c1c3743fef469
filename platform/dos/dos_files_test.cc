#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/faults_control.h"
#include "tests/scratch_directory.h"

namespace {

std::string read_all(Stream* s) {
  std::string out;
  char chunk[512];
  size_t n;
  while ((n = stream_read(s, chunk, sizeof chunk)) > 0) out.append(chunk, n);
  return out;
}

TEST(DosFiles, ReadsPiecesStoppingAfterLineFeed) {
  ScratchDirectory dir;
  dir.write("src.prg", std::string(300, 'a') + "\nB\nlast");
  Stream* s = stream_open_read("C:src.prg");  // drive C, relative
  ASSERT_NE(nullptr, s);
  char piece[255];
  EXPECT_EQ(254u, stream_read_piece(s, piece, sizeof piece));
  EXPECT_EQ(47u, stream_read_piece(s, piece, sizeof piece));
  EXPECT_EQ(std::string(46, 'a') + "\n", piece);
  EXPECT_EQ(2u, stream_read_piece(s, piece, sizeof piece));
  EXPECT_STREQ("B\n", piece);
  EXPECT_EQ(4u, stream_read_piece(s, piece, sizeof piece));
  EXPECT_STREQ("last", piece);
  EXPECT_EQ(0u, stream_read_piece(s, piece, sizeof piece));
  EXPECT_STREQ("", piece);
  EXPECT_EQ(0, stream_error(s));
  EXPECT_EQ(0, stream_close(s));
}

TEST(DosFiles, SeeksInsideAndOutsideTheBuffer) {
  ScratchDirectory dir;
  std::string data;
  for (int i = 0; i < 200000; ++i) data += static_cast<char>('a' + i % 26);
  dir.write("big", data);
  Stream* s = stream_open_read("big");
  ASSERT_NE(nullptr, s);
  char c;
  for (int64_t at : {int64_t{5}, int64_t{150000}, int64_t{7}, int64_t{199999}}) {
    ASSERT_EQ(0, stream_seek(s, at));
    EXPECT_EQ(at, stream_tell(s));
    ASSERT_EQ(1u, stream_read(s, &c, 1));
    EXPECT_EQ(data[at], c);
  }
  ASSERT_EQ(0, stream_seek_end(s));
  EXPECT_EQ(200000, stream_tell(s));
  EXPECT_EQ(0u, stream_read(s, &c, 1));
  EXPECT_EQ(-1, stream_seek(s, -1));
  ASSERT_EQ(0, stream_seek(s, 0));
  EXPECT_EQ(data, read_all(s));
  EXPECT_EQ(0, stream_error(s));
  stream_close(s);
}

TEST(DosFiles, MeasuringASmallFileKeepsItsBytes) {
  ScratchDirectory dir;
  dir.write("small", "0123456789");
  Stream* s = stream_open_read("small");
  ASSERT_NE(nullptr, s);
  char c;
  ASSERT_EQ(1u, stream_read(s, &c, 1));  // the whole file is in the buffer now
  ASSERT_EQ(0, stream_seek_end(s));
  EXPECT_EQ(10, stream_tell(s));
  EXPECT_EQ(0u, stream_read(s, &c, 1));
  ASSERT_EQ(0, stream_seek(s, 4));
  EXPECT_EQ(4, stream_tell(s));
  EXPECT_EQ("456789", read_all(s));
  // A file that grew behind the stream's back: its end is the host's, not the buffer's.
  dir.write("small", "0123456789abc");
  ASSERT_EQ(0, stream_seek_end(s));
  EXPECT_EQ(13, stream_tell(s));
  ASSERT_EQ(0, stream_seek(s, 9));
  EXPECT_EQ("9abc", read_all(s));
  EXPECT_EQ(0, stream_error(s));
  stream_close(s);
}

// A read that comes back short at the size the opening saw shows the end: reading a
// file to its end costs one host read per buffer's worth and no read that only finds
// nothing more, but a file that fills the buffer exactly still needs one.
TEST(DosFiles, AShortReadAtTheOpenedSizeShowsTheEnd) {
  ScratchDirectory dir;
  struct Case {
    size_t size;
    long reads;
  };
  const Case cases[] = {{0, 1},
                        {10, 1},
                        {STREAM_BUFFER_SIZE - 1, 1},
                        {STREAM_BUFFER_SIZE, 2},
                        {3 * STREAM_BUFFER_SIZE + 5, 4}};
  for (const Case& c : cases) {
    std::string data(c.size, 'r');
    dir.write("file", data);
    Stream* s = stream_open_read("file");
    ASSERT_NE(nullptr, s);
    fault_reset();
    EXPECT_EQ(data, read_all(s)) << c.size;
    char more;
    EXPECT_EQ(0u, stream_read(s, &more, 1));
    EXPECT_EQ(c.reads, fault_calls(FAULT_READ)) << c.size;
    EXPECT_EQ(0, stream_error(s));
    stream_close(s);
  }
  fault_reset();
}

// The work file is written behind: the host is asked to start writing it out as it
// grows, and a refusal of that (it is only a hint) is no error of the stream.
TEST(DosFiles, WrittenBehindAsItGrowsAndARefusalIsNoError) {
  ScratchDirectory dir;
  const std::string data(17 * 1024 * 1024 + 3, 'w');
  for (bool refused : {false, true}) {
    fault_reset();
    Stream* w = stream_open_write("out.bin");
    ASSERT_NE(nullptr, w);
    stream_write_behind(w);
    if (refused) fault_arm(FAULT_FLUSH, 1, EIO);
    EXPECT_EQ(data.size(), stream_write(w, data.data(), data.size()));
    EXPECT_GE(fault_calls(FAULT_FLUSH), 2) << "the write-out starts as the file grows";
    EXPECT_EQ(0, stream_error(w)) << refused;
    EXPECT_EQ(0, stream_sync(w)) << refused;
    EXPECT_EQ(0, stream_close(w)) << refused;
    EXPECT_TRUE(data == dir.read("out.bin")) << refused;
  }
  fault_reset();
}

TEST(DosFiles, WritesAndReadsBack) {
  ScratchDirectory dir;
  Stream* w = stream_open_write("out.bin");
  ASSERT_NE(nullptr, w);
  std::string data(3 * STREAM_BUFFER_SIZE + 17, 'x');
  EXPECT_EQ(data.size(), stream_write(w, data.data(), data.size()));
  EXPECT_EQ(static_cast<int64_t>(data.size()), stream_tell(w));
  EXPECT_EQ(0, stream_close(w));
  EXPECT_EQ(data, dir.read("out.bin"));
}

TEST(DosFiles, DirectoriesAndOtherDrivesCannotBeOpened) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("sub", 0755));
  EXPECT_EQ(nullptr, stream_open_read("sub"));
  EXPECT_EQ(nullptr, stream_open_read("."));
  dir.write("f", "x");
  EXPECT_EQ(nullptr, stream_open_read("D:f"));
  EXPECT_EQ(nullptr, stream_open_read("\\\\server\\share\\f"));
  EXPECT_EQ(0, file_exists("D:f"));
  EXPECT_EQ(1, file_exists("f"));
  EXPECT_EQ(1, file_exists("sub"));
}

// Only a regular file is read, a link to one followed; a FIFO or a device is refused
// at once (an alarm ends the test should the opening wait for a writer) and nothing
// is read from it.
TEST(DosFiles, OnlyRegularFilesAreRead) {
  ScratchDirectory dir;
  dir.write("plain", "plain bytes");
  ASSERT_EQ(0, symlink("plain", "link"));
  ASSERT_EQ(0, mkfifo("fifo", 0644));
  ASSERT_EQ(0, symlink("fifo", "to_fifo"));
  struct stat null;
  bool null_is_device = stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode);
  if (null_is_device) {
    ASSERT_EQ(0, symlink("/dev/null", "to_null"));
  }
  ASSERT_EQ(0, mkdir("sub", 0755));
  struct Case {
    const char* path;
    const char* bytes;  // null: refused
    int error;
  };
  const Case cases[] = {
      {"plain", "plain bytes", 0},  {"LINK", "plain bytes", 0},   {"fifo", nullptr, ENODEV},
      {"to_fifo", nullptr, ENODEV}, {"to_null", nullptr, ENODEV}, {"sub", nullptr, EISDIR},
  };
  alarm(10);
  for (const Case& c : cases) {
    if (!null_is_device && strcmp(c.path, "to_null") == 0) continue;
    for (bool found : {false, true}) {
      errno = 0;
      Stream* s =
          found ? stream_open_found(find_file_to_read(c.path, false)) : stream_open_read(c.path);
      if (c.bytes == nullptr) {
        EXPECT_EQ(nullptr, s) << c.path;
        EXPECT_EQ(c.error, errno) << c.path;
        if (s != nullptr) stream_close(s);
        continue;
      }
      ASSERT_NE(nullptr, s) << c.path;
      EXPECT_EQ(c.bytes, read_all(s)) << c.path;
      EXPECT_EQ(0, stream_error(s)) << c.path;
      stream_close(s);
    }
  }
  alarm(0);
}

// Whether a stream reads a given file is told by the file, whatever name or link
// reached it, and never for an identity that is not known.
TEST(DosFiles, AStreamReadsTheFileOfAnIdentityByAnyName) {
  ScratchDirectory dir;
  Stream* written = stream_open_write("mine");
  ASSERT_NE(nullptr, written);
  FileIdentity mine = stream_identity(written);
  ASSERT_TRUE(mine.known);
  dir.write("other", "o");
  ASSERT_EQ(0, symlink("mine", "to_mine"));
  ASSERT_EQ(0, link("mine", "also_mine"));
  struct Case {
    const char* path;
    bool reads_mine;
  };
  const Case cases[] = {
      {"mine", true}, {"MINE", true}, {"to_mine", true}, {"also_mine", true}, {"other", false}};
  for (const Case& c : cases) {
    Stream* s = stream_open_read(c.path);
    ASSERT_NE(nullptr, s) << c.path;
    EXPECT_EQ(c.reads_mine, stream_reads_file(s, mine)) << c.path;
    EXPECT_FALSE(stream_reads_file(s, FileIdentity{})) << c.path;
    stream_close(s);
  }
  stream_close(written);
}

TEST(DosFiles, FailedWriteMakesCloseFail) {
  ScratchDirectory dir;
  fault_reset();
  Stream* w = stream_open_write("out.bin");
  ASSERT_NE(nullptr, w);
  fault_arm(FAULT_WRITE, 1, ENOSPC);
  std::string data(2 * STREAM_BUFFER_SIZE, 'x');
  stream_write(w, data.data(), data.size());
  EXPECT_EQ(1, stream_error(w));
  EXPECT_EQ(-1, stream_close(w));
  fault_reset();
}

TEST(DosFiles, FailedFlushAndCloseAreReported) {
  ScratchDirectory dir;
  for (FaultKind kind : {FAULT_FLUSH, FAULT_CLOSE}) {
    fault_reset();
    Stream* w = stream_open_write("out.bin");
    ASSERT_NE(nullptr, w);
    stream_write(w, "abc", 3);
    fault_arm(kind, 1, EIO);
    if (kind == FAULT_FLUSH) {
      EXPECT_EQ(-1, stream_sync(w));
    }
    EXPECT_EQ(-1, stream_close(w)) << fault_kind_name(kind);
  }
  fault_reset();
}

TEST(DosFiles, RenameReplacesTargetInOneStep) {
  ScratchDirectory dir;
  dir.write("a", "new");
  dir.write("b", "old");
  EXPECT_EQ(0, rename_file("a", "b"));
  EXPECT_EQ("new", dir.read("b"));
  EXPECT_EQ(0, file_exists("a"));
  EXPECT_EQ(-1, rename_file("a", "b"));
  EXPECT_EQ(0, remove_file("b"));
  EXPECT_EQ(-1, remove_file("b"));
}

// A file to read that lies in the working directory, or below it, is found by its
// path relative to it, and opens as the same file; one beside it (in a directory whose
// name only begins like the working directory's) or above it keeps its whole path.
TEST(DosFiles, FilesInTheWorkingDirectoryAreFoundRelativeToIt) {
  ScratchDirectory dir;
  const std::string beside = dir.path() + "x";
  ASSERT_EQ(0, mkdir(beside.c_str(), 0755));
  ASSERT_EQ(0, mkdir("sub", 0755));
  dir.write("here.prg", "here");
  dir.write("sub/below.prg", "below");
  dir.write(beside + "/beside.prg", "beside");
  std::string up = dir.path().substr(0, dir.path().rfind('/'));
  std::string dos_dir = "C:" + dir.path();
  for (char& c : dos_dir) c = c == '/' ? '\\' : static_cast<char>(toupper(c));
  struct Case {
    std::string dos_path;
    std::string host;
    std::string bytes;
  };
  const Case cases[] = {
      {"HERE.PRG", "here.prg", "here"},
      {dos_dir + "\\HERE.PRG", "here.prg", "here"},
      {dos_dir + "\\SUB\\BELOW.PRG", "sub/below.prg", "below"},
      {dos_dir + "X\\BESIDE.PRG", beside + "/beside.prg", "beside"},
      {"..\\" + beside.substr(up.size() + 1) + "\\BESIDE.PRG",
       "../" + beside.substr(up.size() + 1) + "/beside.prg", "beside"},
  };
  for (const Case& c : cases) {
    FoundFile found = find_file_to_read(c.dos_path.c_str(), false);
    EXPECT_TRUE(found.names_file) << c.dos_path;
    EXPECT_EQ(c.host, found.host) << c.dos_path;
    Stream* stream = stream_open_found(found);
    ASSERT_NE(nullptr, stream) << c.dos_path;
    char bytes[16] = {};
    stream_read(stream, bytes, sizeof bytes - 1);
    EXPECT_EQ(c.bytes, bytes) << c.dos_path;
    stream_close(stream);
  }
  EXPECT_EQ(0, system(("rm -rf '" + beside + "'").c_str()));
}

}  // namespace

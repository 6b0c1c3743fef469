#include "dump/library/member_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/scratch_directory.h"

namespace {

// Bytes that differ at every position within a piece, so that a piece copied from the
// wrong place shows.
std::string numbered_bytes(size_t size) {
  std::string bytes(size, '\0');
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

TEST(MemberCopy, CopiesTheRangeInPieces) {
  ScratchDirectory dir;
  std::string bytes = numbered_bytes(3 * RANGE_PIECE + 100);
  LibraryFile file =
      memory_library(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "app.ilf");
  struct {
    int64_t start, size;
  } const ranges[] = {{0, 0}, {5, 1}, {7, 2 * RANGE_PIECE + 13}, {0, 3 * RANGE_PIECE + 100}};
  for (const auto& range : ranges) {
    Stream* out = stream_open_write("copy");
    ASSERT_NE(nullptr, out);
    EXPECT_EQ(COPY_DONE, copy_member_bytes(file, range.start, range.size, out));
    ASSERT_EQ(0, stream_close(out));
    EXPECT_EQ(bytes.substr(range.start, range.size), dir.read("copy")) << range.size;
  }
}

TEST(MemberCopy, ReadAndWriteFailuresAreTold) {
  ScratchDirectory dir;
  std::string bytes = numbered_bytes(RANGE_PIECE + 10);
  LibraryFile file =
      memory_library(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "app.ilf");
  Stream* out = stream_open_write("copy");
  ASSERT_NE(nullptr, out);
  // A range that the file ends in: the first piece is copied, the second cannot be read.
  EXPECT_EQ(COPY_READ_FAILED, copy_member_bytes(file, 0, RANGE_PIECE + 11, out));
  EXPECT_EQ("the file is shorter than its directory says", file.read_problem);
  stream_close(out);
  // A device that takes nothing.
  Stream* full = stream_open_write("/dev/full");
  ASSERT_NE(nullptr, full);
  EXPECT_EQ(COPY_WRITE_FAILED, copy_member_bytes(file, 0, RANGE_PIECE + 10, full));
  stream_close(full);
}

}  // namespace

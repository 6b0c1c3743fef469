/*
 * Runs the counted copy, the whole-stream copy and the length query on files in a scratch
 * directory. Outputs are closed before their bytes are compared, since until then these may wait
 * in the stream's buffer. Positions and error indicators are read first, because closing frees the
 * stream.
 */
#include "platform/stream_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/scratch_directory.h"

namespace {

// Bytes step by 7 modulo 256 and repeat only after 256 of them, so a smaller shift shows.
std::string make_data(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 + 3);
  return s;
}

TEST(CopyBytes, CopiesExactlyCountFromThePosition) {
  ScratchDirectory dir;
  std::string data = make_data(5000);
  dir.write("in", data);
  // Sizes around the 512-byte chunk; 4000 takes seven full chunks and 416 bytes, ending exactly at
  // byte 5000 without a short read.
  for (int32_t count : {0, 1, 511, 512, 513, 1024, 4000}) {
    Stream* in = stream_open_read("in");
    Stream* out = stream_open_write("out");
    ASSERT_TRUE(in && out);
    ASSERT_EQ(0, stream_seek(in, 1000));
    copy_bytes(in, out, count);
    EXPECT_EQ(0, stream_error(in)) << count;
    EXPECT_EQ(1000 + count, stream_tell(in));
    stream_close(in);
    EXPECT_EQ(0, stream_close(out));
    EXPECT_EQ(data.substr(1000, count), dir.read("out")) << count;
  }
}

TEST(CopyBytes, DataPastTheEndIsZerosAndAReadError) {
  ScratchDirectory dir;
  dir.write("in", "abcdef");
  Stream* in = stream_open_read("in");
  Stream* out = stream_open_write("out");
  ASSERT_EQ(0, stream_seek(in, 2));
  copy_bytes(in, out, 10);
  EXPECT_EQ(1, stream_error(in));
  stream_close(in);
  stream_close(out);
  EXPECT_EQ(std::string("cdef") + std::string(6, '\0'), dir.read("out"));
}

TEST(CopyBytes, HugeDamagedSizeStopsAfterTheFirstShortChunk) {
  ScratchDirectory dir;
  dir.write("in", "abc");
  Stream* in = stream_open_read("in");
  Stream* out = stream_open_write("out");
  // 3 bytes read and 509 zeros fill the first chunk; the short read ends the copy there.
  copy_bytes(in, out, 0x7fffffff);
  EXPECT_EQ(1, stream_error(in));
  stream_close(in);
  stream_close(out);
  EXPECT_EQ(std::string("abc") + std::string(509, '\0'), dir.read("out"));
}

TEST(CopyBytes, NegativeCountIsAReadErrorAndWritesNothing) {
  ScratchDirectory dir;
  dir.write("in", "abc");
  Stream* in = stream_open_read("in");
  Stream* out = stream_open_write("out");
  copy_bytes(in, out, -5);
  EXPECT_EQ(1, stream_error(in));
  stream_close(in);
  stream_close(out);
  EXPECT_EQ("", dir.read("out"));
}

TEST(CopyFile, CopiesTheRestAndCountsIt) {
  ScratchDirectory dir;
  // At 512 and 1024 the last full read is followed by one that returns 0, which ends the loop.
  for (size_t n : {size_t{0}, size_t{1}, size_t{512}, size_t{1024}, size_t{1500}}) {
    std::string data = make_data(n);
    dir.write("in", data);
    Stream* in = stream_open_read("in");
    Stream* out = stream_open_write("out");
    EXPECT_EQ(static_cast<int64_t>(n), copy_file(in, out));
    stream_close(in);
    stream_close(out);
    EXPECT_EQ(data, dir.read("out"));
  }
}

TEST(FileLength, LeavesThePositionWhereItWas) {
  ScratchDirectory dir;
  dir.write("in", make_data(70000));
  Stream* in = stream_open_read("in");
  char c;
  ASSERT_EQ(0, stream_seek(in, 123));
  EXPECT_EQ(70000, file_length(in));
  EXPECT_EQ(123, stream_tell(in));
  // Reading a byte shows that the stream really stands there, beyond what stream_tell reports.
  ASSERT_EQ(1u, stream_read(in, &c, 1));
  EXPECT_EQ(make_data(124)[123], c);
  stream_close(in);
  dir.write("empty", "");
  in = stream_open_read("empty");
  EXPECT_EQ(0, file_length(in));
  stream_close(in);
}

}  // namespace

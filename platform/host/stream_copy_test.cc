#include "platform/host/stream_copy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/host/faults_control.h"
#include "tests/host_scratch_directory.h"
#include "tests/host_streams.h"

namespace {

std::string make_data(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(i * 7 + 3);
  return s;
}

TEST(CopyBytes, CopiesExactlyCountFromThePosition) {
  HostScratchDirectory dir;
  std::string data = make_data(5000);
  dir.write("in", data);
  for (int32_t count : {0, 1, 511, 512, 513, 1024, 4000}) {
    Stream* in = open_host_read("in");
    Stream* out = open_host_write("out");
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
  HostScratchDirectory dir;
  dir.write("in", "abcdef");
  Stream* in = open_host_read("in");
  Stream* out = open_host_write("out");
  ASSERT_EQ(0, stream_seek(in, 2));
  copy_bytes(in, out, 10);
  EXPECT_EQ(1, stream_error(in));
  stream_close(in);
  stream_close(out);
  EXPECT_EQ(std::string("cdef") + std::string(6, '\0'), dir.read("out"));
}

TEST(CopyBytes, HugeDamagedSizeStopsAfterTheFirstShortChunk) {
  HostScratchDirectory dir;
  dir.write("in", "abc");
  Stream* in = open_host_read("in");
  Stream* out = open_host_write("out");
  copy_bytes(in, out, 0x7fffffff);
  EXPECT_EQ(1, stream_error(in));
  stream_close(in);
  stream_close(out);
  EXPECT_EQ(std::string("abc") + std::string(509, '\0'), dir.read("out"));
}

TEST(CopyBytes, NegativeCountIsAReadErrorAndWritesNothing) {
  HostScratchDirectory dir;
  dir.write("in", "abc");
  Stream* in = open_host_read("in");
  Stream* out = open_host_write("out");
  copy_bytes(in, out, -5);
  EXPECT_EQ(1, stream_error(in));
  stream_close(in);
  stream_close(out);
  EXPECT_EQ("", dir.read("out"));
}

// What a counted copy of `count` bytes from `start` of `data` must write: the bytes
// that are there and, when the data ends (or fails) at `stop`, zeros up to the end of
// that chunk of 512 bytes, counted from the copy's start.
std::string expected_copy(const std::string& data, size_t start, size_t count, size_t stop) {
  size_t available = stop > start ? stop - start : 0;
  if (available >= count) return data.substr(start, count);
  size_t chunk_end = (available / 512 + 1) * 512;
  if (chunk_end > count) chunk_end = count;
  return data.substr(start, available) + std::string(chunk_end - available, '\0');
}

// Long copies go in pieces between the descriptors, and must write what the chunks
// write: from a position inside the buffer or past it, of data that is there in full
// or that the file ends in (a damaged directory), which is then a read error.
TEST(CopyBytes, LongCopiesWriteWhatTheChunksWrite) {
  HostScratchDirectory dir;
  const std::string data = make_data(3 * 1024 * 1024 + 77);
  dir.write("in", data);
  struct Case {
    size_t start;
    size_t count;
  };
  const Case cases[] = {
      {100, 64 * 1024},     {100, 2 * 1024 * 1024},      {70000, 1024 * 1024 + 1},
      {5, data.size() - 5}, {data.size() - 1000, 70000}, {data.size() - 512, 65536},
      {data.size(), 65536}};
  for (const Case& c : cases) {
    Stream* in = open_host_read("in");
    Stream* out = open_host_write("out");
    ASSERT_TRUE(in && out);
    char first;
    ASSERT_EQ(1u, stream_read(in, &first, 1));  // the buffer holds the file's start
    ASSERT_EQ(0, stream_seek(in, static_cast<int64_t>(c.start)));
    copy_bytes(in, out, static_cast<int32_t>(c.count));
    bool ends_early = c.start + c.count > data.size();
    EXPECT_EQ(ends_early ? 1 : 0, stream_error(in)) << c.start << " " << c.count;
    stream_close(in);
    EXPECT_EQ(0, stream_close(out));
    EXPECT_TRUE(dir.read("out") == expected_copy(data, c.start, c.count, data.size()))
        << c.start << " " << c.count;
  }
}

// A read that fails in the middle of a long copy ends it as a short read does: the
// bytes before it, zeros to the end of its chunk, and a read error.
TEST(CopyBytes, AReadFailingInALongCopyEndsItsChunkWithZeros) {
  HostScratchDirectory dir;
  const std::string data = make_data(3 * 1024 * 1024);
  dir.write("in", data);
  for (long nth : {1, 2, 3}) {
    Stream* in = open_host_read("in");
    Stream* out = open_host_write("out");
    ASSERT_TRUE(in && out);
    ASSERT_EQ(0, stream_seek(in, 1000));
    fault_reset();
    fault_arm(FAULT_READ, nth, EIO);
    copy_bytes(in, out, 2500000);
    fault_reset();
    EXPECT_EQ(1, stream_error(in)) << nth;
    stream_close(in);
    EXPECT_EQ(0, stream_close(out));
    // Nothing was buffered: each read of the copy is a piece of 1 MiB.
    size_t stop = 1000 + static_cast<size_t>(nth - 1) * 1024 * 1024;
    EXPECT_TRUE(dir.read("out") == expected_copy(data, 1000, 2500000, stop)) << nth;
  }
}

TEST(CopyFile, CopiesTheRestAndCountsIt) {
  HostScratchDirectory dir;
  for (size_t n : {size_t{0}, size_t{1}, size_t{512}, size_t{1024}, size_t{1500}}) {
    std::string data = make_data(n);
    dir.write("in", data);
    Stream* in = open_host_read("in");
    Stream* out = open_host_write("out");
    EXPECT_EQ(static_cast<int64_t>(n), copy_file(in, out));
    stream_close(in);
    stream_close(out);
    EXPECT_EQ(data, dir.read("out"));
  }
}

TEST(FileLength, LeavesThePositionWhereItWas) {
  HostScratchDirectory dir;
  dir.write("in", make_data(70000));
  Stream* in = open_host_read("in");
  char c;
  ASSERT_EQ(0, stream_seek(in, 123));
  EXPECT_EQ(70000, file_length(in));
  EXPECT_EQ(123, stream_tell(in));
  ASSERT_EQ(1u, stream_read(in, &c, 1));
  EXPECT_EQ(make_data(124)[123], c);
  stream_close(in);
  dir.write("empty", "");
  in = open_host_read("empty");
  EXPECT_EQ(0, file_length(in));
  stream_close(in);
}

}  // namespace

/*
 * Drives the output channels in their two forms, kept in memory and written to a descriptor. The
 * descriptor tests write to a file and read it back, which shows that buffering neither loses nor
 * reorders bytes. Another uses a device that refuses writes, to follow an error from the flush
 * that meets it through the puts and flushes after it.
 */
#include "dump/output/dump_output.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/scratch_directory.h"

namespace {

TEST(DumpOutput, InMemoryEverythingIsKept) {
  DumpOutput output;
  put_text(output.out, std::string(3 * OUTPUT_PIECE, 'x'));
  put_text(output.out, "end\n");
  add_error(output, "a.prg not in library");
  // Three pieces are well past the flush size, and add_error flushes as well; with no descriptor
  // neither may empty the text.
  EXPECT_EQ(3 * OUTPUT_PIECE + 4, output.out.text.size());
  EXPECT_EQ("varcdump: a.prg not in library\n", output.err.text);
  EXPECT_TRUE(flush_channel(output.out));
  EXPECT_FALSE(output_failed(output));
}

// On a descriptor, the buffer goes out as it fills: never much more than a piece is
// held, and everything arrives in order.
TEST(DumpOutput, WritesAsItGoes) {
  ScratchDirectory dir;
  int fd = open("out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  OutputChannel channel;
  channel.fd = fd;
  std::string expected;
  // The lines come to 408890 bytes, so the buffer goes out six times within the loop and the rest
  // with the final flush.
  for (int i = 0; i < 20000; ++i) {
    std::string line = std::to_string(i) + " a listing line\n";
    put_text(channel, line);
    expected += line;
    ASSERT_LT(channel.text.size(), OUTPUT_PIECE + line.size());
  }
  EXPECT_TRUE(flush_channel(channel));
  EXPECT_EQ("", channel.text);
  close(fd);
  EXPECT_EQ(expected, ScratchDirectory::read("out"));
}

// A diagnostic comes after what the standard output had before it, also when both go
// to the same file.
TEST(DumpOutput, DiagnosticsInTheirPlace) {
  ScratchDirectory dir;
  int fd = open("both", O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  ASSERT_GE(fd, 0);
  DumpOutput output;
  output.out.fd = fd;
  output.err.fd = fd;
  put_text(output.out, "first line\n");
  // add_error flushes the standard output first; without that, "first line" would still be
  // buffered when the diagnostic reaches the file.
  add_error(output, "b.frm is not a compiled member (binary form 0x14)");
  put_text(output.out, "last line\n");
  EXPECT_TRUE(flush_channel(output.out));
  close(fd);
  EXPECT_EQ("first line\nvarcdump: b.frm is not a compiled member (binary form 0x14)\nlast line\n",
            ScratchDirectory::read("both"));
}

TEST(DumpOutput, TheFirstFailedWriteIsKept) {
  // On Linux this device opens normally and fails each write with ENOSPC.
  int fd = open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full";
  DumpOutput output;
  output.out.fd = fd;
  put_text(output.out, "a line\n");
  // Seven bytes are far below OUTPUT_PIECE, so the put has only buffered them.
  EXPECT_FALSE(output_failed(output)) << "nothing written yet";
  EXPECT_FALSE(flush_channel(output.out));
  EXPECT_EQ(ENOSPC, output.out.error);
  EXPECT_TRUE(output_failed(output));
  // Large enough to cause a write by itself, had the kept error not turned it away.
  put_text(output.out, std::string(2 * OUTPUT_PIECE, 'x'));
  EXPECT_EQ("", output.out.text) << "dropped after the failure";
  EXPECT_FALSE(flush_channel(output.out));
  EXPECT_EQ(ENOSPC, output.out.error);
  close(fd);
}

TEST(DumpOutput, Counted) {
  EXPECT_EQ("0 members", counted(0, "member"));
  EXPECT_EQ("1 token", counted(1, "token"));
  EXPECT_EQ("65535 members", counted(65535, "member"));
}

}  // namespace

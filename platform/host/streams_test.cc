#include "platform/host/streams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/faults_control.h"
#include "tests/host_scratch_directory.h"
#include "tests/host_streams.h"

namespace {

// A sink that keeps what it is given, and says when it is released.
struct TextSink : StreamSink {
  std::string text;
  bool* released = nullptr;
};

size_t text_write(StreamSink& sink, const void* data, size_t count) {
  static_cast<TextSink&>(sink).text.append(static_cast<const char*>(data), count);
  return count;
}

int64_t text_written(const StreamSink& sink) {
  return static_cast<int64_t>(static_cast<const TextSink&>(sink).text.size());
}

void text_release(StreamSink* sink) { *static_cast<TextSink*>(sink)->released = true; }

void no_release(StreamSink*) {}

// Makes `sink` keep what it is given; its release sets `released`, unless that is null.
void wire_text_sink(TextSink& sink, bool* released) {
  sink.write = text_write;
  sink.written = text_written;
  sink.release = released != nullptr ? text_release : no_release;
  sink.released = released;
}

TEST(Streams, AStreamIntoASinkHandsItEveryByte) {
  TextSink sink;
  bool released = false;
  wire_text_sink(sink, &released);
  Stream* s = stream_into_sink(&sink);
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(&sink, stream_sink(s));
  // Far more than a buffer: nothing is held back in the stream's own buffer.
  std::string data(3 * STREAM_BUFFER_SIZE + 7, 'x');
  EXPECT_EQ(data.size(), stream_write(s, data.data(), data.size()));
  EXPECT_EQ(data, sink.text);
  EXPECT_EQ(static_cast<int64_t>(data.size()), stream_tell(s));
  char c;
  EXPECT_EQ(0u, stream_read(s, &c, 1)) << "a sink is never read";
  EXPECT_EQ(0, stream_error(s));
  EXPECT_FALSE(released);
  EXPECT_EQ(0, stream_close(s));
  EXPECT_TRUE(released) << "the stream owns its sink";
}

// Only a regular file opened for reading carries what its opening found.
TEST(Streams, OnlyAFileOpenedForReadingKnowsItsOpening) {
  HostScratchDirectory dir;
  dir.write("f", "0123456789");
  Stream* read = open_host_read("f");
  ASSERT_NE(nullptr, read);
  ASSERT_NE(nullptr, stream_opened_status(read));
  EXPECT_EQ(10, stream_opened_status(read)->st_size);
  EXPECT_EQ("f", stream_opened_path(read));
  stream_close(read);
  Stream* written = open_host_write("g");
  ASSERT_NE(nullptr, written);
  EXPECT_EQ(nullptr, stream_opened_status(written));
  EXPECT_EQ("", stream_opened_path(written));
  stream_close(written);
  TextSink sink;
  wire_text_sink(sink, nullptr);
  Stream* memory = stream_into_sink(&sink);
  ASSERT_NE(nullptr, memory);
  EXPECT_EQ(nullptr, stream_opened_status(memory));
  stream_close(memory);
}

std::string data_of(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>(i * 13 + 5);
  return s;
}

// Bytes passed through come first from the input's buffer, then straight from its
// descriptor, and the input stands after the last of them; an input that ends early
// ends the passing there, with no error of its own.
TEST(Streams, PassingThroughTakesTheBufferedBytesFirst) {
  HostScratchDirectory dir;
  const std::string data = data_of(3 * STREAM_BUFFER_SIZE);
  dir.write("in", data);
  const struct {
    size_t read_first;  // bytes read through the buffer before
    int64_t count;
    int64_t moved;
  } cases[] = {
      {100, 50, 50},                                        // within the buffer
      {100, 150000, 150000},                                // the buffer, then the descriptor
      {0, 2 * STREAM_BUFFER_SIZE, 2 * STREAM_BUFFER_SIZE},  // nothing buffered yet
      {1000, 4 * STREAM_BUFFER_SIZE, 3 * STREAM_BUFFER_SIZE - 1000},  // the input ends
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    Stream* in = open_host_read("in");
    Stream* out = open_host_write("out");
    ASSERT_TRUE(in != nullptr && out != nullptr);
    std::string first(c.read_first, '\0');
    ASSERT_EQ(c.read_first, stream_read(in, &first[0], first.size()));
    unsigned char piece[4096];
    EXPECT_EQ(c.moved, stream_pass_through(in, out, c.count, piece, sizeof piece));
    EXPECT_EQ(static_cast<int64_t>(c.read_first) + c.moved, stream_tell(in));
    EXPECT_EQ(0, stream_error(in));
    stream_close(in);
    EXPECT_EQ(0, stream_close(out));
    EXPECT_EQ(data.substr(c.read_first, static_cast<size_t>(c.moved)), dir.read("out"));
  }
}

// Only a stream read from passes bytes, and only to one written into a file.
TEST(Streams, PassingThroughNeedsAFileReadAndAFileWritten) {
  HostScratchDirectory dir;
  dir.write("in", data_of(1000));
  TextSink sink;
  wire_text_sink(sink, nullptr);
  Stream* in = open_host_read("in");
  Stream* other_in = open_host_read("in");
  Stream* out = open_host_write("out");
  Stream* memory = stream_into_sink(&sink);
  ASSERT_TRUE(in && other_in && out && memory);
  unsigned char piece[64];
  const struct {
    const char* what;
    Stream* from;
    Stream* to;
  } cases[] = {
      {"into a sink", in, memory},
      {"into a stream read from", in, other_in},
      {"from a stream written", out, in},
      {"from a sink", memory, out},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(-1, stream_pass_through(c.from, c.to, 10, piece, sizeof piece)) << c.what;
  }
  EXPECT_EQ(0, stream_tell(in)) << "nothing was taken";
  EXPECT_EQ("", sink.text);
  stream_close(in);
  stream_close(other_in);
  stream_close(memory);
  EXPECT_EQ(0, stream_close(out));
  EXPECT_EQ("", dir.read("out"));
}

// What a kept piece's owner sees: how often its bytes were released.
struct KeptOwner {
  int released = 0;
};

void release_owner(void* owner) { ++static_cast<KeptOwner*>(owner)->released; }

std::string file_text(const char* path) {
  Stream* in = open_host_read(path);
  std::string text;
  char piece[4096];
  for (size_t n; (n = stream_read(in, piece, sizeof piece)) > 0;) text.append(piece, n);
  stream_close(in);
  return text;
}

// Bytes written in place of a copy come out where they were written among the
// copied ones, across the buffer's size and more pieces than are kept at once, empty
// pieces included; each owner's bytes are released exactly once, and only once they
// were written; the position counts them as written.
TEST(Streams, KeptBytesComeOutInTheirPlaceAndAreReleasedOnce) {
  HostScratchDirectory dir;
  Stream* out = open_host_write("kept.bin");
  ASSERT_NE(nullptr, out);
  std::string expected;
  std::vector<std::string> pieces;
  for (int i = 0; i < 700; ++i)
    pieces.push_back(
        std::string(static_cast<size_t>(i * 37 % 5000), static_cast<char>('a' + i % 26)));
  std::vector<KeptOwner> owners(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string copied = "<" + std::to_string(i) + ">";
    if (i % 5 == 0) copied += std::string(70000, 'c');  // past the buffer
    stream_write(out, copied.data(), copied.size());
    EXPECT_EQ(pieces[i].size(), stream_write_kept(out, pieces[i].data(), pieces[i].size(),
                                                  release_owner, &owners[i]));
    expected += copied + pieces[i];
    EXPECT_EQ(static_cast<int64_t>(expected.size()), stream_tell(out)) << i;
  }
  EXPECT_EQ(0, owners.back().released) << "not written yet";
  stream_write(out, "end", 3);
  expected += "end";
  ASSERT_EQ(0, stream_close(out));
  for (size_t i = 0; i < owners.size(); ++i) EXPECT_EQ(1, owners[i].released) << i;
  EXPECT_TRUE(file_text("kept.bin") == expected);
}

// A stream into a sink copies kept bytes as it copies any, and they are released at
// once; so are those given to a stream whose write has failed, whose error closing
// still reports.
TEST(Streams, KeptBytesThatAreCopiedOrCannotBeWrittenAreReleasedAtOnce) {
  TextSink sink;
  bool released = false;
  wire_text_sink(sink, &released);
  Stream* into_sink = stream_into_sink(&sink);
  KeptOwner owner;
  EXPECT_EQ(5u, stream_write_kept(into_sink, "kept!", 5, release_owner, &owner));
  EXPECT_EQ(1, owner.released);
  EXPECT_EQ("kept!", sink.text);
  stream_close(into_sink);

  HostScratchDirectory dir;
  Stream* out = open_host_write("failed.bin");
  ASSERT_NE(nullptr, out);
  KeptOwner before, after;
  stream_write_kept(out, "written", 7, release_owner, &before);
  fault_arm(FAULT_WRITE, 1, ENOSPC, FAULT_FROM_THEN_ON);
  EXPECT_NE(0, stream_sync(out));
  EXPECT_EQ(1, before.released) << "dropped with the failed write";
  stream_write_kept(out, "more", 4, release_owner, &after);
  EXPECT_EQ(1, after.released);
  EXPECT_NE(0, stream_close(out));
  fault_reset();
}

}  // namespace

// varcdump's output as it is written: the standard output and the standard error
// stream, each buffered in a small piece that goes to its descriptor as it fills, so
// that no mode ever holds more than that piece of what it prints. The first failed
// write is kept with its errno and ends the writing on that channel; the modes look
// at it to stop early, and main turns it into the diagnostic and the status.
#pragma once

#include <cstddef>
#include <string>

// One output channel: a descriptor and the bytes not yet written to it.
struct OutputChannel {
  int fd = -1;       // -1: nothing is written anywhere, every byte stays in `text`
  std::string text;  // what is buffered for `fd`, or all that was put when `fd` is -1
  int error = 0;     // errno of the first failed write; 0 while every write succeeded
};

// The two channels of a run. A default DumpOutput keeps everything in memory, which is
// what the tests and the fuzz target read.
struct DumpOutput {
  OutputChannel out;
  OutputChannel err;
};

// The channels on the descriptors 1 and 2.
DumpOutput standard_output();

// The size at which a channel's buffer goes to its descriptor.
constexpr size_t OUTPUT_PIECE = 64 * 1024;

// Appends bytes to the channel, writing the buffer out once it holds OUTPUT_PIECE
// bytes. After a failed write the bytes are dropped.
void put_text(OutputChannel& channel, const char* bytes, size_t count);
void put_text(OutputChannel& channel, const std::string& text);

// Writes out what the channel buffers. False when this or an earlier write failed.
bool flush_channel(OutputChannel& channel);

// True once a write to the standard output has failed: nothing more will be seen.
bool output_failed(const DumpOutput& output);

// Writes "varcdump: `message`" and a line end on the error channel, after what the
// standard output holds so far, so that on a terminal the two come in their order.
void add_error(DumpOutput& output, const std::string& message);

// "1 member", "2 members": a count and its noun, for the summary lines.
std::string counted(size_t count, const std::string& noun);

// Buffered writes on a descriptor, with the errno of the first failure kept.
#include "dump/output/dump_output.h"

#include <errno.h>
#include <unistd.h>

namespace {

// Writes all of `text` to `fd`, through short writes and interruptions.
int write_all(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    // An interrupted write has taken nothing, so the same bytes are tried again from `done`.
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno; EIO stands for it, so that the loop ends and the
    // failure is not taken for success.
    if (n <= 0) return n < 0 ? errno : EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace

DumpOutput standard_output() {
  DumpOutput output;
  output.out.fd = 1;
  output.err.fd = 2;
  output.out.text.reserve(OUTPUT_PIECE);
  return output;
}

void put_text(OutputChannel& channel, const char* bytes, size_t count) {
  if (channel.error != 0) return;
  channel.text.append(bytes, count);
  // Tested after the append, so one large put goes out whole and a channel with a descriptor is
  // left with less than OUTPUT_PIECE.
  if (channel.fd >= 0 && channel.text.size() >= OUTPUT_PIECE) flush_channel(channel);
}

void put_text(OutputChannel& channel, const std::string& text) {
  put_text(channel, text.data(), text.size());
}

bool flush_channel(OutputChannel& channel) {
  if (channel.fd < 0 || channel.error != 0) return channel.error == 0;
  channel.error = write_all(channel.fd, channel.text);
  // Cleared after a failure too: the unwritten rest is dropped, and `error` keeps later calls from
  // writing.
  channel.text.clear();
  return channel.error == 0;
}

bool output_failed(const DumpOutput& output) { return output.out.error != 0; }

void add_error(DumpOutput& output, const std::string& message) {
  flush_channel(output.out);
  put_text(output.err, "varcdump: " + message + "\n");
  flush_channel(output.err);
}

std::string counted(size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

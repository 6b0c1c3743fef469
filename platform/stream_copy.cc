// The stream utilities: counted copy, whole-stream copy, file length.
#include "platform/stream_copy.h"

#include <cstring>

void copy_bytes(Stream* from, Stream* to, int32_t count) {
  unsigned char buffer[COPY_CHUNK];
  if (count < 0) {
    stream_mark_error(from);
    return;
  }
  do {
    int32_t chunk = count > COPY_CHUNK ? COPY_CHUNK : count;
    count -= chunk;
    size_t got = stream_read(from, buffer, static_cast<size_t>(chunk));
    bool short_read = got < static_cast<size_t>(chunk);
    if (short_read) memset(buffer + got, 0, static_cast<size_t>(chunk) - got);
    stream_write(to, buffer, static_cast<size_t>(chunk));
    if (short_read) {
      // The rest would be zeros too, and the library is not replaced after a read
      // error; writing them would only fill the disk (a damaged size can say 2 GiB).
      stream_mark_error(from);
      return;
    }
  } while (count > 0);
}

int64_t copy_file(Stream* from, Stream* to) {
  unsigned char buffer[COPY_CHUNK];
  int64_t copied = 0;
  size_t got;
  do {
    got = stream_read(from, buffer, sizeof buffer);
    stream_write(to, buffer, got);
    copied += static_cast<int64_t>(got);
  } while (got == sizeof buffer);
  return copied;
}

int64_t file_length(Stream* stream) {
  int64_t position = stream_tell(stream);
  if (stream_seek_end(stream) != 0) return -1;
  int64_t length = stream_tell(stream);
  if (stream_seek(stream, position) != 0) return -1;
  return length;
}

// The stream utilities: counted copy (in long pieces where it is long), whole-stream
// copy, file length.
#include "platform/host/stream_copy.h"

#include <cstring>
#include <new>

namespace {

// A counted copy at least this long moves in pieces of PIECE_SIZE bytes, straight
// between the two descriptors: far fewer host calls than the streams' buffers make,
// and the kernel copies to and from the piece in long runs.
constexpr int32_t LONG_COPY = 64 * 1024;
constexpr size_t PIECE_SIZE = 1024 * 1024;

// The piece of the long copies, made at the first one. Only the main thread copies
// between streams.
unsigned char* piece_buffer() {
  static unsigned char* piece = new (std::nothrow) unsigned char[PIECE_SIZE];
  return piece;
}

// Where the chunk that holds byte `done` of a counted copy of `count` bytes ends:
// chunks end at multiples of 512 bytes from where the copy began.
int64_t chunk_end(int64_t done, int32_t count) {
  int64_t end = (done / COPY_CHUNK + 1) * COPY_CHUNK;
  return end < count ? end : count;
}

// The end of a copy whose input stopped at byte `done`: the rest of that chunk is
// written as zeros and the input gets its error indicator, as the chunks would have it.
void end_short(Stream* from, Stream* to, int64_t done, int32_t count) {
  static const unsigned char zeros[COPY_CHUNK] = {};
  stream_write(to, zeros, static_cast<size_t>(chunk_end(done, count) - done));
  stream_mark_error(from);
}

// Copies a long counted copy in pieces, past the streams' buffers. Gives exactly the
// bytes, the zeros and the error of the chunks: an input that fails or ends early
// ends the chunk it was in with zeros. Returns the bytes it dealt with: all of them,
// or none when it has no piece (or the streams cannot pass bytes through) and the
// chunks must do it.
int64_t copy_in_pieces(Stream* from, Stream* to, int32_t count) {
  unsigned char* piece = piece_buffer();
  if (piece == nullptr) return 0;
  int64_t done = stream_pass_through(from, to, count, piece, PIECE_SIZE);
  if (done < 0) return 0;
  if (done < count) end_short(from, to, done, count);
  return count;
}

// Copies the bytes from `done` up to `count` of a counted copy chunk by chunk: a chunk
// that cannot be read in full is completed with zeros, and the copy stops there.
void copy_chunks(Stream* from, Stream* to, int64_t done, int32_t count) {
  unsigned char buffer[COPY_CHUNK];
  do {
    int64_t end = chunk_end(done, count);
    size_t chunk = static_cast<size_t>(end - done);
    done = end;
    size_t got = stream_read(from, buffer, chunk);
    bool short_read = got < chunk;
    if (short_read) memset(buffer + got, 0, chunk - got);
    stream_write(to, buffer, chunk);
    if (short_read) {
      // The rest would be zeros too, and the library is not replaced after a read
      // error; writing them would only fill the disk (a damaged size can say 2 GiB).
      stream_mark_error(from);
      return;
    }
  } while (done < count);
}

}  // namespace

void copy_bytes(Stream* from, Stream* to, int32_t count) {
  if (count < 0) {
    stream_mark_error(from);
    return;
  }
  int64_t done = count >= LONG_COPY ? copy_in_pieces(from, to, count) : 0;
  if (done < count || count == 0) copy_chunks(from, to, done, count);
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

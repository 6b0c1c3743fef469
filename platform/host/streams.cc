// The streams over host file descriptors: a buffer in front of each descriptor, the
// error indicator, the write-behind of a file written for a flush at its end, and the
// streams whose bytes go to a sink instead of a file.
#include "platform/host/streams.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/host/host_calls.h"

// Bytes that a written stream writes from where their owner keeps them: `at` is the
// length of the buffer's pending bytes that come before them.
struct KeptPiece {
  size_t at;
  const unsigned char* data;
  size_t size;
  void (*release)(void* context);
  void* context;
};

// The most pieces kept, and the most bytes kept and pending, before they are written:
// about one host call for each MiB, as the buffer of a long copy makes.
constexpr size_t KEPT_PIECES = 256;
constexpr size_t KEPT_BYTES = 1024 * 1024;

struct Stream {
  int fd = -1;
  bool writing = false;
  bool error = false;
  int64_t file_position = 0;  // where the host descriptor stands
  size_t begin = 0;           // reading: unread bytes are [begin, end)
  size_t end = 0;             // writing: pending bytes are [0, end)
  // A regular file opened for reading: its status as the opening found it and the
  // host path it was opened by, and whether a read has shown where it ends (a read
  // that returned fewer bytes than asked, at or past the size it had when it was
  // opened), so that no further read is spent to prove it again.
  bool status_known = false;
  struct stat status = {};
  std::string host;
  bool at_end = false;
  // A file written for a flush at its end: the host is asked to start writing out
  // every WRITE_BEHIND_STEP bytes as they are written, up to `written_behind`.
  bool write_behind = false;
  int64_t written_behind = 0;
  // A stream without a descriptor: what is written goes here.
  StreamSink* sink = nullptr;
  // Bytes written without a copy, in the order written (room made at the first).
  KeptPiece* kept = nullptr;
  size_t kept_count = 0;
  size_t kept_bytes = 0;
  unsigned char buffer[STREAM_BUFFER_SIZE];
};

namespace {

// One host read into the buffer. False at the end of the file or on an error. A
// regular file whose read came back short at or past the size the opening saw has
// shown its end: it is not read again only to hear that once more.
bool refill(Stream* stream) {
  stream->begin = stream->end = 0;
  if (stream->at_end || stream->sink != nullptr) return false;
  ssize_t n = host_read(stream->fd, stream->buffer, sizeof stream->buffer);
  if (n < 0) {
    stream->error = true;
    return false;
  }
  stream->end = static_cast<size_t>(n);
  stream->file_position += n;
  if (stream->status_known && stream->end < sizeof stream->buffer &&
      stream->file_position >= stream->status.st_size)
    stream->at_end = true;
  return n > 0;
}

// How much of a file written behind is handed to the host's write-back at a time:
// large enough that the disk writes in long runs, small enough that the writing goes
// on while the disk writes.
constexpr int64_t WRITE_BEHIND_STEP = 8 * 1024 * 1024;

// Starts the write-back of what has been written since the last start, once that is a
// step. A failure is ignored: the flush at the end writes whatever is left and
// reports what fails.
void start_writing_behind(Stream* stream) {
  int64_t pending = stream->file_position - stream->written_behind;
  if (pending < WRITE_BEHIND_STEP) return;
  host_start_writeback(stream->fd, stream->written_behind, pending);
  stream->written_behind = stream->file_position;
}

// Writes every byte of `data` to the stream's descriptor, going round short writes,
// and moves its position on. False on a failure.
bool write_all(Stream* stream, const unsigned char* data, size_t count) {
  while (count > 0) {
    ssize_t n = host_write(stream->fd, data, count);
    if (n <= 0) return false;
    data += n;
    count -= static_cast<size_t>(n);
    stream->file_position += n;
  }
  if (stream->write_behind) start_writing_behind(stream);
  return true;
}

// The pending bytes and the kept pieces among them, in their order, as pieces of one
// host write; returns how many.
int gather_pending(const Stream* stream, struct iovec* pieces) {
  int count = 0;
  size_t from = 0;
  for (size_t i = 0; i < stream->kept_count; ++i) {
    const KeptPiece& kept = stream->kept[i];
    if (kept.at > from)
      pieces[count++] = {const_cast<unsigned char*>(stream->buffer) + from, kept.at - from};
    from = kept.at;
    if (kept.size > 0) pieces[count++] = {const_cast<unsigned char*>(kept.data), kept.size};
  }
  if (stream->end > from)
    pieces[count++] = {const_cast<unsigned char*>(stream->buffer) + from, stream->end - from};
  return count;
}

// Writes the pending bytes with the kept pieces among them, going round short writes.
// False on a failure.
bool write_gathered(Stream* stream) {
  struct iovec pieces[2 * KEPT_PIECES + 1];
  int count = gather_pending(stream, pieces);
  for (int first = 0; first < count;) {
    ssize_t n = host_writev(stream->fd, pieces + first, count - first);
    if (n <= 0) return false;
    stream->file_position += n;
    for (size_t left = static_cast<size_t>(n); left > 0 && first < count;) {
      struct iovec& piece = pieces[first];
      size_t taken = left < piece.iov_len ? left : piece.iov_len;
      piece.iov_base = static_cast<unsigned char*>(piece.iov_base) + taken;
      piece.iov_len -= taken;
      left -= taken;
      if (piece.iov_len == 0) ++first;
    }
  }
  if (stream->write_behind) start_writing_behind(stream);
  return true;
}

void release_kept(Stream* stream) {
  for (size_t i = 0; i < stream->kept_count; ++i) {
    const KeptPiece& kept = stream->kept[i];
    kept.release(kept.context);
  }
  stream->kept_count = 0;
  stream->kept_bytes = 0;
}

// Writes out the pending bytes of a written stream. After a failure they are dropped
// and the error indicator stays set, so that closing reports it. False on a failure.
bool flush_pending(Stream* stream) {
  if (!stream->writing || (stream->end == 0 && stream->kept_count == 0)) return !stream->error;
  bool written = stream->kept_count == 0 ? write_all(stream, stream->buffer, stream->end)
                                         : write_gathered(stream);
  stream->end = 0;
  release_kept(stream);
  if (!written) stream->error = true;
  return !stream->error;
}

}  // namespace

Stream* stream_over_descriptor(int fd, bool writing) {
  Stream* stream = new (std::nothrow) Stream;
  if (stream == nullptr) {
    host_close(fd);
    errno = ENOMEM;
    return nullptr;
  }
  stream->fd = fd;
  stream->writing = writing;
  return stream;
}

Stream* stream_over_file(int fd, const struct stat& status, const std::string& host) {
  Stream* stream = stream_over_descriptor(fd, false);
  if (stream == nullptr) return nullptr;
  stream->status_known = S_ISREG(status.st_mode);
  stream->status = status;
  stream->host = host;
  return stream;
}

Stream* stream_into_sink(StreamSink* sink) {
  Stream* stream = new (std::nothrow) Stream;
  if (stream == nullptr) return nullptr;
  stream->writing = true;
  stream->sink = sink;
  return stream;
}

StreamSink* stream_sink(Stream* stream) { return stream->sink; }

const struct stat* stream_opened_status(const Stream* stream) {
  return stream->status_known ? &stream->status : nullptr;
}

const std::string& stream_opened_path(const Stream* stream) { return stream->host; }

int64_t stream_pass_through(Stream* from, Stream* to, int64_t count, unsigned char* piece,
                            size_t piece_size) {
  if (from->writing || !to->writing || to->sink != nullptr) return -1;
  size_t buffered = from->end - from->begin;
  if (static_cast<int64_t>(buffered) > count) buffered = static_cast<size_t>(count);
  stream_write(to, from->buffer + from->begin, buffered);
  from->begin += buffered;
  int64_t done = static_cast<int64_t>(buffered);
  flush_pending(to);
  while (done < count) {
    size_t wanted = static_cast<uint64_t>(count - done) < piece_size
                        ? static_cast<size_t>(count - done)
                        : piece_size;
    ssize_t got = from->at_end ? 0 : host_read(from->fd, piece, wanted);
    if (got <= 0) return done;
    from->file_position += got;
    // A failed write leaves the error on `to`, as a failing flush of its buffer would.
    if (!write_all(to, piece, static_cast<size_t>(got))) to->error = true;
    done += got;
  }
  return done;
}

size_t stream_read(Stream* stream, void* data, size_t count) {
  unsigned char* out = static_cast<unsigned char*>(data);
  size_t done = 0;
  while (done < count) {
    if (stream->begin == stream->end && !refill(stream)) break;
    size_t n = stream->end - stream->begin;
    if (n > count - done) n = count - done;
    memcpy(out + done, stream->buffer + stream->begin, n);
    stream->begin += n;
    done += n;
  }
  return done;
}

size_t stream_read_piece(Stream* stream, char* piece, size_t size) {
  size_t done = 0;
  while (done + 1 < size) {
    if (stream->begin == stream->end && !refill(stream)) break;
    const unsigned char* from = stream->buffer + stream->begin;
    size_t n = stream->end - stream->begin;
    if (n > size - 1 - done) n = size - 1 - done;
    const void* line_feed = memchr(from, '\n', n);
    if (line_feed != nullptr) n = static_cast<const unsigned char*>(line_feed) - from + 1;
    memcpy(piece + done, from, n);
    stream->begin += n;
    done += n;
    if (line_feed != nullptr) break;
  }
  piece[done] = '\0';
  return done;
}

size_t stream_write_kept(Stream* stream, const void* data, size_t count,
                         void (*release)(void* context), void* context) {
  if (stream->kept == nullptr && stream->sink == nullptr && stream->writing && !stream->error)
    stream->kept = static_cast<KeptPiece*>(malloc(KEPT_PIECES * sizeof(KeptPiece)));
  if (stream->kept == nullptr || stream->sink != nullptr || !stream->writing || stream->error) {
    size_t taken = stream_write(stream, data, count);
    release(context);
    return taken;
  }
  stream->kept[stream->kept_count++] =
      KeptPiece{stream->end, static_cast<const unsigned char*>(data), count, release, context};
  stream->kept_bytes += count;
  if (stream->kept_count == KEPT_PIECES || stream->kept_bytes + stream->end >= KEPT_BYTES)
    flush_pending(stream);
  return count;
}

size_t stream_write(Stream* stream, const void* data, size_t count) {
  if (stream->sink != nullptr) return stream->sink->write(*stream->sink, data, count);
  const unsigned char* in = static_cast<const unsigned char*>(data);
  size_t done = 0;
  while (done < count) {
    if (stream->end == sizeof stream->buffer && !flush_pending(stream)) break;
    size_t n = sizeof stream->buffer - stream->end;
    if (n > count - done) n = count - done;
    memcpy(stream->buffer + stream->end, in + done, n);
    stream->end += n;
    done += n;
  }
  return done;
}

int stream_seek(Stream* stream, int64_t offset) {
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  if (stream->writing) {
    if (!flush_pending(stream)) return -1;
  } else {
    // A position within the buffered bytes needs no host call.
    int64_t buffer_start = stream->file_position - static_cast<int64_t>(stream->end);
    if (offset >= buffer_start && offset <= stream->file_position) {
      stream->begin = static_cast<size_t>(offset - buffer_start);
      return 0;
    }
    stream->begin = stream->end = 0;
  }
  if (host_seek(stream->fd, offset, SEEK_SET) < 0) return -1;
  stream->file_position = offset;
  stream->at_end = false;  // what a read showed of the end is for another place
  return 0;
}

int stream_seek_end(Stream* stream) {
  if (stream->writing && !flush_pending(stream)) return -1;
  int64_t end = host_seek(stream->fd, 0, SEEK_END);
  if (end < 0) return -1;
  if (!stream->writing && end == stream->file_position) {
    // The buffer already reaches the end (a small file read whole): it stays, so
    // that going back into it (measuring a file) needs no further host call.
    stream->begin = stream->end;
    return 0;
  }
  stream->begin = stream->end = 0;
  stream->file_position = end;
  stream->at_end = false;
  return 0;
}

int64_t stream_tell(const Stream* stream) {
  if (stream->sink != nullptr) return stream->sink->written(*stream->sink);
  if (stream->writing)
    return stream->file_position + static_cast<int64_t>(stream->end + stream->kept_bytes);
  return stream->file_position - static_cast<int64_t>(stream->end - stream->begin);
}

int stream_error(const Stream* stream) { return stream->error ? 1 : 0; }

void stream_mark_error(Stream* stream) { stream->error = true; }

int stream_sync(Stream* stream) {
  if (!flush_pending(stream)) return -1;
  if (host_fsync(stream->fd) != 0) {
    stream->error = true;
    return -1;
  }
  return 0;
}

void stream_write_behind(Stream* stream) {
  stream->write_behind = true;
  stream->written_behind = stream->file_position;
}

int stream_set_mode(Stream* stream, unsigned mode) {
  return host_fchmod(stream->fd, mode) == 0 ? 0 : -1;
}

int stream_close(Stream* stream) {
  if (stream->sink != nullptr) {
    stream->sink->release(stream->sink);
    delete stream;
    return 0;
  }
  bool failed = stream->writing && !flush_pending(stream);
  if (host_close(stream->fd) != 0) failed = true;
  free(stream->kept);
  delete stream;
  return failed ? -1 : 0;
}

int stream_try_lock(Stream* stream) {
  if (host_flock(stream->fd, LOCK_EX | LOCK_NB) != 0) return -1;
  return host_dup(stream->fd);
}

void release_lock(int lock) {
  if (lock >= 0) host_close(lock);
}

FileIdentity stream_identity(const Stream* stream) {
  struct stat status;
  FileIdentity identity;
  if (host_fstat(stream->fd, &status) != 0) return identity;
  identity.device = status.st_dev;
  identity.inode = status.st_ino;
  identity.known = true;
  return identity;
}

bool stream_reads_file(const Stream* stream, const FileIdentity& identity) {
  return identity.known && stream->status_known && stream->status.st_dev == identity.device &&
         stream->status.st_ino == identity.inode;
}

bool open_standard_descriptors(bool* output_was_closed) {
  *output_was_closed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    if (fd == 1) *output_was_closed = true;
    // The lowest free number is taken, which is this one.
    int opened = open("/dev/null", O_RDWR);
    if (opened != fd) return false;
  }
  return true;
}

// The host's file services behind the tool's streams: buffered binary streams over
// POSIX file descriptors, with the error indicator that the commands test, and the
// delete, rename and existence services, all on DOS paths.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "platform/dos_paths.h"
#include "platform/exact_files.h"
#include "platform/host_calls.h"
#include "platform/memory_stream.h"
#include "platform/stream_state.h"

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

namespace {

// One host read into the buffer. False at the end of the file or on an error. A
// regular file whose read came back short at or past the size the opening saw has
// shown its end: it is not read again only to hear that once more.
bool refill(Stream* stream) {
  stream->begin = stream->end = 0;
  if (stream->at_end || stream->memory != nullptr) return false;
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

// Opens the file that `dos_path` names. A file not found in a directory that cannot
// be listed is not known to be missing: the open fails with the listing's errno
// rather than ENOENT, so that nobody takes an unreadable library for a new one.
int open_resolved(const char* dos_path, Lookup lookup, int flags, unsigned mode,
                  std::string& host) {
  int unlisted = 0;
  if (!resolve_dos_path(dos_path, host, &unlisted, lookup)) {
    errno = NAMES_NO_FILE;
    return -1;
  }
  int fd = host_open(host.c_str(), flags, mode);
  if (fd < 0 && errno == ENOENT && unlisted != 0) errno = unlisted;
  return fd;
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

}  // namespace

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

void stream_write_behind(Stream* stream) {
  stream->write_behind = true;
  stream->written_behind = stream->file_position;
}

bool flush_pending(Stream* stream) {
  if (!stream->writing || stream->end == 0) return !stream->error;
  bool written = write_all(stream, stream->buffer, stream->end);
  stream->end = 0;
  if (!written) stream->error = true;
  return !stream->error;
}

Stream* stream_over_file(int fd, const struct stat& status, const std::string& host) {
  Stream* stream = stream_over_descriptor(fd, false);
  if (stream == nullptr) return nullptr;
  stream->status_known = S_ISREG(status.st_mode);
  stream->status = status;
  stream->host = host;
  return stream;
}

FoundFile find_file_to_read(const char* dos_path, bool as_listed) {
  FoundFile file;
  file.names_file = resolve_dos_path(dos_path, file.host, &file.unlisted_error,
                                     as_listed ? Lookup::AS_LISTED : Lookup::FOR_READING);
  return file;
}

Stream* stream_open_found(const FoundFile& file) {
  if (!file.names_file) {
    errno = NAMES_NO_FILE;
    return nullptr;
  }
  Stream* stream = open_read_at(file.host);
  if (stream == nullptr && errno == ENOENT && file.unlisted_error != 0) errno = file.unlisted_error;
  return stream;
}

Stream* stream_open_read(const char* dos_path) {
  return stream_open_found(find_file_to_read(dos_path, false));
}

Stream* stream_open_library(const char* dos_path, std::string& host) {
  std::string named;
  int fd = open_resolved(dos_path, Lookup::FOR_READING, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, named);
  if (fd < 0) return nullptr;
  struct stat status;
  if (host_fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    host_close(fd);
    errno = NAMES_NO_FILE;
    return nullptr;
  }
  if (!final_target_at(named, host)) host = named;
  return stream_over_file(fd, status, named);
}

bool new_file_host_path(const char* dos_path, std::string& host) {
  std::string named;
  if (!resolve_dos_path(dos_path, named, nullptr, Lookup::FOR_WRITING)) {
    errno = NAMES_NO_FILE;
    return false;
  }
  return final_target_at(named, host);
}

Stream* stream_open_write(const char* dos_path) {
  std::string host;
  int fd = open_resolved(dos_path, Lookup::FOR_WRITING, O_WRONLY | O_CREAT | O_TRUNC, 0666, host);
  if (fd < 0) return nullptr;
  note_entry_added(host);
  return stream_over_descriptor(fd, true);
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

void remove_host_file_at_once(const char* host_path) { unlink(host_path); }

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

size_t stream_write(Stream* stream, const void* data, size_t count) {
  if (stream->memory != nullptr) return memory_store_write(*stream->memory, data, count);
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
  if (stream->memory != nullptr) return memory_store_count(*stream->memory);
  if (stream->writing) return stream->file_position + static_cast<int64_t>(stream->end);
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

int stream_set_mode(Stream* stream, unsigned mode) {
  return host_fchmod(stream->fd, mode) == 0 ? 0 : -1;
}

int stream_close(Stream* stream) {
  if (stream->memory != nullptr) {
    free_memory_store(stream->memory);
    delete stream;
    return 0;
  }
  bool failed = stream->writing && !flush_pending(stream);
  if (host_close(stream->fd) != 0) failed = true;
  delete stream;
  return failed ? -1 : 0;
}

int remove_file(const char* dos_path) {
  std::string host;
  if (!resolve_dos_path(dos_path, host)) {
    errno = NAMES_NO_FILE;
    return -1;
  }
  return remove_at(host);
}

int rename_file(const char* from, const char* to) {
  std::string host_from, host_to;
  if (!resolve_dos_path(from, host_from) ||
      !resolve_dos_path(to, host_to, nullptr, Lookup::FOR_WRITING)) {
    errno = NAMES_NO_FILE;
    return -1;
  }
  return rename_at(host_from, host_to);
}

int file_exists(const char* dos_path) {
  std::string host;
  return resolve_dos_path(dos_path, host) ? exists_at(host) : 0;
}

int file_mode(const char* dos_path, unsigned* mode) {
  std::string host;
  if (!resolve_dos_path(dos_path, host)) {
    errno = NAMES_NO_FILE;
    return -1;
  }
  return mode_at(host, mode);
}

unsigned new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int stream_is_file(const Stream* stream, const char* dos_path) {
  std::string host;
  struct stat open_file, named;
  return resolve_dos_path(dos_path, host) && host_fstat(stream->fd, &open_file) == 0 &&
                 host_stat(host.c_str(), &named) == 0 && open_file.st_dev == named.st_dev &&
                 open_file.st_ino == named.st_ino
             ? 1
             : 0;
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

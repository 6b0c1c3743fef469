// Positioned files over the host calls: pread on a descriptor, and the copy of a
// stream that cannot be read at offsets into a temporary file that has no name.
#include "platform/dos/positioned_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/host/host_calls.h"
#include "platform/host/host_clock.h"

namespace {

constexpr size_t COPY_PIECE = 64 * 1024;

// Writes all `count` bytes to `fd`; false with errno set when it cannot.
bool write_all(int fd, const unsigned char* bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    ssize_t put = host_write(fd, bytes + done, count - done);
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

// A new file in `directory` that no name reaches: one the host makes without a name,
// else one made under a fresh name that is removed at once. -1 with errno.
int unnamed_file(const std::string& directory) {
  int fd = host_open(directory.c_str(), O_RDWR | O_TMPFILE, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  for (unsigned n = 0; n < 1000; ++n) {
    std::string path =
        directory + "/varcdump-" + std::to_string(process_number()) + "-" + std::to_string(n);
    fd = host_open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd >= 0) {
      host_unlink(path.c_str());
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Copies everything from `from` into a new unnamed file, which becomes `file`.
PositionedFailure copy_to_unnamed(int from, const char* directory, PositionedFile& file) {
  int copy = unnamed_file(directory);
  if (copy < 0) return PositionedFailure::COPY;
  std::vector<unsigned char> piece(COPY_PIECE);
  int64_t total = 0;
  for (;;) {
    ssize_t got = host_read(from, piece.data(), piece.size());
    if (got == 0) break;
    int error = errno;
    if (got < 0 || !write_all(copy, piece.data(), static_cast<size_t>(got))) {
      if (got > 0) error = errno;
      host_close(copy);
      errno = error;
      return got < 0 ? PositionedFailure::READ : PositionedFailure::COPY;
    }
    total += got;
  }
  file.fd = copy;
  file.base = 0;
  file.size = total;
  return PositionedFailure::NONE;
}

}  // namespace

PositionedFailure positioned_open_library(const std::string& host, PositionedFile& file) {
  file = PositionedFile{};
  // Never blocking: a FIFO would wait here for a writer. It is no library.
  int fd = host_open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return PositionedFailure::OPEN;
  struct stat status;
  PositionedFailure failure = PositionedFailure::NONE;
  int error = 0;
  if (host_fstat(fd, &status) != 0) {
    failure = PositionedFailure::OPEN;
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    failure = PositionedFailure::OPEN;
    error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    failure = PositionedFailure::NOT_REGULAR;
  }
  if (failure != PositionedFailure::NONE) {
    host_close(fd);
    errno = error;
    return failure;
  }
  file.fd = fd;
  file.size = status.st_size;
  return PositionedFailure::NONE;
}

PositionedFailure positioned_open_standard_input(const char* temporary_directory,
                                                 PositionedFile& file) {
  file = PositionedFile{};
  struct stat status;
  if (host_fstat(0, &status) != 0) return PositionedFailure::OPEN;
  if (S_ISDIR(status.st_mode)) {
    errno = EISDIR;
    return PositionedFailure::OPEN;
  }
  if (!S_ISREG(status.st_mode)) return copy_to_unnamed(0, temporary_directory, file);
  // A regular file is read in place, from where it stands, on a descriptor of its own.
  int64_t position = host_seek(0, 0, SEEK_CUR);
  file.fd = host_dup(0);
  if (file.fd < 0) return PositionedFailure::OPEN;
  file.base = std::min<int64_t>(position > 0 ? position : 0, status.st_size);
  file.size = status.st_size - file.base;
  return PositionedFailure::NONE;
}

ssize_t positioned_read(const PositionedFile& file, int64_t offset, void* out, size_t count) {
  return host_pread(file.fd, out, count, file.base + offset);
}

void positioned_close(PositionedFile& file) {
  if (file.fd >= 0) host_close(file.fd);
  file.fd = -1;
}

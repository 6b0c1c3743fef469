// Opening the library and reading it at offsets: pread on a descriptor, memcpy from
// memory. The DOS-style lookup is varc's own, so that `APP` finds app.ilf.
#include "dump/library_file.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/dos_paths.h"

namespace {

std::string with_reason(const std::string& what, int error) {
  return what + ": " + strerror(error);
}

// Writes all `count` bytes to `fd`; false with errno set when it cannot.
bool write_all(int fd, const unsigned char* bytes, size_t count) {
  for (size_t done = 0; done < count;) {
    ssize_t put = write(fd, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(put);
  }
  return true;
}

// Copies everything from `from` to a new unlinked file in TMPDIR, which becomes the
// library's descriptor. False with `problem`; `name` names the source in it.
bool copy_to_temporary(int from, const std::string& name, LibraryFile& file, std::string& problem) {
  const char* directory = getenv("TMPDIR");
  std::string pattern =
      std::string(directory != nullptr && *directory ? directory : "/tmp") + "/varcdump-XXXXXX";
  int copy = mkostemp(&pattern[0], O_CLOEXEC);
  if (copy < 0) {
    problem = with_reason("cannot make a temporary copy of " + name, errno);
    return false;
  }
  unlink(pattern.c_str());
  std::vector<unsigned char> piece(RANGE_PIECE);
  int64_t total = 0;
  for (;;) {
    ssize_t got = read(from, piece.data(), piece.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      problem = with_reason("read error on " + name, errno);
      close(copy);
      return false;
    }
    if (got == 0) break;
    if (!write_all(copy, piece.data(), static_cast<size_t>(got))) {
      problem = with_reason("cannot make a temporary copy of " + name, errno);
      close(copy);
      return false;
    }
    total += got;
  }
  file.fd = copy;
  file.base = 0;
  file.size = total;
  return true;
}

// Takes `fd` as the library: read in place when it is a regular file, from `base`,
// else copied. Closes `fd` when it is not kept and `owned`.
bool take_descriptor(int fd, bool owned, int64_t base, LibraryFile& file, std::string& problem) {
  struct stat status;
  if (fstat(fd, &status) != 0) {
    problem = with_reason("cannot open " + file.name, errno);
    if (owned) close(fd);
    return false;
  }
  if (S_ISDIR(status.st_mode)) {
    problem = with_reason("cannot open " + file.name, EISDIR);
    if (owned) close(fd);
    return false;
  }
  if (S_ISREG(status.st_mode)) {
    // Standard input stays where it is, on a descriptor of the library's own.
    file.fd = owned ? fd : fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (file.fd < 0) {
      problem = with_reason("cannot open " + file.name, errno);
      return false;
    }
    file.base = std::min<int64_t>(base, status.st_size);
    file.size = status.st_size - file.base;
    return true;
  }
  bool copied = copy_to_temporary(fd, file.name, file, problem);
  if (owned) close(fd);
  return copied;
}

}  // namespace

bool open_library_file(const std::string& path, LibraryFile& file, std::string& problem) {
  file = LibraryFile{};
  file.name = path;
  std::string host;
  if (!resolve_dos_path(path.c_str(), host)) {
    problem = with_reason("cannot open " + path, ENOENT);
    return false;
  }
  int fd;
  do fd = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    problem = with_reason("cannot open " + path, errno);
    return false;
  }
  return take_descriptor(fd, true, 0, file, problem);
}

bool open_standard_input(LibraryFile& file, std::string& problem) {
  file = LibraryFile{};
  file.name = STANDARD_INPUT_NAME;
  off_t position = lseek(0, 0, SEEK_CUR);
  return take_descriptor(0, false, position > 0 ? position : 0, file, problem);
}

LibraryFile memory_library(const unsigned char* bytes, size_t size, const std::string& name) {
  LibraryFile file;
  file.image = bytes;
  file.size = static_cast<int64_t>(size);
  file.name = name;
  return file;
}

void close_library_file(LibraryFile& file) {
  if (file.fd >= 0) close(file.fd);
  file.fd = -1;
}

bool read_library_bytes(LibraryFile& file, int64_t offset, void* out, size_t count) {
  if (offset < 0 || offset > file.size || static_cast<int64_t>(count) > file.size - offset) {
    file.read_problem = "the file is shorter than its directory says";
    return false;
  }
  if (file.image != nullptr) {
    memcpy(out, file.image + offset, count);
    return true;
  }
  unsigned char* bytes = static_cast<unsigned char*>(out);
  size_t done = 0;
  while (done < count) {
    ssize_t got = pread(file.fd, bytes + done, count - done,
                        static_cast<off_t>(file.base + offset + static_cast<int64_t>(done)));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // No byte where the file had one when it was opened: it has shrunk since.
      file.read_problem = got < 0 ? strerror(errno) : "the file has become shorter";
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

std::string read_error_text(const LibraryFile& file) {
  return "read error on " + file.name + ": " + file.read_problem;
}

void start_range(RangeReader& reader, LibraryFile& file, int64_t start, int64_t length) {
  reader.file = &file;
  reader.start = start;
  reader.length = length;
  reader.piece_at = 0;
  reader.piece.clear();
  reader.next = 0;
  reader.failed = false;
}

bool refill_range(RangeReader& reader) {
  reader.piece_at += static_cast<int64_t>(reader.piece.size());
  reader.next = 0;
  int64_t left = reader.length - reader.piece_at;
  size_t size = static_cast<size_t>(std::min<int64_t>(left, RANGE_PIECE));
  reader.piece.resize(size);
  if (size == 0) return false;
  if (!read_library_bytes(*reader.file, reader.start + reader.piece_at, reader.piece.data(),
                          size)) {
    reader.failed = true;
    reader.piece.clear();
    return false;
  }
  return true;
}

// Opening the library and reading it at offsets: the host's positioned files, or
// memcpy from memory. The lookup of each component is varc's own, so that `APP` finds
// app.ilf.
#include "dump/library/library_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "dump/library/operand_path.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/positioned_files.h"

std::string reason_text(int error) { return strerror(error == NAMES_NO_FILE ? ENOENT : error); }

namespace {

std::string with_reason(const std::string& what, int error) {
  return what + ": " + strerror(error);
}

// The diagnostic of a library that could not be taken, by where it failed.
std::string failure_text(PositionedFailure failure, const std::string& name, int error) {
  switch (failure) {
    case PositionedFailure::READ:
      return with_reason("read error on " + name, error);
    case PositionedFailure::COPY:
      return with_reason("cannot make a temporary copy of " + name, error);
    case PositionedFailure::NOT_REGULAR:
      return "cannot open " + name + ": not a regular file";
    default:
      return "cannot open " + name + ": " + reason_text(error);
  }
}

// Turns the outcome of a positioned open into the fields of `file` or a diagnostic. It reads
// errno, so nothing that may change errno can come between the failed open and this call.
// `file.name` must be set already, and after a failure fd, base and size keep their defaults.
bool take(PositionedFailure failure, PositionedFile& positioned, LibraryFile& file,
          std::string& problem) {
  if (failure != PositionedFailure::NONE) {
    problem = failure_text(failure, file.name, errno);
    return false;
  }
  file.fd = positioned.fd;
  file.base = positioned.base;
  file.size = positioned.size;
  return true;
}

}  // namespace

bool open_library_file(const std::string& path, LibraryFile& file, std::string& problem) {
  file = LibraryFile{};
  file.name = path;
  if (!operand_host_path(path, Lookup::FOR_READING, file.host)) {
    problem = failure_text(PositionedFailure::OPEN, path, NAMES_NO_FILE);
    return false;
  }
  PositionedFile positioned;
  // The open fills `positioned` while the arguments are evaluated; take holds it by reference and
  // reads it only in its body, so the order of evaluation does not matter.
  return take(positioned_open_library(file.host, positioned), positioned, file, problem);
}

bool open_standard_input(LibraryFile& file, std::string& problem) {
  file = LibraryFile{};
  file.name = STANDARD_INPUT_NAME;
  file.standard_input = true;
  const char* directory = getenv("TMPDIR");
  PositionedFile positioned;
  // An empty TMPDIR counts as unset.
  PositionedFailure failure = positioned_open_standard_input(
      directory != nullptr && *directory ? directory : "/tmp", positioned);
  return take(failure, positioned, file, problem);
}

LibraryFile memory_library(const unsigned char* bytes, size_t size, const std::string& name) {
  LibraryFile file;
  file.image = bytes;
  file.size = static_cast<int64_t>(size);
  file.name = name;
  return file;
}

void close_library_file(LibraryFile& file) {
  PositionedFile positioned{file.fd, file.base, file.size};
  positioned_close(positioned);
  // Forgets the number, which the system may give to another file, so that a second close cannot
  // hit that one.
  file.fd = -1;
}

bool read_library_bytes(LibraryFile& file, int64_t offset, void* out, size_t count) {
  // With offset known to lie in 0 to size, the subtraction cannot overflow, as offset + count
  // could. In a file of 100 bytes, 3 bytes at 98 fail (3 > 2), while 0 bytes at 100 pass.
  if (offset < 0 || offset > file.size || static_cast<int64_t>(count) > file.size - offset) {
    file.read_problem = "the file is shorter than its directory says";
    return false;
  }
  if (file.image != nullptr) {
    memcpy(out, file.image + offset, count);
    return true;
  }
  unsigned char* bytes = static_cast<unsigned char*>(out);
  PositionedFile positioned{file.fd, file.base, file.size};
  size_t done = 0;
  // A read may give fewer bytes than asked for, so each turn goes on behind those already stored.
  while (done < count) {
    ssize_t got = positioned_read(positioned, offset + static_cast<int64_t>(done), bytes + done,
                                  count - done);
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

// Reads nothing yet: the empty piece with `next` at 0 makes the first range_byte call
// refill_range.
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
  // Steps over the piece just used, whose size must still be intact here. A range of 150000 bytes
  // comes as 65536, 65536 and 18928; then nothing is left, the piece is empty and range_position
  // gives 150000.
  reader.piece_at += static_cast<int64_t>(reader.piece.size());
  reader.next = 0;
  int64_t left = reader.length - reader.piece_at;
  size_t size = static_cast<size_t>(std::min<int64_t>(left, RANGE_PIECE));
  reader.piece.resize(size);
  if (size == 0) return false;
  if (!read_library_bytes(*reader.file, reader.start + reader.piece_at, reader.piece.data(),
                          size)) {
    reader.failed = true;
    // Drops the buffer that was sized but not filled, so that range_byte cannot hand out its
    // bytes; the position stays where the failed piece begins.
    reader.piece.clear();
    return false;
  }
  return true;
}

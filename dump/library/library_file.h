// A library file as varcdump reads it: the bytes of an open descriptor (a file found
// the way varc finds files, or standard input) or of a piece of memory, read where
// they are needed, a piece at a time, never the whole file at once. A library that
// cannot be read at any offset (a pipe) is first copied to an unlinked temporary
// file, so that the memory a run needs never depends on the size of the library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LibraryFile {
  int fd = -1;                           // the descriptor read with pread, or -1
  const unsigned char* image = nullptr;  // the bytes, for a library in memory
  int64_t base = 0;                      // where the library begins in the file
  int64_t size = 0;                      // its bytes from there on
  std::string name;                      // as the output names it
  std::string host;                      // the host path opened; empty for standard input
  bool standard_input = false;           // the library is read from standard input
  std::string read_problem;              // why a read failed; empty while none has
};

// Opens the library that the operand `path` names (dump/library/operand_path.h: a host
// path, or a DOS path on a drive), each component looked up as varc looks it up
// (letter case ignored, then by 8.3 name). False with `problem`, a diagnostic without
// the tool's name that gives the reason ("cannot open app.ilf: No such file or
// directory"), when it cannot be opened or copied.
bool open_library_file(const std::string& path, LibraryFile& file, std::string& problem);

// The host's text for `error`; a path that names no file (NAMES_NO_FILE) is said to be
// missing, as ENOENT.
std::string reason_text(int error);

// The name by which the output calls a library read from standard input.
constexpr const char* STANDARD_INPUT_NAME = "(standard input)";

// Standard input as the library: read in place, from its current position, when it is
// a regular file; otherwise copied first to a temporary file in TMPDIR (or /tmp).
bool open_standard_input(LibraryFile& file, std::string& problem);

// A library held in memory under `name`; the bytes must outlive it.
LibraryFile memory_library(const unsigned char* bytes, size_t size, const std::string& name);

// Closes the descriptor, if the file has one of its own.
void close_library_file(LibraryFile& file);

// Reads `count` bytes at `offset` of the library (0 is its first byte) into `out`.
// False when they cannot all be read, with `read_problem` set.
bool read_library_bytes(LibraryFile& file, int64_t offset, void* out, size_t count);

// "read error on app.ilf: Input/output error", for a read that failed.
std::string read_error_text(const LibraryFile& file);

// The piece in which RangeReader reads.
constexpr size_t RANGE_PIECE = 64 * 1024;

// A sequential reader of one range of the library (a member's data), a piece at a time.
struct RangeReader {
  LibraryFile* file = nullptr;
  int64_t start = 0;     // of the range, in the library
  int64_t length = 0;    // of the range
  int64_t piece_at = 0;  // where the buffered piece begins, from the range's start
  std::vector<unsigned char> piece;
  size_t next = 0;      // the next byte in `piece`
  bool failed = false;  // a read of the file failed (its read_problem says why)
};

// Starts reading `length` bytes at `start`, which must lie inside the library.
void start_range(RangeReader& reader, LibraryFile& file, int64_t start, int64_t length);

// The position of the next byte, from the start of the range.
inline int64_t range_position(const RangeReader& reader) {
  return reader.piece_at + static_cast<int64_t>(reader.next);
}

// Reads the next piece; false at the end of the range or when the read fails.
bool refill_range(RangeReader& reader);

// The next byte of the range. False at its end, or when a read fails (`failed`).
inline bool range_byte(RangeReader& reader, uint8_t& byte) {
  if (reader.next == reader.piece.size() && !refill_range(reader)) return false;
  byte = reader.piece[reader.next++];
  return true;
}

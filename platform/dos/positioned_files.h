// Files read at any offset, a piece at a time, for a reader that never holds a library
// whole (varcdump). A library is opened at the host path its reader found, and only a
// regular file is taken, found out without blocking; standard input is
// taken in place when it is a regular file, and otherwise copied once into an
// unlinked temporary file, so that the memory a reader needs never depends on the
// size of what it reads.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

struct PositionedFile {
  int fd = -1;
  int64_t base = 0;  // where the file's bytes begin on the descriptor
  int64_t size = 0;  // its bytes from there on
};

// Where taking a file failed, for the reader's diagnostic. NOT_REGULAR: the path
// names a FIFO, a device or a socket, for which the host has no words of its own.
enum class PositionedFailure { NONE, OPEN, NOT_REGULAR, READ, COPY };

// Opens the library at the host path `host` (the reader has found it as it finds
// files). NONE on success; OPEN with errno set when it cannot be opened or is a
// directory (EISDIR); NOT_REGULAR when it is no regular file, found out without
// blocking and before a byte is read from it.
PositionedFailure positioned_open_library(const std::string& host, PositionedFile& file);

// Takes standard input, from where it stands, copying it into a temporary file in
// `temporary_directory` when it cannot be read at offsets. NONE on success; OPEN,
// READ (reading standard input) or COPY (making or writing the copy) with errno set.
PositionedFailure positioned_open_standard_input(const char* temporary_directory,
                                                 PositionedFile& file);

// Reads up to `count` bytes at `offset` of the file (0 is its first byte); the number
// read, 0 at its end, -1 with errno on an error.
ssize_t positioned_read(const PositionedFile& file, int64_t offset, void* out, size_t count);

// Closes the file's descriptor, if it has one.
void positioned_close(PositionedFile& file);

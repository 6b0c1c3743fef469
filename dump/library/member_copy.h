// A member's stored bytes copied from the library into a file that varcdump writes
// (an extracted member, a salvaged library), a piece at a time, so that a member of
// any size is copied in the same small memory.
#pragma once

#include <cstdint>

#include "dump/library/library_file.h"
#include "platform/dos/dos_files.h"

// How a copy ended.
enum CopyResult {
  COPY_DONE,
  COPY_READ_FAILED,   // the library could not be read (its read_problem says why)
  COPY_WRITE_FAILED,  // the stream did not take every byte (errno says why)
};

// Copies the `size` bytes at `start` of the library, which lie inside it, to `out`.
CopyResult copy_member_bytes(LibraryFile& file, int64_t start, int64_t size, Stream* out);

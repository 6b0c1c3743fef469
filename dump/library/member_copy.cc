// The copy through the range reader's pieces.
#include "dump/library/member_copy.h"

// Takes whole pieces from refill_range, whose false means the end or a failed read; `failed` tells
// which. A size of 0 writes nothing and gives COPY_DONE.
CopyResult copy_member_bytes(LibraryFile& file, int64_t start, int64_t size, Stream* out) {
  RangeReader reader;
  start_range(reader, file, start, size);
  while (refill_range(reader)) {
    size_t count = reader.piece.size();
    if (stream_write(out, reader.piece.data(), count) != count || stream_error(out) != 0)
      return COPY_WRITE_FAILED;
  }
  return reader.failed ? COPY_READ_FAILED : COPY_DONE;
}

// A member that `u` produced at intake and keeps in memory until the write-out: its
// bytes, exactly as the write-out would produce them from its file, and the mark of
// that file when it was read. The write-out takes the bytes only while the file still
// carries the mark; otherwise it produces the member from the file again, as if
// nothing had been buffered, so that a file changed after its intake is found out the
// same way ("file synchronization error", "cannot open").
#pragma once

#include "platform/host/file_marks.h"
#include "platform/host/memory_stream.h"

// The most bytes a run keeps: members past it are produced from their files again.
constexpr int64_t BUFFERED_BYTES_LIMIT = 64 * 1024 * 1024;

struct BufferedMember {
  BufferedBytes bytes;
  FileMark mark;
};

// Frees a buffered member and gives its room back. Null is fine.
void free_buffered_member(BufferedMember* buffered);

// The stream utilities that the archive and the compiler share: the counted copy
// between two streams, the copy of the rest of a stream, and the length of the file
// behind a stream.
//
// Member data moves in chunks of at most 512 bytes, one read and one write at a time;
// a long counted copy moves in pieces of 1 MiB between the files' descriptors, with
// exactly the bytes, zeros and errors of the chunks. No member is held in memory whole.
#pragma once

#include <cstdint>

#include "platform/host/streams.h"

// The unit in which member data is moved.
constexpr int COPY_CHUNK = 512;

// Copies `count` bytes from the current position of `from` to `to`, in chunks of at
// most 512 bytes. A count of 0 performs one read and one write of no bytes.
//
// When `from` cannot deliver a chunk in full (a damaged directory whose member data
// lies outside the library, or a negative count), the missing bytes of that chunk are
// written as zeros, the copy stops there, and `from` gets its error indicator set, so
// that the damage is reported as a read error instead of passing silently.
void copy_bytes(Stream* from, Stream* to, int32_t count);

// Copies the rest of `from` to `to` in reads of 512 bytes, stopping after the first
// read that delivers fewer; returns the number of bytes copied. The count is kept in
// 64 bits so that a file that grew past the library's limits is still told apart.
int64_t copy_file(Stream* from, Stream* to);

// The length of the file behind `stream`, whose position it leaves unchanged; -1 when
// the stream cannot be positioned.
int64_t file_length(Stream* stream);

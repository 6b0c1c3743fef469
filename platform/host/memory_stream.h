// Streams that write into memory. A member that the intake of `u` produces is buffered
// there, so that the write-out need not read (or compile) its file a second time.
// What all such streams keep is bounded by one budget, which any thread may draw on:
// a stream whose bytes the budget can no longer take drops them and from then on only
// counts, and its member is produced from its file again when the library is written.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/host/streams.h"

// The room, in bytes, that the bytes buffered in memory may still take.
struct MemoryBudget {
  std::atomic<int64_t> left;
  explicit MemoryBudget(int64_t bytes) : left(bytes) {}
};

// Bytes taken out of a stream into memory, and the budget their room came from.
struct BufferedBytes {
  unsigned char* data = nullptr;
  size_t size = 0;
  size_t room = 0;  // what they took from the budget
  MemoryBudget* budget = nullptr;
};

// Opens a stream for writing into memory, with room for its first `expected` bytes
// taken from `budget` at once. Null when the budget cannot give that much, or there
// is no memory. Writing never fails; the position is the number of bytes written.
Stream* stream_open_memory(MemoryBudget& budget, size_t expected);

// Takes the bytes written out of a stream into memory: true, with them in `buffered`,
// when every byte written was buffered; false when the budget ran out on the way and
// none was. The stream is still to be closed.
bool stream_take_bytes(Stream* stream, BufferedBytes& buffered);

// Frees buffered bytes and gives their room back to their budget. Empty ones are fine.
void release_buffered_bytes(BufferedBytes& buffered);

// The inside of a stream, for the files of this layer that make and move streams:
// the file services (dos_files.cc), the streams into memory (memory_stream.cc), the
// marks of files read (file_marks.cc) and the kernel's copy (stream_copy.cc). Nothing
// above platform/ includes it; there a stream is only a handle.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dos_files.h"

struct MemoryStore;  // platform/memory_stream.cc

struct Stream {
  int fd = -1;
  bool writing = false;
  bool error = false;
  int64_t file_position = 0;  // where the host descriptor stands
  size_t begin = 0;           // reading: unread bytes are [begin, end)
  size_t end = 0;             // writing: pending bytes are [0, end)
  // A regular file opened for reading: its status as the opening found it and the
  // host path it was opened by, and whether a read has shown where it ends (a read
  // that returned fewer bytes than asked, at or past the size it had when it was
  // opened), so that no further read is spent to prove it again.
  bool status_known = false;
  struct stat status = {};
  std::string host;
  bool at_end = false;
  // A file written for a flush at its end: the host is asked to start writing out
  // every WRITE_BEHIND_STEP bytes as they are written, up to `written_behind`.
  bool write_behind = false;
  int64_t written_behind = 0;
  // A stream into memory has no descriptor: what is written goes here.
  MemoryStore* memory = nullptr;
  unsigned char buffer[STREAM_BUFFER_SIZE];
};

// A stream reading the file open on `fd`, whose status the opening read, opened by
// the host path `host`. Null, the descriptor closed, when there is no memory.
Stream* stream_over_file(int fd, const struct stat& status, const std::string& host);

// The store behind a stream into memory (memory_stream.cc): a write, which always
// takes every byte, the number of bytes written, and the end of the store.
size_t memory_store_write(MemoryStore& store, const void* data, size_t count);
int64_t memory_store_count(const MemoryStore& store);
void free_memory_store(MemoryStore* store);

// Writes every byte of `data` to the stream's descriptor, going round short writes,
// and moves its position on. False on a failure.
bool write_all(Stream* stream, const unsigned char* data, size_t count);

// Writes out the pending bytes of a written stream. After a failure they are dropped
// and the error indicator stays set, so that closing reports it. False on a failure.
bool flush_pending(Stream* stream);

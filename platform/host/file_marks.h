// What a file was when the tool read it, so that a later look can tell whether it is
// still the very same file, unchanged as far as the host can say: the same device and
// inode, the same size, modification and change times to the nanosecond, and mode.
// `u` keeps a member it produced at intake in memory, and writes it from there only
// when its file still carries the mark it had when it was read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/host/streams.h"

struct FileMark {
  std::string host;  // the host path the file was opened by
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = 0;
  int64_t modified_seconds = 0;
  int64_t modified_nanoseconds = 0;
  int64_t changed_seconds = 0;
  int64_t changed_nanoseconds = 0;
  unsigned mode = 0;
  bool known = false;  // false: there is nothing to compare with
};

// The mark of the regular file that `stream` reads, as its opening found it; not
// known for any other stream.
FileMark stream_file_mark(const Stream* stream);

// True when the host file `mark.host` is still the file of `mark`, unchanged; false
// when anything differs, when it is gone, or when the host cannot tell (one status
// query of the host).
bool file_still_marked(const FileMark& mark);

// The standard output through stdio, with the first failure of a write kept.
#include "common/standard_output.h"

#include <cerrno>
#include <cstdio>

namespace {

// Like stdout itself, this belongs to the process: whatever wrote there, a failure
// of it is the run's.
int first_error = 0;

void note_failure() {
  if (first_error == 0 && errno != EPIPE) first_error = errno != 0 ? errno : EIO;
}

}  // namespace

void put_output(const char* data, size_t size) {
  errno = 0;
  if (fwrite(data, 1, size, stdout) != size) note_failure();
}

void flush_output() {
  errno = 0;
  if (fflush(stdout) != 0) note_failure();
}

int output_error() { return first_error; }

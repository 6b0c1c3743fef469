// The entry point of varcdump: one run, one library, its output written as it goes.
// Only here is it decided what becomes of a failed write or of memory that ran out:
// a diagnostic and the status 1, never an abort.
#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "dump/dump_command.h"
#include "platform/dos/dos_files.h"

namespace {

// Writes a last diagnostic straight to the standard error stream, without memory of
// its own to get; nothing is left to do when that fails too.
void last_diagnostic(const char* what, int error) {
  char line[256];
  int length = snprintf(line, sizeof line, "varcdump: %s: %s\n", what, strerror(error));
  if (length > 0 && write(2, line, static_cast<size_t>(length)) < 0) return;
}

}  // namespace

int main(int argc, char** argv) {
  // A run started without a standard output (`>&-`) has nowhere to write to: that is
  // a write error. The descriptor is filled all the same, so that no file varcdump
  // opens (the copy of a pipe, which it also writes) takes its number.
  bool output_was_closed = false;
  if (!open_standard_descriptors(&output_was_closed)) {
    last_diagnostic("cannot open /dev/null", errno);
    return 1;
  }
  DumpOutput output;
  int status;
  try {
    output = standard_output();
    if (output_was_closed) output.out.error = EBADF;
    status = run_varcdump(argc, argv, output);
  } catch (const std::bad_alloc&) {
    // The run stops where it was; what it printed so far still goes out.
    flush_channel(output.out);
    flush_channel(output.err);
    last_diagnostic("no room left in memory", ENOMEM);
    return 1;
  }
  flush_channel(output.err);
  if (!flush_channel(output.out)) {
    last_diagnostic("write error on standard output", output.out.error);
    status = 1;
  }
  return status;
}

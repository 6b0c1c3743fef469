// The entry point of varc: one run, one command on one library. The start-up makes
// the run's value, hands it to the command, and turns its diagnostics into the exit
// status.
#include <cstdlib>
#include <string>

#include "archive/run.h"
#include "common/diagnostics.h"
#include "common/standard_output.h"
#include "driver/banner.h"
#include "driver/dispatch.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/dos_view.h"
#include "platform/host/signals.h"
#include "rewrite/work_file.h"

int main(int argc, char** argv) {
  // Without its standard output, the first file the run opens, the work file, would
  // take its number, and the listing would be written into the new library. A run
  // started so has nowhere to write its banner and listing to: that is a write error,
  // reported at the end like any other one on the standard output.
  bool output_was_closed = false;
  if (!open_standard_descriptors(&output_was_closed)) return 1;
  set_interrupt_callback(interrupt_cleanup);
  // The listing only tells of the run. A reader of it that has gone (a closed pipe)
  // must not end a run half-way, its work file left behind, nor after the library was
  // replaced, as if the run had failed: writes to it fail quietly instead. A file-size
  // limit makes a write fail, and the run reports it.
  ignore_quiet_signals();
  print_banner("VARC ", "2.5", put_string);
  Run run;
  // The drives mapped to host directories, as a DOS emulator mounts them; an entry
  // that maps nothing is a diagnostic like any other, and the run alters nothing.
  for (const std::string& entry : map_drives(dos_view().drives, getenv("VARC_DRIVES")))
    report(run.diagnostics, MSG_INVALID_DRIVES, entry.c_str());
  run_command_line(run, argc, argv);
  // A listing that did not reach its reader is a failed run, though a replacement
  // that has happened stays.
  flush_output();
  if (output_error() != 0 || output_was_closed)
    report(run.diagnostics, MSG_WRITE_ERROR, "standard output");
  exit(run.diagnostics.error_count == 0 ? 0 : 1);
}

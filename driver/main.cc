// The entry point of varc: one run, one command on one library. The start-up makes
// the run's value, hands it to the command, and turns its diagnostics into the exit
// status.
#include <cstdlib>

#include "archive/run.h"
#include "compiler/keywords.h"
#include "driver/banner.h"
#include "driver/dispatch.h"
#include "platform/dos_files.h"
#include "platform/signals.h"
#include "rewrite/work_file.h"

int main(int argc, char** argv) {
  // Without its standard output, the first file the run opens, the work file, would
  // take its number, and the listing would be written into the new library.
  if (!open_standard_descriptors()) return 1;
  set_interrupt_callback(interrupt_cleanup);
  // The listing only tells of the run. A reader of it that has gone (a closed pipe)
  // must not end a run half-way, its work file left behind, nor after the library was
  // replaced, as if the run had failed: writes to it fail quietly instead.
  ignore_broken_pipe();
  print_banner("VARC ", "2.5", put_string);
  build_keyword_index();  // cannot fail: its buckets need no memory at run time
  Run run;
  run_command_line(run, argc, argv);
  exit(run.diagnostics.error_count == 0 ? 0 : 1);
}

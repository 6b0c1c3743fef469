// The entry point of varc: one run, one command on one library.
#include <cstdio>
#include <cstdlib>

#include "compiler/keywords.h"
#include "driver/banner.h"
#include "driver/dispatch.h"
#include "driver/interrupt.h"
#include "driver/report.h"

int main(int argc, char** argv) {
  set_interrupt_callback(interrupt_cleanup);
  print_banner("VARC ", "2.5", put_string);
  build_keyword_index();  // cannot fail: its buckets need no memory at run time
  run_command_line(argc, argv);
  exit(error_count == 0 ? 0 : 1);
}

// The diagnostics printer and counter.
#include "common/diagnostics.h"

#include <cstdio>

#include "common/standard_output.h"

void report(Diagnostics& diagnostics, const char* format, const char* argument) {
  flush_output();  // what was printed before the diagnostic comes before it
  fprintf(stderr, format, "varc", argument != nullptr ? argument : "");
  ++diagnostics.error_count;
}

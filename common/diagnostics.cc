// The diagnostics printer and counter.
#include "common/diagnostics.h"

#include <cstdio>

void report(Diagnostics& diagnostics, const char* format, const char* argument) {
  fprintf(stderr, format, "varc", argument != nullptr ? argument : "");
  ++diagnostics.error_count;
}

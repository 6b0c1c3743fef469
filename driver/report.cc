// The diagnostics printer and counter.
#include "driver/report.h"

#include <cstdio>

unsigned error_count = 0;

void report(const char* format, const char* argument) {
  fprintf(stderr, format, "varc", argument != nullptr ? argument : "");
  ++error_count;
}

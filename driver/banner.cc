// The start-up banner and the usage line.
#include "driver/banner.h"

#include <cstring>

#include "common/diagnostics.h"
#include "common/standard_output.h"

// `text` must be a non-null, NUL-terminated string, since its length is measured here.
void put_string(const char* text) { put_output(text, strlen(text)); }

void print_banner(const char* name, const char* version, void (*write)(const char*)) {
  write("\n");
  write("VELK ");
  // A blank at the end of `name` stays: "VARC " gives "VELK VARC  Ver 2.5".
  write(name);
  write(" Ver ");
  write(version);
  write("\n");
  write("Librarian of the program libraries of the VELK run time\n");
  write("Adds, deletes, lists and extracts library members");
  write("\n\n");
}

void usage(Diagnostics& diagnostics) {
  put_string("\n");
  // This raises the error count, so main ends with status 1.
  report(diagnostics, MSG_USAGE, nullptr);
}

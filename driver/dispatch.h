// The command line: the library path composed from the second argument, and the
// command chosen by the first letter of the first.
#pragma once

#include "archive/run.h"

// The library path from the command-line argument: the default extension "ilf" when
// its last component has no '.', then every letter A to Z turned into a to z.
// `out` holds 80 bytes. A host path under a drive mapping is its DOS path on the
// drive that holds it. True when the path names no file: it had to be cut to fit, or
// it is a host path that no drive holds.
bool compose_library_path(const char* argument, char* out);

// Checks the command line and runs at most one command on `run`, or prints the usage
// line. `argv` ends with a null entry, as the program's own does.
void run_command_line(Run& run, int argc, char** argv);

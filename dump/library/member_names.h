// varcdump --names: the name of every member, as varc names it and finds it again, in
// name order (that of varc t), each byte as it is and each name ended by a line end,
// or with --null by a NUL, so that a script or a shell's completion takes the names
// as they are, whatever bytes they hold.
#pragma once

#include "dump/library/dump_input.h"

// Writes the names. Returns the exit status: 0, or 1 when the file is not a library
// (a wrong magic word).
int list_names(const DumpInput& input, bool null_ended, DumpOutput& output);

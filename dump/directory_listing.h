// varcdump's default mode: the library's directory as a table, one line per entry in
// directory order (index, name, type and its meaning, time in UTC and in the zone of
// TZ as varc t shows it, offset and size), and a summary line with the number of
// members and data bytes, the file size and whether the library is in canonical form.
#pragma once

#include "dump/dump_input.h"

// Lists the directory as text or, with `json`, as one JSON object. Returns the exit
// status: 0, or 1 when the file is not a library (a wrong magic word).
int list_directory(const DumpInput& input, bool json, DumpOutput& output);

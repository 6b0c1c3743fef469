// varcdump --salvage NEW: a new, sound library NEW of every member of the library
// whose entry and data are intact, in the order in which varc writes a library; for
// a name that two entries have, the first sound one. The library itself is only
// read. One line per entry says whether it was kept or dropped and why, then a
// closing line the numbers.
#pragma once

#include <string>

#include "dump/library/dump_input.h"

struct SalvageRequest {
  std::string
      new_library;      // NEW, as the messages show it: the argument with ".ilf" if it lacks one
  std::string library;  // the library's path as opened, or "-"
  bool standard_input = false;
};

// Salvages the library into NEW, which must not exist. Returns the exit status: 0 when
// every member was kept, 1 when something was dropped, NEW exists or cannot be
// written, the library cannot be read or is not one (a wrong magic word); then, and
// on misuse, NEW is not made.
int salvage_library(const DumpInput& input, const SalvageRequest& request, DumpOutput& output);

// varcdump --print: the bytes of members on the standard output, back to back and
// nothing else, as ar p and tar -xO write them, for a pipe or a redirection: those
// named, in the order named, or every member in name order when none is. With
// --source, a compiled member comes out as its source text, exactly what --source
// prints for it alone. Each member is read a piece at a time.
#pragma once

#include <string>
#include <vector>

#include "dump/library/dump_input.h"

struct PrintRequest {
  std::vector<std::string> members;  // the names given; none for every member
  bool as_source = false;            // --source: compiled members as source text
};

// Prints the members. A member that is not in the library, has its data outside the
// file or, with --source, is a compiled member that no text gives, is a diagnostic,
// and the others are printed all the same. Returns the exit status: 0 when every
// member asked for was printed; 1 after such a diagnostic, when the file is not a
// library (a wrong magic word) or when it cannot be read.
int print_members(const DumpInput& input, const PrintRequest& request, DumpOutput& output);

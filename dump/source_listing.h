// varcdump --source: compiled members printed as command-language text that compiles
// to exactly the member's token stream again. With more than one member, each text
// begins with a heading, a comment with the member's name and a continuation, which
// gives no token, so each part still compiles to its member.
#pragma once

#include <string>
#include <vector>

#include "dump/dump_input.h"

// Prints the members named by `members`. Returns the exit status: 0, or 1 when a
// member is missing, not compiled, malformed or cannot be printed without loss
// (nothing is printed for it then).
int print_sources(const DumpInput& input, const std::vector<std::string>& members,
                  DumpOutput& output);

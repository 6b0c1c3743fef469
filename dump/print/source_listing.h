// varcdump --source: compiled members printed as command-language text that compiles
// to exactly the member's token stream again: those named, or every compiled member
// in name order when none is named. With more than one member, each text begins with
// a heading, a comment with the member's name and a continuation, which gives no
// token, so each part still compiles to its member.
#pragma once

#include <string>
#include <vector>

#include "dump/library/dump_input.h"

// Prints the members named by `members`, or all compiled members. Each member is
// read twice: once to learn that all of it can be printed, once to print it, so that
// nothing of a member that cannot be is printed while no member is held whole.
// Returns the exit status: 0, or 1 when a member is missing, not compiled, malformed
// or cannot be printed without loss, or the file cannot be read.
int print_sources(const DumpInput& input, const std::vector<std::string>& members,
                  DumpOutput& output);

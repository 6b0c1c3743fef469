// varcdump --check (also --verify): checks everything a reader of the library relies
// on and reports each problem with the entry's index, name, the byte offset where it
// lies and its code: the magic word, the count against the file size, the order and
// uniqueness of the entries, their names, types and data ranges, overlapping data,
// and for every compiled member a token stream of well-formed tokens that ends in
// the end marker. It never stops at the first problem, reads nothing outside the
// file, and reports each problem as it comes to it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "dump/library/dump_input.h"
#include "dump/output/problem_codes.h"

struct Finding {
  bool has_entry = false;  // false for a problem of the header
  size_t index = 0;
  std::string name;  // the entry's stored name
  size_t offset = 0;
  ProblemCode code = PROBLEM_NO_MAGIC;
  std::string problem;
};

// Called with each finding as it is made; returns false to stop the check.
using FindingSink = std::function<bool(const Finding&)>;

// Every problem of the library, the header's first, then entry by entry, each handed
// to `sink` in turn. False when the file could not be read (its read_problem says
// why) or the sink stopped the check.
bool find_problems(const DumpInput& input, const FindingSink& sink);

// The same findings, collected.
std::vector<Finding> library_findings(const DumpInput& input);

// Prints the findings as they are made and a closing line, as text or JSON. Returns
// the exit status: 0 for a sound library, 1 when anything is wrong or the file could
// not be read.
int check_library(const DumpInput& input, bool json, DumpOutput& output);

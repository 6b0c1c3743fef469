// varcdump --verify: checks everything a reader of the library relies on and reports
// each problem with the entry's index, name and the byte offset where it lies: the
// magic word, the count against the file size, the order and uniqueness of the
// entries, their names, types and data ranges, overlapping data, and for every
// compiled member a token stream of well-formed tokens that ends in the end marker.
// It never stops at the first problem, and reads nothing outside the file.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "dump/dump_input.h"

struct Finding {
  bool has_entry = false;  // false for a problem of the header
  size_t index = 0;
  std::string name;  // the entry's stored name
  size_t offset = 0;
  std::string problem;
};

// Every problem of the library, the header's first, then entry by entry.
std::vector<Finding> check_library(const DumpInput& input);

// Prints the findings and a closing line, as text or JSON. Returns the exit
// status: 0 for a sound library, 1 when anything is wrong.
int verify_library(const DumpInput& input, bool json, DumpOutput& output);

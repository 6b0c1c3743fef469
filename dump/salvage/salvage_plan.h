// What --salvage keeps of a damaged library: every member whose entry and data are
// intact, judged by the findings of --check, each under the name varc takes it for,
// in the order in which varc writes a library. A finding that concerns only how the
// file is laid out (the order of the entries, the bytes after a name's terminator, a
// name not in reduced form, data that another entry's overlaps, a second entry of a
// name) does not make a member unsound: the new library is written afresh without it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dump/library/dump_input.h"
#include "dump/output/problem_codes.h"

// The decision on one directory entry.
struct SalvageEntry {
  bool kept = false;
  std::string name;    // the member name that varc takes the entry for
  std::string reason;  // why it is dropped; empty when it is kept
};

struct SalvagePlan {
  std::vector<SalvageEntry> entries;  // one for each complete entry, in directory order
  std::vector<uint32_t> order;        // the kept entries, in ascending name order
  size_t missing_entries = 0;         // entries that the count promises beyond the file
  bool has_count = true;              // false: the header is cut short before its count
};

// True for the problems of --check that leave a member sound.
bool keeps_member(ProblemCode code);

// Decides on every entry of a library whose magic word is right: a member is kept
// when no finding but those of keeps_member concerns its entry, and it is the first
// such entry of its name in directory order. False when the file cannot be read.
bool plan_salvage(const DumpInput& input, SalvagePlan& plan);

// True when the plan keeps everything the library holds.
bool keeps_everything(const SalvagePlan& plan);

// What every mode of varcdump works on: the library file, its header and directory as
// a reader takes them, and its members as varc loads them.
#pragma once

#include <string>

#include "dump/library/library_file.h"
#include "dump/library/library_layout.h"
#include "dump/library/member_index.h"
#include "dump/output/dump_output.h"

struct DumpInput {
  std::string library_path;     // the name by which the output calls the library
  bool standard_input = false;  // the library came from standard input
  LibraryFile* file = nullptr;  // read by the modes that need members' data
  LibraryLayout layout;
  MemberIndex index;
};

// Reads the header and directory of `file` and indexes its members. False when the
// file cannot be read (its read_problem says why).
bool make_dump_input(LibraryFile& file, DumpInput& input);

// The opening of every JSON document about the library, up to the members of the
// mode: "{", the "format", the "library" (its path as given, or null for standard
// input) and the "input" it came from ("file" or "standard input").
std::string json_opening(const DumpInput& input);

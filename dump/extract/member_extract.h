// varcdump --extract DIR: every member (or those named) written into the directory DIR
// as a file of its member name, holding its stored bytes as varc x writes them, or,
// with --source, a compiled member's source text as --source prints it, so that a
// library whose sources are lost gives back a tree that varc u compiles to the same
// token streams. Each file is written whole or not at all. Files that are there, and
// links, are left alone unless --force is given, which replaces them (a link itself,
// never what it names); a name that could leave DIR is refused. A summary line says
// how many were written.
#pragma once

#include <string>
#include <vector>

#include "dump/library/dump_input.h"

struct ExtractRequest {
  std::string directory;             // DIR, as given
  std::vector<std::string> members;  // the names given; none for every member
  bool as_source = false;            // --source: compiled members as source text
  bool force = false;                // --force: files that are there are replaced
  std::string library;               // the library's path as opened, or "-"
  bool standard_input = false;
};

// Extracts the members. Returns the exit status: 0 when every member asked for was
// written; 1 when the library is not one (a wrong magic word), DIR is no directory,
// a member is not in the library, has its data outside the file, is refused (its
// name, a file that is there, a compiled member that does not print), or a file
// cannot be written or the library read.
int extract_members(const DumpInput& input, const ExtractRequest& request, DumpOutput& output);

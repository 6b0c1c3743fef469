// The commands that only read a library: `t` lists its members, `x` extracts them.
// Both load the directory into the run's member tree, look names up by their reduced member
// names, and leave the tree filled until the run ends.
#pragma once

#include "archive/run.h"
#include "platform/dos/dos_files.h"

// The `t` command: lists the whole library, or the named members, on the standard
// output. `names` ends with a null entry. After any diagnostic of the loading
// (invalid format, read error) nothing is listed.
void table_command(Run& run, const char* library_path, char** names);

// The `x` command: writes each named member's data to the file of that name.
void extract_command(Run& run, const char* library_path, char** names);

// Writes each named member's stored bytes from `library` (open for reading) into a
// file whose path is the name exactly as given. Once any diagnostic has been counted
// in the run no further file is written, though every name is still looked up and
// reported when it is not a member.
void extract_members(Run& run, const char* library_path, Stream* library, char** names);

// The commands that only read a library: `t` lists its members, `x` extracts them.
#pragma once

// The `t` command: lists the whole library, or the named members, on the standard
// output. `names` ends with a null entry.
void table_command(const char* library_path, char** names);

// The `x` command: writes each named member's data to the file of that name.
void extract_command(const char* library_path, char** names);

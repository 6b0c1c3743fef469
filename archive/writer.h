// The library writer and the `d` command.
//
// A library is never changed in place. `d` and `u` load its directory, change the
// member tree, write a complete new library into the run's work file, and let the
// work file take the library's place only when no diagnostic was counted in the whole
// run (rewrite/work_file.h). The work file is written strictly front to back: header,
// directory, member data.
#pragma once

#include <cstdint>
#include <string>

#include "archive/member_tree.h"
#include "archive/run.h"
#include "platform/dos/dos_files.h"

// Writes the new library from the run's member tree into `work` and empties the tree.
// `old` is the old library open for reading, or null when there is none.
//
// One in-order walk gives each member its offset (reckoned in 32 bits), makes the
// directory and adds up the library's length; header and directory are written in one
// piece, only while no diagnostic has been counted. A second walk writes each member's
// data: copied from the old library, copied from its file, or compiled from its
// source, printing the listing line of every member taken in from a file whatever
// happened. Loaded members whose data lie back to back in the old library are copied
// in one long copy. While `u` has its intake's queue (run.intake_queue), the queue's
// threads look at each member's file a window ahead of the walk: whether the file of
// a buffered member still carries its mark, or the member produced again into memory.
void write_library(Run& run, Stream* old, Stream* work);

// Removes the members named by command-line arguments from the member tree.
void delete_members(Run& run, char** names);

// The `d` command.
void delete_command(Run& run, const char* library_path, char** names);

// The end of the rewrite cycle that `d` and `u` share: writes the new library into the
// run's work file, closes the old library (a read error on it counted), and lets the
// rewrite module finish: the work file replaces the library's host file
// `library_host` when no diagnostic was counted, and is removed otherwise. `library`
// may be null (a `u` that creates the library).
void finish_rewrite(Run& run, const char* library_path, const std::string& library_host,
                    Stream* library);

// The seed of a compiled member: the characters of its source path, each taken as a
// signed 8-bit value, added up in 16 bits with wrap-around.
uint16_t seed_of_path(const char* source_path);

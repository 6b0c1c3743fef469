// The library's directory in memory: the reduction of paths to member names, the
// loading of a library's directory into the run's member tree, and add_member, the
// one way by which members enter it.
#pragma once

#include <cstdint>
#include <string>

#include "archive/member_tree.h"
#include "archive/run.h"
#include "common/library_format.h"
#include "platform/dos/dos_files.h"

// Reduces a path or a stored name to a member name: drive and directory dropped, the
// name cut to 8 and the extension to 3 characters, A to Z turned into a to z. `out`
// holds MEMBER_NAME_SIZE bytes; any path fits. Returns `out`.
char* member_name_of(const char* path, char out[MEMBER_NAME_SIZE]);

// Opens the run's library `library_path` for reading, as stream_open_library does.
// When the run's library path names no file (it was cut to fit), nothing is looked
// for: null with errno NAMES_NO_FILE, as for a path on an invalid drive.
Stream* open_library(const Run& run, const char* library_path, std::string& host);

// Loads the directory of the library open on `stream` (positioned at its start) into
// the run's member tree. A library that ends early loads as far as it goes, silently; a wrong
// magic word is reported with `library_path`. Whether the stream had a read error is
// for the caller to check.
//
// Into an empty tree the records go in one block, in one pass: a directory in name
// order, as this tool writes every one, is linked into a balanced tree in linear time,
// and only from where the order breaks or a name repeats is each entry inserted. The
// members, their order and values, and the diagnostics are those of the loading entry
// by entry; only the tree's shape may differ, which nothing depends on.
void load_directory(Run& run, const char* library_path, Stream* stream);

// The loading entry by entry, each through add_member: what load_directory does where
// it cannot have its block (no memory, or a tree that is not empty).
void load_directory_by_insertion(Run& run, const char* library_path, Stream* stream);

// Enters a member named after `path` into the run's member tree and returns it, or returns null
// after reporting why it was refused: no memory, a second member of that name from a
// file in this run, or a member that would be the 65,536th. A loaded member of the
// same name is replaced and freed.
Member* add_member(Run& run, const char* path, uint16_t type, int32_t time, int32_t size,
                   uint16_t from_file, int32_t old_offset);

// A file system in memory for the fuzz targets and the unit tests, put in the host's
// place through the table of platform/host/host_calls.h: the commands then run on it
// with every byte, name and error they have on disk, and a fuzz target runs thousands
// of inputs a second instead of hundreds, since nothing reaches the kernel. Unit tests
// take it through tests/support/memory_scratch_directory.h.
//
// It is as small as the tool's needs: regular files and directories (no links), one
// device, permission bits kept but never enforced, locks always granted (the fuzz
// targets run one command at a time), a working directory of /scratch that only a
// test changes, and directory entries in the order they were made.
#pragma once

#include <string>
#include <vector>

namespace memory_fs {

// The working directory as install and reset leave it.
constexpr const char* WORKING_DIRECTORY = "/scratch";

// A second directory beside it, for files of a test's or a target's own.
constexpr const char* OTHER_DIRECTORY = "/other";

// Puts the file system in memory in the host's place, empty but for the directories
// "/", WORKING_DIRECTORY and OTHER_DIRECTORY.
void install();

// Puts the host's own file system back, and empties the one in memory.
void uninstall();

// Empties it again, as install left it; open descriptors are forgotten.
void reset();

// Makes the directory `path`. False when it is there already or its parent is missing.
bool make_directory(const std::string& path);

// Makes the directory `path` the working directory, as chdir does. False when it is
// no directory.
bool change_directory(const std::string& path);

// Writes `bytes` to the file `path`, created or emptied. False when its directory is
// missing.
bool write_file(const std::string& path, const void* bytes, size_t size);

// Removes the file `path` if there is one.
void remove(const std::string& path);

// The whole content of the file `path`, or "<missing>" when there is none.
std::string read_file(const std::string& path);

// The names in the directory `path` in their order, without "." and "..".
std::vector<std::string> names_in(const std::string& path);

}  // namespace memory_fs

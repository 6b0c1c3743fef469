// A file system in memory for the fuzz targets, put in the host's place through the
// table of platform/host/host_calls.h: the commands then run on it with every byte, name
// and error they have on disk, and a target runs thousands of inputs a second instead
// of hundreds, since nothing reaches the kernel.
//
// It is as small as the tool's needs: regular files and directories (no links), one
// device, permission bits kept but never enforced, locks always granted (the targets
// run one command at a time), a working directory of /fuzz, and directory entries in
// the order they were made.
#pragma once

#include <string>
#include <vector>

namespace memory_fs {

// The working directory of every run on it.
constexpr const char* WORKING_DIRECTORY = "/fuzz";

// Puts the file system in memory in the host's place, empty but for the directories
// "/", "/fuzz" and "/fuzz2" (a second directory for the targets' own files).
void install();

// Empties it again, as install left it; open descriptors are forgotten.
void reset();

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

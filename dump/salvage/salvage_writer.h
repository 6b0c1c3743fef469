// The new library of --salvage, written the way varc writes a library, so that a
// salvage either puts a complete, flushed library under the new name or leaves nothing
// behind: the library is written into a work file of its own beside the new name
// (rewrite/work_file), flushed to stable storage and closed; then it is renamed to the
// new name in one step that refuses a name that is taken (where the file system
// cannot, the name is claimed by creating it exclusively and the work file renamed
// over that claim).
// No existing file is ever replaced, and an interrupt removes the work file.
#pragma once

#include <string>

#include "dump/library/dump_input.h"
#include "dump/salvage/salvage_plan.h"

// The work file's name beside the new library: "vsal", four hexadecimal digits (from
// the process number down, past names that are taken) and ".$$$".
constexpr const char* SALVAGE_WORK_PREFIX = "vsal";

// Writes the kept members of `input` in the plan's order into the new library `path`
// (an operand, as the messages show it), with the permission bits `mode`. True once
// it is in place. False with `problem`, a diagnostic without the tool's name, when it
// is not; then no file of the salvage is left and nothing else has changed.
bool write_salvaged_library(const DumpInput& input, const SalvagePlan& plan,
                            const std::string& path, unsigned mode, std::string& problem);

// The host path at which the new library `path`, an operand (a host path, or a DOS
// path on a drive), would be made (a file of that name ignoring letter case is the one
// varc would write). False when a DOS path names no host file.
bool salvage_host_path(const std::string& path, std::string& host);

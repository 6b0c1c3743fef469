// Runs the built varcdump binary (or its test build with the fault seam) the way
// varc_run runs varc, and names the bundled examples of the source tree, on which its
// end-to-end tests work.
#pragma once

#include <string>
#include <vector>

#include "tests/varc_run.h"

VarcRun run_varcdump(const std::vector<std::string>& args, const Environment& environment = {});

// The test build with the fault seam, for the hooks of VARC_HOOK.
VarcRun run_varcdump_faults(const std::vector<std::string>& args,
                            const Environment& environment = {});

const std::string& varcdump_binary();

// The folder of the bundled example library and sources.
const std::string& examples_directory();

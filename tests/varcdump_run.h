// Runs the built varcdump binary the way varc_run runs varc, and names the bundled
// examples of the source tree, on which its end-to-end tests work.
#pragma once

#include <string>
#include <vector>

#include "tests/varc_run.h"

VarcRun run_varcdump(const std::vector<std::string>& args, const Environment& environment = {});

const std::string& varcdump_binary();

// The folder of the bundled example library and sources.
const std::string& examples_directory();

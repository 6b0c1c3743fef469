// Runs the built varc binary, as a user would, in the test's working directory, and
// collects what it printed and how it ended.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct VarcRun {
  std::string out;  // standard output
  std::string err;  // standard error
  int status = -1;  // exit status, or 128 + signal number
};

// Extra environment settings for a run: NAME=value, or NAME alone to remove it.
using Environment = std::vector<std::string>;

// Runs `binary` with `args` (not including the program name) and waits for it.
VarcRun run_program(const std::string& binary, const std::vector<std::string>& args,
                    const Environment& environment = {});

// The release binary and the test build with the fault seam.
VarcRun run_varc(const std::vector<std::string>& args, const Environment& environment = {});
VarcRun run_varc_faults(const std::vector<std::string>& args,
                        const Environment& environment = {});

// The banner every run prints first, for tests that compare whole outputs.
std::string banner_text();

// The path of the release binary and of the test build.
const std::string& varc_binary();
const std::string& varc_faults_binary();

// Runs the built varc binary, as a user would, in the test's working directory, and
// collects what it printed and how it ended.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct VarcRun {
  std::string out;         // standard output
  std::string err;         // standard error
  int status = -1;         // exit status, or 128 + signal number
  bool timed_out = false;  // it had not ended by its deadline and was killed
};

// Extra environment settings for a run: NAME=value, or NAME alone to remove it.
using Environment = std::vector<std::string>;

// Runs `binary` with `args` (not including the program name) and waits for it.
VarcRun run_program(const std::string& binary, const std::vector<std::string>& args,
                    const Environment& environment = {});

// Called in the child after fork, right before exec, with the child's process id,
// which the program keeps (tests use it to know the name of the work file).
using Prepare = std::function<void(pid_t)>;

VarcRun run_program(const std::string& binary, const std::vector<std::string>& args,
                    const Environment& environment, const Prepare& prepare);

// A program started but not yet waited for, so that a test can act on it meanwhile.
struct RunningProgram {
  pid_t pid = -1;
  int out_fd = -1;
  int err_fd = -1;
};

RunningProgram start_program(const std::string& binary, const std::vector<std::string>& args,
                             const Environment& environment = {}, const Prepare& prepare = nullptr);

// Collects the output of a started program and waits for its end.
VarcRun finish_program(RunningProgram& program);

// The same, but a program that has not ended within `seconds` (one that blocks on a
// FIFO, say, or reads without end) is killed: then `timed_out` is set.
VarcRun finish_program_within(RunningProgram& program, int seconds);

// True once a started program has ended; finish_program still collects it afterwards.
bool program_has_ended(const RunningProgram& program);

// The name of the work file of the run with process id `pid`: ltmp, the process
// number (the pid cut to 16 bits) in lower-case hexadecimal, ".$$$".
std::string work_file_name(pid_t pid);

// The release binary and the test build with the fault seam.
VarcRun run_varc(const std::vector<std::string>& args, const Environment& environment = {});
VarcRun run_varc_faults(const std::vector<std::string>& args, const Environment& environment = {});

// The banner every run prints first, for tests that compare whole outputs.
std::string banner_text();

// The path of the release binary and of the test build.
const std::string& varc_binary();
const std::string& varc_faults_binary();

// The varcdump binaries and the examples folder, as the build names them.
#include "tests/varcdump_run.h"

// Turns path macros set by the build into strings made on first use, and passes the chosen binary
// with the caller's arguments to run_program.
const std::string& varcdump_binary() {
  static const std::string path = VARCDUMP_BINARY;
  return path;
}

// The returned reference stays valid after the call because the string is static.
const std::string& examples_directory() {
  static const std::string path = VARC_EXAMPLES_DIR;
  return path;
}

VarcRun run_varcdump(const std::vector<std::string>& args, const Environment& environment) {
  return run_program(varcdump_binary(), args, environment);
}

VarcRun run_varcdump_faults(const std::vector<std::string>& args, const Environment& environment) {
  static const std::string path = VARCDUMP_FAULTS_BINARY;
  return run_program(path, args, environment);
}

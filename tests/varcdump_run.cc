// The varcdump binary and the examples folder, as the build names them.
#include "tests/varcdump_run.h"

const std::string& varcdump_binary() {
  static const std::string path = VARCDUMP_BINARY;
  return path;
}

const std::string& examples_directory() {
  static const std::string path = VARC_EXAMPLES_DIR;
  return path;
}

VarcRun run_varcdump(const std::vector<std::string>& args, const Environment& environment) {
  return run_program(varcdump_binary(), args, environment);
}

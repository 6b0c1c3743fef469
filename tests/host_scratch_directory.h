// A scratch directory for one test: created empty under the system's temporary
// directory, made the working directory while the test runs, and removed with all
// it holds when the test ends. It knows nothing of the tool's view of the host, so
// that the tests of the host room use it as they are, and so do tests that make
// their own drive tables; tests/scratch_directory.h adds what the layers above need.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class HostScratchDirectory {
 public:
  HostScratchDirectory() {
    char previous[4096];
    if (getcwd(previous, sizeof previous) != nullptr) previous_ = previous;
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/varc-XXXXXX";
    path_ = pattern;
    if (mkdtemp(&path_[0]) == nullptr || chdir(path_.c_str()) != 0) abort();
  }
  ~HostScratchDirectory() {
    if (chdir(previous_.c_str()) != 0) abort();
    std::string command = "chmod -R u+rwx '" + path_ + "' 2>/dev/null; rm -rf '" + path_ + "'";
    if (system(command.c_str()) != 0) abort();
  }
  HostScratchDirectory(const HostScratchDirectory&) = delete;
  HostScratchDirectory& operator=(const HostScratchDirectory&) = delete;

  const std::string& path() const { return path_; }

  // Writes `bytes` to the file `name` (relative to the scratch directory).
  static void write(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

  // The whole content of a file, or "<missing>" when it cannot be read.
  static std::string read(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string previous_;
  std::string path_;
};

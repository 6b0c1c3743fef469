// What the in-process fuzz targets of the commands share: a scratch directory that is
// the working directory of every run, quiet tool output, and a check that stops the
// fuzzer with a readable message.
//
// The commands print listing lines and diagnostics by the thousand. The targets ask
// libFuzzer to close the process's stdout and stderr (-close_fd_mask=3, added to the
// arguments unless the caller chose a mask): libFuzzer and the sanitizers keep
// writing to a copy of the original stderr, and so do the checks.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace fuzz_support {

inline int& message_fd() {
  static int fd = 2;
  return fd;
}

inline std::string& scratch_path() {
  static std::string path;
  return path;
}

// Stops the fuzzer when `condition` does not hold; libFuzzer saves the input.
inline void check(bool condition, const char* what) {
  if (condition) return;
  dprintf(message_fd(), "fuzz check failed: %s\n", what);
  abort();
}

inline void remove_scratch() {
  std::string command = "rm -rf '" + scratch_path() + "'";
  if (system(command.c_str()) != 0) dprintf(message_fd(), "scratch directory left behind\n");
}

// Makes a fresh scratch directory the working directory, removed at exit.
inline void enter_scratch_directory(const char* name) {
  const char* base = getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base ? base : "/tmp") + "/" + name;
  pattern += "-XXXXXX";
  check(mkdtemp(&pattern[0]) != nullptr, "no scratch directory");
  scratch_path() = pattern;
  check(chdir(pattern.c_str()) == 0, "cannot enter the scratch directory");
  atexit(remove_scratch);
}

// The argument with a relative path made absolute: corpus directories and input files,
// and the path-valued flags. The targets work in their scratch directory, and
// libFuzzer reads and writes these paths from there.
inline std::string absolute_argument(const std::string& argument, const std::string& cwd) {
  static const char* const PATH_FLAGS[] = {"-artifact_prefix=", "-exact_artifact_path=", "-dict="};
  size_t at = 0;
  if (argument[0] == '-') {
    at = std::string::npos;
    for (const char* flag : PATH_FLAGS)
      if (argument.rfind(flag, 0) == 0) at = strlen(flag);
  }
  if (at == std::string::npos || at >= argument.size() || argument[at] == '/') return argument;
  return argument.substr(0, at) + cwd + "/" + argument.substr(at);
}

// Prepares libFuzzer's arguments: relative paths made absolute, and -close_fd_mask=3
// added unless they hold a mask already. Keeps a descriptor of the original stderr
// for the checks.
inline void prepare_arguments(int* argc, char*** argv) {
  message_fd() = dup(2);
  if (message_fd() < 0) message_fd() = 2;
  char cwd[4096];
  check(getcwd(cwd, sizeof cwd) != nullptr, "no working directory");
  static std::vector<std::string> texts;
  bool masked = false;
  for (int i = 0; i < *argc; ++i) {
    texts.push_back(i == 0 ? (*argv)[0] : absolute_argument((*argv)[i], cwd));
    masked = masked || texts.back().rfind("-close_fd_mask=", 0) == 0;
  }
  if (!masked) texts.insert(texts.begin() + 1, "-close_fd_mask=3");
  static std::vector<char*> arguments;
  for (std::string& text : texts) arguments.push_back(&text[0]);
  arguments.push_back(nullptr);
  *argc = static_cast<int>(texts.size());
  *argv = arguments.data();
}

// Writes `bytes` to the file `path` with the host's own calls.
inline bool write_host_file(const char* path, const void* bytes, size_t size) {
  FILE* file = fopen(path, "wb");
  if (file == nullptr) return false;
  bool written = fwrite(bytes, 1, size, file) == size;
  return fclose(file) == 0 && written;
}

// The whole content of the file `path`, or "<missing>" when it cannot be opened.
inline std::string read_host_file(const char* path) {
  FILE* file = fopen(path, "rb");
  if (file == nullptr) return "<missing>";
  std::string bytes;
  char chunk[4096];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  fclose(file);
  return bytes;
}

}  // namespace fuzz_support

// What the in-process fuzz targets of the commands share: the file system in memory
// that every run works on, quiet tool output, and a check that stops the fuzzer with a
// readable message.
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

#include "tests/support/memory_file_system.h"

namespace fuzz_support {

inline int& message_fd() {
  static int fd = 2;
  return fd;
}

// Stops the fuzzer when `condition` does not hold; libFuzzer saves the input.
inline void check(bool condition, const char* what) {
  if (condition) return;
  dprintf(message_fd(), "fuzz check failed: %s\n", what);
  abort();
}

// Adds the libFuzzer flag `flag` ("-name=value") to the arguments unless they set
// that flag already, so that a target's own choice holds in CI and in longer runs alike.
inline void add_default_flag(int* argc, char*** argv, const std::string& flag) {
  std::string name = flag.substr(0, flag.find('=') + 1);
  for (int i = 0; i < *argc; ++i)
    if (std::string((*argv)[i]).rfind(name, 0) == 0) return;
  static std::vector<std::vector<std::string>> texts;  // every call's, kept for argv
  static std::vector<std::vector<char*>> arguments;
  texts.emplace_back((*argv), (*argv) + *argc);
  texts.back().insert(texts.back().begin() + 1, flag);
  arguments.emplace_back();
  for (std::string& text : texts.back()) arguments.back().push_back(&text[0]);
  arguments.back().push_back(nullptr);
  *argc = static_cast<int>(texts.back().size());
  *argv = arguments.back().data();
}

// Prepares libFuzzer's arguments: -close_fd_mask=3 added unless they hold a mask
// already. Keeps a descriptor of the original stderr for the checks.
inline void prepare_arguments(int* argc, char*** argv) {
  message_fd() = dup(2);
  if (message_fd() < 0) message_fd() = 2;
  add_default_flag(argc, argv, "-close_fd_mask=3");
}

}  // namespace fuzz_support

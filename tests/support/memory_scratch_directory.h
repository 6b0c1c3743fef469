// A scratch directory in memory for one unit test: the file system in memory
// (tests/support/memory_file_system.h) in the host's place while the test runs, with
// its working directory empty, and the host's own file system back when it ends. The
// tool's view of the host starts and ends afresh with it, as with ScratchDirectory
// (tests/scratch_directory.h), whose calls it offers, so that a test of the layers
// above platform/ moves from the disk to memory by its declaration alone. Links and
// permissions are not kept: a test of those stays on the disk.
#pragma once

#include <string>

#include "platform/dos/dos_view.h"
#include "tests/support/memory_file_system.h"

class MemoryScratchDirectory {
 public:
  MemoryScratchDirectory() {
    memory_fs::install();
    reset_dos_view();
  }
  ~MemoryScratchDirectory() {
    memory_fs::uninstall();
    reset_dos_view();
  }
  MemoryScratchDirectory(const MemoryScratchDirectory&) = delete;
  MemoryScratchDirectory& operator=(const MemoryScratchDirectory&) = delete;

  // The working directory as the test began, an absolute path.
  static std::string path() { return memory_fs::WORKING_DIRECTORY; }

  // Writes `bytes` to the file `name` (relative to the working directory), created or
  // emptied.
  static void write(const std::string& name, const std::string& bytes) {
    memory_fs::write_file(name, bytes.data(), bytes.size());
  }

  // Removes the file `name` if there is one.
  static void remove(const std::string& name) { memory_fs::remove(name); }

  // The whole content of a file, or "<missing>" when there is none.
  static std::string read(const std::string& name) { return memory_fs::read_file(name); }

  // Makes the directory `name`. False when it is there already or its parent is
  // missing.
  static bool make_directory(const std::string& name) { return memory_fs::make_directory(name); }

  // Makes `name` the working directory, and starts the tool's view of the host afresh,
  // since the tool never changes its own. False when `name` is no directory.
  static bool change_directory(const std::string& name) {
    bool changed = memory_fs::change_directory(name);
    reset_dos_view();
    return changed;
  }
};

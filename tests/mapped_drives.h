// A drive mapping for one unit test: the tool's view of the host starts afresh and the
// VARC_DRIVES text given is mapped as the tool maps it at its start; when the test
// ends, the view is forgotten again, so that no other test sees the mapping. The
// working directory is found when a path first needs it, so a test changes it before
// it maps the drives.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/dos_view.h"

class MappedDrives {
 public:
  explicit MappedDrives(const std::string& text) {
    reset_dos_view();
    invalid_ = map_drives(dos_view().drives, text.c_str());
  }
  ~MappedDrives() { reset_dos_view(); }
  MappedDrives(const MappedDrives&) = delete;
  MappedDrives& operator=(const MappedDrives&) = delete;

  // The entries that mapped nothing, as map_drives gave them.
  const std::vector<std::string>& invalid() const { return invalid_; }

 private:
  std::vector<std::string> invalid_;
};

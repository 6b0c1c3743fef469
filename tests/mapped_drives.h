// A drive mapping for one unit test: the VARC_DRIVES text given is mapped as the tool
// maps it at its start, and forgotten with the working directory found when the test
// ends, so that no other test sees it.
#pragma once

#include <string>
#include <vector>

#include "platform/dos/dos_drives.h"
#include "platform/dos/dos_paths.h"

class MappedDrives {
 public:
  explicit MappedDrives(const std::string& text) {
    forget_drives();
    invalid_ = map_drives(text.c_str());
    forget_listings();
  }
  ~MappedDrives() {
    forget_drives();
    forget_listings();
  }
  MappedDrives(const MappedDrives&) = delete;
  MappedDrives& operator=(const MappedDrives&) = delete;

  // The entries that mapped nothing, as map_drives gave them.
  const std::vector<std::string>& invalid() const { return invalid_; }

 private:
  std::vector<std::string> invalid_;
};

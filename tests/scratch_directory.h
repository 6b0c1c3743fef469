// A scratch directory for one test (tests/host_scratch_directory.h) that also starts
// and ends the tool's view of the host afresh: the working directory changes under
// the tool, as it never does in a run, so nothing learnt of the one before may stay.
#pragma once

#include "platform/dos/dos_paths.h"
#include "tests/host_scratch_directory.h"

class ScratchDirectory : public HostScratchDirectory {
 public:
  ScratchDirectory() { forget_listings(); }
  ~ScratchDirectory() { forget_listings(); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

// A scratch directory for one test (tests/host_scratch_directory.h) that also starts
// and ends the tool's view of the host afresh: the working directory changes under
// the tool, as it never does in a run, so nothing learnt of the one before may stay.
#pragma once

#include "platform/dos/dos_view.h"
#include "tests/host_scratch_directory.h"

class ScratchDirectory : public HostScratchDirectory {
 public:
  ScratchDirectory() { reset_dos_view(); }
  ~ScratchDirectory() { reset_dos_view(); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
};

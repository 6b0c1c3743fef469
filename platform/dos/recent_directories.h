// The directories that DOS paths resolved to lately: the directory part of each of
// the last few paths resolved, with the host directory it names, remembered while the
// tool changes no cached listing. The thousands of files of one directory that a run
// searches for and opens one by one then cost the lookup of their last component
// alone, though the search names the directory one way ("SRC\") and the intake
// another ("C:\WORK\SRC\"). A value (a run's is in platform/dos/dos_view.h).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

#include "platform/dos/listing_cache.h"

// Where the walk over a path's components stands: the host path reached so far, and
// how many components below its drive's directory that lies. `bounded` when a ".."
// at that directory must stay there: below a mapped directory the host's own ".."
// would walk out of the drive, while at the host's root (C unmapped) the host keeps
// ".." at the root itself.
struct PathWalk {
  std::string host;
  int depth = 0;
  bool bounded = false;
};

// One directory part resolved.
struct ResolvedDirectory {
  std::string dos;                      // the DOS path up to its last separator
  PathWalk walk;                        // the host directory it names, and its depth
  std::shared_ptr<DirListing> listing;  // its listing, once the lookups met it
  unsigned long changes = 0;            // the listing cache's changes when it was resolved
  bool valid = false;                   // false: found without a listing, not to be reused
  bool shell = false;                   // the directory of a path read as the shell reads it
};

constexpr size_t RECENT_DIRECTORIES = 4;

struct RecentDirectories {
  std::array<ResolvedDirectory, RECENT_DIRECTORIES> slots;
  size_t next = 0;  // the one replaced next
};

// The valid directory remembered for exactly the first `length` characters of
// `dos_path` while the listings stood at `changes` as they stand now, or null. A path
// read as the shell reads it (`shell`) finds only a directory of such a path, and a
// DOS path only a DOS path's: the same text names another directory in each.
ResolvedDirectory* recent_directory(RecentDirectories& recent, const char* dos_path, size_t length,
                                    bool shell, unsigned long changes);

// Remembers `resolved` in the place of the one remembered longest ago, and returns
// where it is kept now.
ResolvedDirectory& remember_directory(RecentDirectories& recent, ResolvedDirectory resolved);

// What the tool has learnt of the host as DOS sees it, as one value: the drive table
// and the current place, the listings read, and the directories that paths resolved
// to lately. One per process, since the file services that need it are called from
// everywhere; it is the main thread's alone (the intake's workers only open and read
// the files that the main thread looked up).
#pragma once

#include "platform/dos/dos_drives.h"
#include "platform/dos/listing_cache.h"
#include "platform/dos/recent_directories.h"

struct DosView {
  DriveTable drives;
  ListingCache listings;
  RecentDirectories recent;
};

// The process's view. Never destroyed: freeing thousands of listed entries one by one
// would only slow the end of the run.
DosView& dos_view();

// Forgets all of it, the drive mapping included, as a fresh process starts: for tests
// and fuzz targets that change files or the working directory behind the tool's back,
// or that start a run as a fresh process would. Nothing is kept from one such run to
// the next. Listings that their holders still hold stay usable by them.
void reset_dos_view();

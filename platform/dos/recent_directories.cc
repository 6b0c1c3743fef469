// The recent directories: a handful of slots, looked through in full and replaced in
// turn.
#include "platform/dos/recent_directories.h"

#include <utility>

// Matches a path's directory part against slots filled as a ring; an entry made under another
// change count stays there but no longer matches.
ResolvedDirectory* recent_directory(RecentDirectories& recent, const char* dos_path, size_t length,
                                    bool shell, unsigned long changes) {
  for (ResolvedDirectory& resolved : recent.slots)
    if (resolved.valid && resolved.shell == shell && resolved.changes == changes &&
        resolved.dos.size() == length && resolved.dos.compare(0, length, dos_path, length) == 0)
      return &resolved;
  return nullptr;
}

ResolvedDirectory& remember_directory(RecentDirectories& recent, ResolvedDirectory resolved) {
  ResolvedDirectory& slot = recent.slots[recent.next];
  // After slot 3 comes 0, so a fifth directory overwrites the first, and pointers returned earlier
  // to that slot then show the new one.
  recent.next = (recent.next + 1) % RECENT_DIRECTORIES;
  slot = std::move(resolved);
  return slot;
}

// The listing cache behind DOS path resolution and directory search: each host
// directory is read once per run, in its own order, and kept true by the notes the
// file services send when the tool itself adds or removes an entry.
//
// A listing is keyed by the directory's device and inode, so every spelling of one
// directory ("sub/..", ".", an absolute path) shares one listing. The cache is a
// value (a run's is in platform/dos/dos_view.h).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos/dos_names.h"

// Sentinel of the lookups below: no present entry has that key.
constexpr size_t NO_ENTRY = static_cast<size_t>(-1);

// One entry of a host directory, as read (or as the tool added it).
struct ListedEntry {
  std::string name;                  // the host name
  char dos_name[13];                 // its DOS name (upper case, cut to 8.3)
  char dos_fields[DOS_FIELDS_SIZE];  // and that name's two fields, blank-padded
  bool present = true;               // false once the tool removed it; positions never move
  // The next entry, present or not, whose DOS name has the same fields: every name
  // that a search pattern without wildcards matches lies on one such chain.
  size_t next_alike = NO_ENTRY;
  size_t last_alike = NO_ENTRY;  // for the first entry of a chain: its last one
};

// An index of a listing's entries by one key, made for thousands of lookups of
// thousands of names: a flat table of slots, each the key's hash and an entry's
// position, probed one slot after the other from the hash. It is never emptied of an
// entry, and entries are put in in their order, so the first entry of a key that a
// probe meets is the earliest of them; a lookup passes over those that are gone.
struct ListingIndex {
  struct Slot {
    uint32_t hash;
    uint32_t at;  // EMPTY_SLOT when free
  };
  static constexpr uint32_t EMPTY_SLOT = UINT32_MAX;
  std::vector<Slot> slots;  // a power of two long, at most half of them taken
  size_t used = 0;
};

// A host directory's entries in its own order, without the host's "." and "..",
// indexed by the exact and the case-blind host name (every entry) and by the fields
// of the DOS name (the first entry of each chain of alike entries).
struct DirListing {
  dev_t device = 0;
  ino_t inode = 0;
  bool is_root = false;  // the host's "/", which DOS lists without "." and ".."
  std::vector<ListedEntry> entries;
  ListingIndex by_exact;
  ListingIndex by_lower;
  ListingIndex by_fields;
};

// The listings read so far, and the count of the tool's changes to them.
struct ListingCache {
  std::map<std::pair<dev_t, ino_t>, std::shared_ptr<DirListing>> listings;
  // A count that grows whenever the tool changes a cached listing (note_entry_added,
  // note_entry_removed): what was resolved through the listings before still holds
  // while it stands still.
  unsigned long changes = 0;
  // The directories asked for by their host text since the tool last changed a
  // listing (`changes` was `asked_for_changes` then): the searches and lookups of a
  // directory that an intake makes file after file (above all ".", the working
  // directory, which the tool never changes) then need no status query each to find
  // its listing.
  std::unordered_map<std::string, std::shared_ptr<DirListing>> asked_for;
  unsigned long asked_for_changes = 0;
};

// The listing of the host directory `host_dir`, read now when it is not in `cache`
// yet. Null, errno set, when `host_dir` is no directory or cannot be read. The listing
// stays usable by its holder even after the cache is gone.
std::shared_ptr<DirListing> directory_listing(ListingCache& cache, const std::string& host_dir);

// The listing of `host_dir` when it has been read already, else null; never reads.
std::shared_ptr<DirListing> cached_directory_listing(ListingCache& cache,
                                                     const std::string& host_dir);

// The position of the first present entry whose host name is exactly `name`, whose
// name equals `name` ignoring ASCII case, or whose DOS name equals `name` ignoring
// case; NO_ENTRY when there is none.
size_t find_exact(const DirListing& listing, const std::string& name);
size_t find_ignoring_case(const DirListing& listing, const std::string& name);
size_t find_by_dos_name(const DirListing& listing, const std::string& name);

// What the three lookups give for one name: the first present entry named exactly
// `name`, the first named so ignoring case, and the first whose DOS name it is
// (NO_ENTRY where there is none). For a name that is its own DOS name (as a search
// finds names, and full_path makes them) all three are found in one walk of the one
// chain of alike entries that holds every entry they can give.
struct NameSteps {
  size_t exact = NO_ENTRY;
  size_t ignoring_case = NO_ENTRY;
  size_t by_dos_name = NO_ENTRY;
};
NameSteps find_name_steps(const DirListing& listing, const std::string& name);

// The lookup of a name that a directory search has just found: the three steps in
// turn, the first that finds an entry; NO_ENTRY when none does.
size_t find_as_listed(const DirListing& listing, const std::string& name);

// The first entry, present or not, of the chain of entries whose DOS names have the
// fields `fields` (upper case); NO_ENTRY when there is none. The chain goes on
// through next_alike, in the directory's order.
size_t first_alike(const DirListing& listing, const char fields[DOS_FIELDS_SIZE]);

// Adds `name` at the end of the listing unless a present entry has exactly that name.
void add_listed_entry(DirListing& listing, const std::string& name);

// Makes room in the listing's indexes for `count` entries in all, so that adding them
// does not make the indexes again on the way.
void reserve_listed_entries(DirListing& listing, size_t count);

// Notes from the file services: the tool itself has created or removed the entry at
// `host_path`, so that a cached listing of its directory stays true.
void note_entry_added(ListingCache& cache, const std::string& host_path);
void note_entry_removed(ListingCache& cache, const std::string& host_path);

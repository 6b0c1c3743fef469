// The host's find first / find next: a DOS pattern with an optional directory is
// matched against the DOS names of that directory's entries, in the directory's own
// order, and each find step writes the found entry into the search-state block (the
// DOS disk transfer area) of the search, a value that whoever searches owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/dos/dos_names.h"
#include "platform/dos/listing_cache.h"

// DOS attribute bits of a directory entry, and of the set a search asks for.
constexpr unsigned ATTRIBUTE_READ_ONLY = 1;
constexpr unsigned ATTRIBUTE_HIDDEN = 2;
constexpr unsigned ATTRIBUTE_SYSTEM = 4;
constexpr unsigned ATTRIBUTE_DIRECTORY = 16;

// The attribute sets that searches ask for. An entry with none of the hidden, system
// and directory bits is always admitted; one with any of them only when the set
// holds it.
constexpr unsigned ATTRIBUTES_ALL_FILES = ATTRIBUTE_READ_ONLY | ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM;
constexpr unsigned ATTRIBUTES_PLAIN = ATTRIBUTE_DIRECTORY;
constexpr unsigned ATTRIBUTES_EVERYTHING = ATTRIBUTES_ALL_FILES | ATTRIBUTE_DIRECTORY;
static_assert(ATTRIBUTES_ALL_FILES == 7 && ATTRIBUTES_PLAIN == 16 && ATTRIBUTES_EVERYTHING == 23,
              "the attribute sets keep their numbers");

// The 43-byte disk transfer area of a search. DOS keeps the state of a search in its
// first 21 bytes; the host keeps there the pattern's two fields, the attribute set
// and the position of the next entry to look at. The found entry follows.
struct SearchBlock {
  char pattern[11];           // name field (8) and extension field (3), '?' for wildcards
  uint8_t search_attributes;  // the attribute set of the search
  uint8_t next_entry[4];      // little-endian position of the next entry to look at
  uint8_t reserved[5];
  uint8_t attribute;  // the found entry's attribute bits
  uint8_t time[2];    // DOS time and date of the entry: left 0, the tool never reads
  uint8_t date[2];    // them and the host keeps no local time here
  uint8_t size[4];    // little-endian size of a file, cut to 32 bits; 0 for a directory
  char name[13];      // the found entry's DOS name
};
static_assert(sizeof(SearchBlock) == 43, "the DOS transfer area is 43 bytes");
static_assert(offsetof(SearchBlock, name) == 30, "DOS puts the found name at offset 30");

// One search, as DOS keeps it: the search-state block, and the part of a search's
// state that its 21 bytes have no room for on the host.
struct DosSearch {
  SearchBlock block = {};
  std::string directory;                      // the host directory being searched
  std::shared_ptr<DirListing> listing;        // and its listing, until the search ends
  bool literal = false;                       // the pattern has no wildcards
  char literal_fields[DOS_FIELDS_SIZE] = {};  // then its fields, in upper case
  bool details_wanted = true;                 // the found entry's attribute bits and size
  bool at_drive_root = false;                 // the directory is its drive's root: no dots
  int failure = 0;                            // why its find first could not read its directory
};

// Find first (DOS function 0x4E): starts `search` anew, of `pattern` (for example
// "SRC\*.PRG"; the directory is resolved like any DOS path) for entries that the
// attribute set admits. Returns the search's block holding the first match, or null
// when nothing matches or the directory cannot be read (the search is over).
const SearchBlock* find_first(DosSearch& search, const char* pattern, unsigned attributes);

// Find first for a caller that takes only the found names: the same search with the
// same matches, but when the attribute set admits every entry (so that no attribute
// bit can turn one away) the found entries' attribute bits and sizes are not looked
// up and stay 0, which saves two host status queries per match. find_next goes on
// in the same way.
const SearchBlock* find_first_name(DosSearch& search, const char* pattern, unsigned attributes);

// Find next (DOS function 0x4F): the next match of the search, or null at its end.
const SearchBlock* find_next(DosSearch& search);

// Why the search's find first found nothing: 0 when its directory was read and
// nothing matched, else the errno of a directory that is missing or cannot be read
// (ENOENT, ENOTDIR, EACCES, EMFILE, ...). A directory that cannot be read is not an
// empty one.
int find_failure(const DosSearch& search);

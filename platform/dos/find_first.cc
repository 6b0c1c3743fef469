// Find first / find next on the host: the directory comes from the listing cache, so
// a search and the later opening of each found file read the directory once; each
// entry is matched on its DOS name and filtered by the attribute bits DOS would give it.
// A pattern without wildcards looks only at the entries whose DOS names it can match,
// so that thousands of names given one by one cost no walk over the directory each.
#include "platform/dos/find_first.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "common/chars.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/dos_view.h"
#include "platform/host/host_calls.h"

namespace {

constexpr unsigned FILTERED_BITS = ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY;

void put_le32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get_le32(const uint8_t* in) {
  return in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// The attribute bits and size DOS would show for the host entry `name`. An entry
// whose status cannot be read (a dangling link) counts as a plain file.
unsigned entry_attributes(const DosSearch& search, const char* name, uint32_t& size) {
  std::string path = search.directory == "/" ? "/" : search.directory + "/";
  path += name;
  unsigned attributes = name[0] == '.' && !is_dot_name(name, strlen(name)) ? ATTRIBUTE_HIDDEN : 0;
  size = 0;
  struct stat status;
  if (host_stat(path.c_str(), &status) != 0) return attributes;
  if (S_ISDIR(status.st_mode))
    attributes |= ATTRIBUTE_DIRECTORY;
  else
    size = static_cast<uint32_t>(status.st_size);
  if (host_access(path.c_str(), W_OK) != 0) attributes |= ATTRIBUTE_READ_ONLY;
  return attributes;
}

// Writes the found entry into the block when its DOS name matches and the attribute
// set admits it.
bool take_if_matching(DosSearch& search, const char* host_name, const char* dos_name) {
  char fields[DOS_FIELDS_SIZE];
  dos_fields_of(dos_name, false, fields);
  if (!dos_fields_match(search.block.pattern, fields)) return false;
  uint32_t size = 0;
  unsigned attributes = 0;
  if (search.details_wanted || (FILTERED_BITS & ~search.block.search_attributes) != 0)
    attributes = entry_attributes(search, host_name, size);
  if ((attributes & FILTERED_BITS & ~search.block.search_attributes) != 0) return false;
  search.block.attribute = static_cast<uint8_t>(attributes);
  put_le32(search.block.size, size);
  strcpy(search.block.name, dos_name);
  return true;
}

bool is_alike(const DosSearch& search, const ListedEntry& entry) {
  char fields[DOS_FIELDS_SIZE];
  dos_fields_of(entry.dos_name, false, fields);
  return dos_fields_match(search.literal_fields, fields);
}

// The first entry at or after `at` that can match: any entry for a pattern with
// wildcards; for one without, the next entry on the chain of names alike to it, so
// that a literal name costs no walk over the directory. Past the last: the size.
size_t next_candidate(const DosSearch& search, const DirListing& listing, size_t at) {
  if (!search.literal) return at;
  // Every later step lands on the chain (candidate_after), so its first entry is
  // looked up at most once a search.
  if (at < listing.entries.size() && is_alike(search, listing.entries[at])) return at;
  for (size_t i = first_alike(listing, search.literal_fields); i != NO_ENTRY;
       i = listing.entries[i].next_alike)
    if (i >= at) return i;
  return listing.entries.size();
}

// Where the search goes on after the entry at `at`.
size_t candidate_after(const DosSearch& search, const DirListing& listing, size_t at) {
  if (!search.literal) return at + 1;
  size_t next = listing.entries[at].next_alike;
  return next != NO_ENTRY ? next : listing.entries.size();
}

// Walks on from the block's position to the next admitted match. Outside the root of
// the drive searched, DOS shows "." and ".." first, in place of the host's own entries.
const SearchBlock* search_on(DosSearch& search) {
  if (search.listing == nullptr) return nullptr;
  const DirListing& listing = *search.listing;
  size_t dots = search.at_drive_root ? 0 : 2;
  for (size_t at = get_le32(search.block.next_entry); at < dots + listing.entries.size();
       at = get_le32(search.block.next_entry)) {
    if (at < dots) {
      put_le32(search.block.next_entry, static_cast<uint32_t>(at + 1));
      const char* dot = at == 0 ? "." : "..";
      if (take_if_matching(search, dot, dot)) return &search.block;
      continue;
    }
    size_t index = next_candidate(search, listing, at - dots);
    if (index >= listing.entries.size()) break;
    put_le32(search.block.next_entry,
             static_cast<uint32_t>(dots + candidate_after(search, listing, index)));
    const ListedEntry& entry = listing.entries[index];
    if (entry.present && take_if_matching(search, entry.name.c_str(), entry.dos_name))
      return &search.block;
  }
  search.listing.reset();
  return nullptr;
}

// True when `listing` is the root directory of drive `drive`: the host's root for a
// drive whose directory it is (C unmapped), else the drive's mapped directory.
bool is_drive_root(int drive, const DirListing& listing) {
  const std::string* directory = drive_directory(dos_view().drives, drive);
  if (directory != nullptr && *directory == "/") return listing.is_root;
  return is_mapped_root(dos_view().drives, drive, listing.device, listing.inode);
}

// Notes whether the pattern in the block has wildcards, and its upper-case fields.
void note_literal_pattern(DosSearch& search) {
  search.literal = true;
  for (int i = 0; i < DOS_FIELDS_SIZE; ++i) {
    if (search.block.pattern[i] == '?') search.literal = false;
    search.literal_fields[i] = static_cast<char>(char_upper(char_of(search.block.pattern[i])));
  }
}

// Starts a search: resolves its directory, takes its listing, notes its pattern.
const SearchBlock* start_search(DosSearch& search, const char* pattern, unsigned attributes) {
  search.block = SearchBlock{};
  search.listing.reset();
  search.failure = 0;
  const char* separator = nullptr;
  for (const char* c = pattern; *c != '\0'; ++c)
    if (*c == '/' || *c == '\\' || *c == ':') separator = c;
  const char* file_pattern = separator != nullptr ? separator + 1 : pattern;
  std::string directory_text(pattern, file_pattern - pattern);
  search.directory = ".";
  int drive = dos_current_drive();
  if (!directory_text.empty() &&
      !resolve_dos_path_on(directory_text.c_str(), search.directory, drive)) {
    search.failure = ENOENT;  // another drive, a network name: no directory at all
    return nullptr;
  }
  search.listing = directory_listing(dos_view().listings, search.directory);
  if (search.listing == nullptr) {
    search.failure = errno != 0 ? errno : ENOENT;
    return nullptr;
  }
  search.at_drive_root = is_drive_root(drive, *search.listing);
  dos_fields_of(file_pattern, true, search.block.pattern);
  note_literal_pattern(search);
  search.block.search_attributes = static_cast<uint8_t>(attributes);
  return search_on(search);
}

}  // namespace

const SearchBlock* find_first(DosSearch& search, const char* pattern, unsigned attributes) {
  search.details_wanted = true;
  return start_search(search, pattern, attributes);
}

const SearchBlock* find_first_name(DosSearch& search, const char* pattern, unsigned attributes) {
  search.details_wanted = false;
  return start_search(search, pattern, attributes);
}

const SearchBlock* find_next(DosSearch& search) { return search_on(search); }

int find_failure(const DosSearch& search) { return search.failure; }

// The listing cache: reading a host directory once, the three lookups, and the
// notes that keep a cached listing true when the tool adds or removes an entry.
#include "platform/dos/listing_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <map>
#include <utility>

#include "common/chars.h"
#include "platform/host/host_calls.h"

namespace {

using DirectoryKey = std::pair<dev_t, ino_t>;

// The directories asked for since the tool last changed a listing.
std::unordered_map<std::string, std::shared_ptr<DirListing>>& fresh_asked_for(ListingCache& cache) {
  if (cache.asked_for_changes != cache.changes) {
    cache.asked_for.clear();
    cache.asked_for_changes = cache.changes;
  }
  return cache.asked_for;
}

std::shared_ptr<DirListing> asked_for_before(ListingCache& cache, const std::string& host_dir) {
  auto& known = fresh_asked_for(cache);
  auto found = known.find(host_dir);
  return found != known.end() ? found->second : nullptr;
}

void note_asked_for(ListingCache& cache, const std::string& host_dir,
                    const std::shared_ptr<DirListing>& listing) {
  if (listing != nullptr) fresh_asked_for(cache)[host_dir] = listing;
}

std::string lower_case(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(char_lower(char_of(c)));
  return out;
}

std::string upper_case(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(char_upper(char_of(c)));
  return out;
}

size_t find_key(const std::unordered_map<std::string, size_t>& map, const std::string& key) {
  auto found = map.find(key);
  return found != map.end() ? found->second : NO_ENTRY;
}

bool is_root_directory(const struct stat& status) {
  struct stat root;
  return host_stat("/", &root) == 0 && root.st_dev == status.st_dev && root.st_ino == status.st_ino;
}

// Reads the whole directory in its own order. Null when it cannot be opened.
std::shared_ptr<DirListing> read_listing(const std::string& host_dir, const struct stat& status) {
  std::vector<std::string> names;
  if (host_list_directory(host_dir.c_str(), names) != 0) return nullptr;
  auto listing = std::make_shared<DirListing>();
  listing->device = status.st_dev;
  listing->inode = status.st_ino;
  listing->is_root = is_root_directory(status);
  // The names first, so that the lookup maps are made once at their full size.
  listing->entries.reserve(names.size());
  listing->by_exact.reserve(names.size());
  listing->by_lower.reserve(names.size());
  listing->by_fields.reserve(names.size());
  for (const std::string& name : names) add_listed_entry(*listing, name);
  return listing;
}

std::string fields_key(const char* dos_name) {
  char fields[DOS_FIELDS_SIZE];
  dos_fields_of(dos_name, false, fields);
  return std::string(fields, sizeof fields);
}

// Splits a host path into its directory and its last component.
void split_host_path(const std::string& host_path, std::string& dir, std::string& name) {
  size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) {
    dir = ".";
    name = host_path;
  } else {
    dir = slash == 0 ? "/" : host_path.substr(0, slash);
    name = host_path.substr(slash + 1);
  }
}

// After the entry at `removed` is gone, the case-blind map must lead from `key` to
// the next present entry with the same key, if there is one, so that "the first
// entry" stays true.
void move_lower_key_past(DirListing& listing, const std::string& key, size_t removed) {
  auto found = listing.by_lower.find(key);
  if (found == listing.by_lower.end() || found->second != removed) return;
  for (size_t i = removed + 1; i < listing.entries.size(); ++i) {
    const ListedEntry& entry = listing.entries[i];
    if (entry.present && lower_case(entry.name) == key) {
      found->second = i;
      return;
    }
  }
  listing.by_lower.erase(found);
}

// Puts the entry at `at` at the end of the chain of its DOS name's fields.
void chain_alike(DirListing& listing, size_t at) {
  auto inserted =
      listing.by_fields.emplace(fields_key(listing.entries[at].dos_name), AlikeChain{at, at});
  if (inserted.second) return;
  AlikeChain& chain = inserted.first->second;
  listing.entries[chain.last].next_alike = at;
  chain.last = at;
}

}  // namespace

std::shared_ptr<DirListing> cached_directory_listing(ListingCache& cache,
                                                     const std::string& host_dir) {
  if (std::shared_ptr<DirListing> last = asked_for_before(cache, host_dir)) return last;
  struct stat status;
  if (cache.listings.empty() || host_stat(host_dir.c_str(), &status) != 0) return nullptr;
  auto found = cache.listings.find(DirectoryKey(status.st_dev, status.st_ino));
  if (found == cache.listings.end()) return nullptr;
  note_asked_for(cache, host_dir, found->second);
  return found->second;
}

std::shared_ptr<DirListing> directory_listing(ListingCache& cache, const std::string& host_dir) {
  if (std::shared_ptr<DirListing> last = asked_for_before(cache, host_dir)) return last;
  struct stat status;
  if (host_stat(host_dir.c_str(), &status) != 0) return nullptr;
  if (!S_ISDIR(status.st_mode)) {
    errno = ENOTDIR;
    return nullptr;
  }
  DirectoryKey key(status.st_dev, status.st_ino);
  auto found = cache.listings.find(key);
  if (found != cache.listings.end()) {
    note_asked_for(cache, host_dir, found->second);
    return found->second;
  }
  std::shared_ptr<DirListing> listing = read_listing(host_dir, status);
  if (listing != nullptr) cache.listings.emplace(key, listing);
  note_asked_for(cache, host_dir, listing);
  return listing;
}

size_t find_exact(const DirListing& listing, const std::string& name) {
  return find_key(listing.by_exact, name);
}

size_t find_ignoring_case(const DirListing& listing, const std::string& name) {
  return find_key(listing.by_lower, lower_case(name));
}

size_t find_by_dos_name(const DirListing& listing, const std::string& name) {
  std::string dos_name = upper_case(name);
  char fields[DOS_FIELDS_SIZE];
  dos_fields_of(dos_name.c_str(), false, fields);
  for (size_t at = first_alike(listing, fields); at != NO_ENTRY;) {
    const ListedEntry& entry = listing.entries[at];
    if (entry.present && dos_name == entry.dos_name) return at;
    at = entry.next_alike;
  }
  return NO_ENTRY;
}

size_t first_alike(const DirListing& listing, const char fields[DOS_FIELDS_SIZE]) {
  auto found = listing.by_fields.find(std::string(fields, DOS_FIELDS_SIZE));
  return found != listing.by_fields.end() ? found->second.first : NO_ENTRY;
}

void add_listed_entry(DirListing& listing, const std::string& name) {
  if (listing.by_exact.count(name) != 0) return;
  size_t at = listing.entries.size();
  listing.entries.emplace_back();
  ListedEntry& entry = listing.entries.back();
  entry.name = name;
  dos_name_of(name.c_str(), entry.dos_name);
  listing.by_exact.emplace(name, at);
  listing.by_lower.emplace(lower_case(name), at);  // keeps an earlier entry's position
  chain_alike(listing, at);
}

// The notes find the listing before they count the change, so that the directory just
// asked for is found again without a status query for each file the tool makes or
// removes.
void note_entry_added(ListingCache& cache, const std::string& host_path) {
  std::string dir, name;
  split_host_path(host_path, dir, name);
  bool listable = !name.empty() && !is_dot_name(name.c_str(), name.size());
  std::shared_ptr<DirListing> listing = listable ? cached_directory_listing(cache, dir) : nullptr;
  ++cache.changes;
  if (listing != nullptr) add_listed_entry(*listing, name);
}

void note_entry_removed(ListingCache& cache, const std::string& host_path) {
  std::string dir, name;
  split_host_path(host_path, dir, name);
  std::shared_ptr<DirListing> listing = cached_directory_listing(cache, dir);
  ++cache.changes;
  if (listing == nullptr) return;
  size_t at = find_exact(*listing, name);
  if (at == NO_ENTRY) return;
  listing->entries[at].present = false;  // it stays on its chain of alike entries
  listing->by_exact.erase(name);
  move_lower_key_past(*listing, lower_case(name), at);
}

// The listing cache: reading a host directory once, the three lookups, and the
// notes that keep a cached listing true when the tool adds or removes an entry.
#include "platform/dos/listing_cache.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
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
  // The names first, so that the indexes are made once at their full size.
  reserve_listed_entries(*listing, names.size());
  for (const std::string& name : names) add_listed_entry(*listing, name);
  return listing;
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

// FNV-1a over the key's bytes: cheap, and spread well enough for names that differ
// in a digit or two.
uint32_t hash_bytes(const char* bytes, size_t length) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < length; ++i)
    hash = (hash ^ static_cast<unsigned char>(bytes[i])) * 16777619u;
  return hash;
}

uint32_t lower_hash(const std::string& text) {
  uint32_t hash = 2166136261u;
  for (char c : text)
    hash = (hash ^ static_cast<unsigned char>(char_lower(char_of(c)))) * 16777619u;
  return hash;
}

bool equal_ignoring_case(const std::string& name, const std::string& lower) {
  if (name.size() != lower.size()) return false;
  for (size_t i = 0; i < name.size(); ++i)
    if (char_lower(char_of(name[i])) != char_of(lower[i])) return false;
  return true;
}

// The first entry of `index` under `hash` that `matches` takes, in the order the
// entries were put in; NO_ENTRY when there is none.
template <typename Matches>
size_t find_in(const ListingIndex& index, uint32_t hash, Matches matches) {
  if (index.slots.empty()) return NO_ENTRY;
  size_t mask = index.slots.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const ListingIndex::Slot& slot = index.slots[i];
    if (slot.at == ListingIndex::EMPTY_SLOT) return NO_ENTRY;
    if (slot.hash == hash && matches(slot.at)) return slot.at;
  }
}

void put_in(ListingIndex& index, uint32_t hash, size_t at) {
  size_t mask = index.slots.size() - 1;
  size_t i = hash & mask;
  while (index.slots[i].at != ListingIndex::EMPTY_SLOT) i = (i + 1) & mask;
  index.slots[i] = ListingIndex::Slot{hash, static_cast<uint32_t>(at)};
  ++index.used;
}

// A table with room for `count` keys at half its slots.
void size_index(ListingIndex& index, size_t count) {
  size_t size = 16;
  while (size < 2 * count) size *= 2;
  index.slots.assign(size, ListingIndex::Slot{0, ListingIndex::EMPTY_SLOT});
  index.used = 0;
}

uint32_t fields_hash(const ListedEntry& entry) {
  return hash_bytes(entry.dos_fields, DOS_FIELDS_SIZE);
}

// Makes the three indexes again, with room for `count` entries: every entry again in
// its order, and the first of each chain of alike entries.
void remake_indexes(DirListing& listing, size_t count) {
  size_index(listing.by_exact, count);
  size_index(listing.by_lower, count);
  size_index(listing.by_fields, count);
  for (size_t at = 0; at < listing.entries.size(); ++at) {
    const ListedEntry& entry = listing.entries[at];
    put_in(listing.by_exact, hash_bytes(entry.name.data(), entry.name.size()), at);
    put_in(listing.by_lower, lower_hash(entry.name), at);
    if (entry.last_alike != NO_ENTRY) put_in(listing.by_fields, fields_hash(entry), at);
  }
}

// Puts the entry at `at` at the end of the chain of its DOS name's fields.
void chain_alike(DirListing& listing, size_t at) {
  ListedEntry& entry = listing.entries[at];
  uint32_t hash = fields_hash(entry);
  size_t first = find_in(listing.by_fields, hash, [&](size_t i) {
    return memcmp(listing.entries[i].dos_fields, entry.dos_fields, DOS_FIELDS_SIZE) == 0;
  });
  if (first == NO_ENTRY) {
    entry.last_alike = at;
    put_in(listing.by_fields, hash, at);
    return;
  }
  ListedEntry& head = listing.entries[first];
  listing.entries[head.last_alike].next_alike = at;
  head.last_alike = at;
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
  return find_in(listing.by_exact, hash_bytes(name.data(), name.size()), [&](size_t at) {
    const ListedEntry& entry = listing.entries[at];
    return entry.present && entry.name == name;
  });
}

size_t find_ignoring_case(const DirListing& listing, const std::string& name) {
  std::string lower = lower_case(name);
  return find_in(listing.by_lower, lower_hash(lower), [&](size_t at) {
    const ListedEntry& entry = listing.entries[at];
    return entry.present && equal_ignoring_case(entry.name, lower);
  });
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

NameSteps find_name_steps(const DirListing& listing, const std::string& name) {
  NameSteps steps;
  char dos_name[13];
  dos_name_of(name.c_str(), dos_name);
  if (name != dos_name) {
    steps.exact = find_exact(listing, name);
    steps.ignoring_case = find_ignoring_case(listing, name);
    steps.by_dos_name = find_by_dos_name(listing, name);
    return steps;
  }
  // An entry named `name`, or so ignoring case, has `name` as its DOS name too: all
  // three steps look at the entries of one chain, in their order.
  std::string lower = lower_case(name);
  char fields[DOS_FIELDS_SIZE];
  dos_fields_of(dos_name, false, fields);
  for (size_t at = first_alike(listing, fields); at != NO_ENTRY;) {
    const ListedEntry& entry = listing.entries[at];
    if (entry.present) {
      if (steps.exact == NO_ENTRY && entry.name == name) steps.exact = at;
      if (steps.ignoring_case == NO_ENTRY && equal_ignoring_case(entry.name, lower))
        steps.ignoring_case = at;
      if (steps.by_dos_name == NO_ENTRY && name == entry.dos_name) steps.by_dos_name = at;
    }
    at = entry.next_alike;
  }
  return steps;
}

size_t find_as_listed(const DirListing& listing, const std::string& name) {
  NameSteps steps = find_name_steps(listing, name);
  if (steps.exact != NO_ENTRY) return steps.exact;
  return steps.ignoring_case != NO_ENTRY ? steps.ignoring_case : steps.by_dos_name;
}

size_t first_alike(const DirListing& listing, const char fields[DOS_FIELDS_SIZE]) {
  return find_in(listing.by_fields, hash_bytes(fields, DOS_FIELDS_SIZE), [&](size_t at) {
    return memcmp(listing.entries[at].dos_fields, fields, DOS_FIELDS_SIZE) == 0;
  });
}

void reserve_listed_entries(DirListing& listing, size_t count) {
  // With room for the few entries the tool itself adds later (a work file, a library).
  listing.entries.reserve(count + count / 16 + 16);
  if (2 * count > listing.by_exact.slots.size()) remake_indexes(listing, count);
}

void add_listed_entry(DirListing& listing, const std::string& name) {
  if (find_exact(listing, name) != NO_ENTRY) return;
  size_t at = listing.entries.size();
  if (2 * (at + 1) > listing.by_exact.slots.size()) remake_indexes(listing, 2 * (at + 1));
  listing.entries.emplace_back();
  ListedEntry& entry = listing.entries.back();
  entry.name = name;
  dos_name_of(name.c_str(), entry.dos_name);
  dos_fields_of(entry.dos_name, false, entry.dos_fields);
  put_in(listing.by_exact, hash_bytes(name.data(), name.size()), at);
  put_in(listing.by_lower, lower_hash(name), at);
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
  // It stays on its chain of alike entries and in the indexes, which pass over it.
  listing->entries[at].present = false;
}

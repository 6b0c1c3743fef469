// Find first / find next on the host: the directory comes from the listing cache, so
// a search and the later opening of each found file read the directory once; each
// entry is matched on its DOS name and filtered by the attribute bits DOS would give it.
#include "platform/dos_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "common/chars.h"
#include "platform/dir_listing.h"
#include "platform/dos_paths.h"

namespace {

constexpr size_t NAME_FIELD = 8;
constexpr size_t EXTENSION_FIELD = 3;
constexpr unsigned FILTERED_BITS = ATTRIBUTE_HIDDEN | ATTRIBUTE_SYSTEM | ATTRIBUTE_DIRECTORY;

// The search-state block, and the part of a search's state that its 21 bytes have no
// room for on the host: the directory being searched and its listing.
SearchBlock block;
std::string search_directory;
std::shared_ptr<DirListing> search_listing;

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Copies one field, blank-padded; in a pattern a '*' fills the rest with '?' and
// whatever follows it in the field is ignored.
void fill_field(char* field, size_t width, const char* text, size_t length, bool wildcards) {
  for (size_t i = 0; i < width && i < length; ++i) {
    if (wildcards && text[i] == '*') {
      memset(field + i, '?', width - i);
      return;
    }
    field[i] = text[i];
  }
}

// The 11 characters of a name or pattern split at its last '.'; "." and ".." are a
// name with an empty extension.
void split_fields(const char* text, bool wildcards, char fields[11]) {
  memset(fields, ' ', NAME_FIELD + EXTENSION_FIELD);
  const char* dot = is_dot_entry(text) ? nullptr : strrchr(text, '.');
  size_t name_length = dot != nullptr ? static_cast<size_t>(dot - text) : strlen(text);
  fill_field(fields, NAME_FIELD, text, name_length, wildcards);
  if (dot != nullptr)
    fill_field(fields + NAME_FIELD, EXTENSION_FIELD, dot + 1, strlen(dot + 1), wildcards);
}

bool fields_match(const char* pattern, const char* name) {
  for (size_t i = 0; i < NAME_FIELD + EXTENSION_FIELD; ++i) {
    if (pattern[i] != '?' && char_upper(char_of(pattern[i])) != char_upper(char_of(name[i])))
      return false;
  }
  return true;
}

void put_le32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get_le32(const uint8_t* in) {
  return in[0] | in[1] << 8 | in[2] << 16 | static_cast<uint32_t>(in[3]) << 24;
}

// The attribute bits and size DOS would show for the host entry `name`. An entry
// whose status cannot be read (a dangling link) counts as a plain file.
unsigned entry_attributes(const char* name, uint32_t& size) {
  std::string path = search_directory == "/" ? "/" : search_directory + "/";
  path += name;
  unsigned attributes = name[0] == '.' && !is_dot_entry(name) ? ATTRIBUTE_HIDDEN : 0;
  size = 0;
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return attributes;
  if (S_ISDIR(status.st_mode))
    attributes |= ATTRIBUTE_DIRECTORY;
  else
    size = static_cast<uint32_t>(status.st_size);
  if (access(path.c_str(), W_OK) != 0) attributes |= ATTRIBUTE_READ_ONLY;
  return attributes;
}

// Writes the found entry into the block when its DOS name matches and the attribute
// set admits it.
bool take_if_matching(const char* host_name, const char* dos_name) {
  char fields[NAME_FIELD + EXTENSION_FIELD];
  split_fields(dos_name, false, fields);
  if (!fields_match(block.pattern, fields)) return false;
  uint32_t size;
  unsigned attributes = entry_attributes(host_name, size);
  if ((attributes & FILTERED_BITS & ~block.search_attributes) != 0) return false;
  block.attribute = static_cast<uint8_t>(attributes);
  put_le32(block.size, size);
  strcpy(block.name, dos_name);
  return true;
}

// Walks on from the block's position to the next admitted match. Outside the root,
// DOS shows "." and ".." first, in place of the host's own entries.
const SearchBlock* search_on() {
  if (search_listing == nullptr) return nullptr;
  const DirListing& listing = *search_listing;
  size_t dots = listing.is_root ? 0 : 2;
  for (uint32_t at = get_le32(block.next_entry); at < dots + listing.entries.size(); ++at) {
    put_le32(block.next_entry, at + 1);
    if (at < dots) {
      const char* dot = at == 0 ? "." : "..";
      if (take_if_matching(dot, dot)) return &block;
      continue;
    }
    const ListedEntry& entry = listing.entries[at - dots];
    if (entry.present && take_if_matching(entry.name.c_str(), entry.dos_name)) return &block;
  }
  search_listing.reset();
  return nullptr;
}

}  // namespace

const SearchBlock* find_first(const char* pattern, unsigned attributes) {
  block = SearchBlock{};
  search_listing.reset();
  const char* separator = nullptr;
  for (const char* c = pattern; *c != '\0'; ++c)
    if (*c == '/' || *c == '\\' || *c == ':') separator = c;
  const char* file_pattern = separator != nullptr ? separator + 1 : pattern;
  std::string directory_text(pattern, file_pattern - pattern);
  search_directory = ".";
  if (!directory_text.empty() && !resolve_dos_path(directory_text.c_str(), search_directory))
    return nullptr;
  search_listing = directory_listing(search_directory);
  split_fields(file_pattern, true, block.pattern);
  block.search_attributes = static_cast<uint8_t>(attributes);
  return search_on();
}

const SearchBlock* find_next() { return search_on(); }

int dos_name_matches(const char* pattern, const char* dos_name) {
  char pattern_fields[NAME_FIELD + EXTENSION_FIELD];
  char name_fields[NAME_FIELD + EXTENSION_FIELD];
  split_fields(pattern, true, pattern_fields);
  split_fields(dos_name, false, name_fields);
  return fields_match(pattern_fields, name_fields) ? 1 : 0;
}

// Reading the header and the directory, in pieces of whole entries, with the record
// decoding and the name reduction of the archive itself.
#include "dump/library/library_layout.h"

#include <algorithm>
#include <cstring>

#include "archive/directory.h"
#include "filenames/compose_name.h"

namespace {

// The entries read at a time: about 64 KiB of the directory.
constexpr size_t ENTRIES_PER_READ = 2340;

}  // namespace

bool read_layout(LibraryFile& file, LibraryLayout& layout) {
  layout = LibraryLayout{};
  layout.file_size = static_cast<size_t>(file.size);
  unsigned char header[HEADER_SIZE];
  size_t got = std::min<size_t>(HEADER_SIZE, layout.file_size);
  if (!read_library_bytes(file, 0, header, got)) return false;
  // A file shorter than the header is not a read error: with 0 or 1 bytes neither flag is set,
  // with 2 or 3 only has_magic.
  if (got < 2) return true;
  layout.has_magic = true;
  layout.magic = decode_word(header);
  if (got < HEADER_SIZE) return true;
  layout.has_count = true;
  layout.count = decode_word(header + 2);
  // The count is only a claim, so the file's length limits it before any memory is reserved. A
  // count of 3 in a file of 59 bytes gives (59 - 4) / 28 = 1 entry.
  size_t complete =
      std::min<size_t>(layout.count, (layout.file_size - HEADER_SIZE) / DIR_ENTRY_SIZE);
  layout.entries.reserve(complete);
  // One buffer serves every piece: 65535 entries take 28 reads of 2340 and a last one of 15.
  std::vector<unsigned char> piece(std::min(complete, ENTRIES_PER_READ) * DIR_ENTRY_SIZE);
  for (size_t index = 0; index < complete;) {
    size_t entries = std::min(complete - index, ENTRIES_PER_READ);
    if (!read_library_bytes(file, static_cast<int64_t>(entry_position(index)), piece.data(),
                            entries * DIR_ENTRY_SIZE)) {
      return false;
    }
    for (size_t i = 0; i < entries; ++i) {
      layout.entries.push_back(decode_entry(piece.data() + i * DIR_ENTRY_SIZE));
    }
    index += entries;
  }
  return true;
}

std::string stored_name(const DirEntry& entry) {
  // The search is bounded because a name that fills the field has no terminator.
  const void* end = memchr(entry.name, '\0', MEMBER_NAME_SIZE);
  size_t length = end != nullptr ? static_cast<const char*>(end) - entry.name : MEMBER_NAME_SIZE;
  return std::string(entry.name, length);
}

std::string reduced_name(const DirEntry& entry) {
  return member_name_for(stored_name(entry).c_str());
}

bool data_inside(const DirEntry& entry, size_t file_size) {
  // Negative values must go first, since the casts below would make them huge; in 64 bits the sum
  // of two 32-bit values cannot wrap.
  if (entry.offset < 0 || entry.size < 0) return false;
  return static_cast<uint64_t>(entry.offset) + static_cast<uint64_t>(entry.size) <= file_size;
}

std::string member_name_for(const char* argument) {
  char out[MEMBER_NAME_SIZE];
  member_name_of(argument, out);
  return out;
}

std::string library_path_of(const char* argument) {
  const char* separator = find_last_of(argument, "/\\:");
  // Only the last component is searched for a dot, so dir.d/app still becomes dir.d/app.ilf.
  const char* last = separator != nullptr ? separator + 1 : argument;
  std::string path = argument;
  if (strchr(last, '.') == nullptr) path += std::string(".") + LIBRARY_EXTENSION;
  return path;
}

// The canonical-form test, one check per departure.
#include "dump/library/canonical_form.h"

#include <cstdint>

namespace {

bool names_ascending(const LibraryLayout& layout) {
  for (size_t i = 1; i < layout.entries.size(); ++i) {
    // std::string compares its bytes as unsigned values, as the member tree does.
    if (!(stored_name(layout.entries[i - 1]) < stored_name(layout.entries[i]))) return false;
  }
  return true;
}

// True when every member's data begins where the one before it ends, the first
// right behind the directory; `end` is then where the last one ends.
bool data_back_to_back(const LibraryLayout& layout, int64_t& end) {
  end = static_cast<int64_t>(entry_position(layout.count));
  for (const DirEntry& entry : layout.entries) {
    if (entry.offset != end || entry.size < 0) return false;
    end += entry.size;
  }
  return true;
}

}  // namespace

std::vector<std::string> canonical_departures(const LibraryLayout& layout) {
  std::vector<std::string> departures;
  if (!layout.has_count) departures.push_back("no complete header");
  if (layout.has_magic && layout.magic != LIBRARY_MAGIC) departures.push_back("wrong magic word");
  if (layout.entries.size() < layout.count) departures.push_back("directory cut short");
  if (!names_ascending(layout)) departures.push_back("entries not in ascending name order");
  int64_t end = 0;
  if (!data_back_to_back(layout, end)) {
    departures.push_back("member data not back to back behind the directory");
  } else if (layout.has_count && end != static_cast<int64_t>(layout.file_size)) {
    departures.push_back(end < static_cast<int64_t>(layout.file_size)
                             ? "bytes after the last member's data"
                             : "file ends before the last member's data");
  }
  return departures;
}

// The canonical-form test, one check per departure, and the departures as data.
#include "dump/library/canonical_form.h"

#include <cstdint>
#include <iterator>

namespace {

// The departures, as data. Published: a word never changes once released.
enum DepartureKind {
  NO_HEADER,
  BAD_MAGIC,
  SHORT_DIRECTORY,
  NAMES_NOT_ASCENDING,
  DATA_NOT_BACK_TO_BACK,
  BYTES_AFTER_DATA,
  FILE_ENDS_EARLY,
};

constexpr Departure DEPARTURES[] = {
    {"no_header", "no complete header"},
    {"bad_magic", "wrong magic word"},
    {"short_directory", "directory cut short"},
    {"names_not_ascending", "entries not in ascending name order"},
    {"data_not_back_to_back", "member data not back to back behind the directory"},
    {"bytes_after_data", "bytes after the last member's data"},
    {"file_ends_early", "file ends before the last member's data"},
};
static_assert(std::size(DEPARTURES) == FILE_ENDS_EARLY + 1, "a row for every departure");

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

std::vector<Departure> canonical_departures(const LibraryLayout& layout) {
  std::vector<Departure> departures;
  if (!layout.has_count) departures.push_back(DEPARTURES[NO_HEADER]);
  if (layout.has_magic && layout.magic != LIBRARY_MAGIC)
    departures.push_back(DEPARTURES[BAD_MAGIC]);
  if (layout.entries.size() < layout.count) departures.push_back(DEPARTURES[SHORT_DIRECTORY]);
  if (!names_ascending(layout)) departures.push_back(DEPARTURES[NAMES_NOT_ASCENDING]);
  int64_t end = 0;
  if (!data_back_to_back(layout, end)) {
    departures.push_back(DEPARTURES[DATA_NOT_BACK_TO_BACK]);
  } else if (layout.has_count && end != static_cast<int64_t>(layout.file_size)) {
    departures.push_back(end < static_cast<int64_t>(layout.file_size)
                             ? DEPARTURES[BYTES_AFTER_DATA]
                             : DEPARTURES[FILE_ENDS_EARLY]);
  }
  return departures;
}

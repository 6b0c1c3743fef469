// Reading a library into memory and taking its directory apart, with the record
// decoding and the name reduction of the archive itself.
#include "dump/library_image.h"

#include <algorithm>
#include <cstring>

#include "archive/directory.h"
#include "filenames/compose_name.h"
#include "platform/dos_files.h"
#include "platform/stream_copy.h"

namespace {

// The most bytes asked of one stream_read: a file of 150000 bytes is read as 65536, 65536 and
// 18928.
constexpr size_t READ_CHUNK = 64 * 1024;

}  // namespace

LibraryLayout read_layout(const LibraryView& library) {
  LibraryLayout layout;
  layout.file_size = library.size;
  // Each early return leaves the later flags false, so a count of 0 that was read stays distinct
  // from a count that was not there.
  if (library.size < 2) return layout;
  layout.has_magic = true;
  layout.magic = decode_word(library.bytes);
  if (library.size < HEADER_SIZE) return layout;
  layout.has_count = true;
  layout.count = decode_word(library.bytes + 2);
  for (size_t index = 0; index < layout.count; ++index) {
    size_t at = entry_position(index);
    // The count is only the file's claim: the loop ends at the first entry that does not fit
    // whole, and fewer entries than `count` then tell of a short directory.
    if (at + DIR_ENTRY_SIZE > library.size) break;
    layout.entries.push_back(decode_entry(library.bytes + at));
  }
  return layout;
}

std::string stored_name(const DirEntry& entry) {
  const void* end = memchr(entry.name, '\0', MEMBER_NAME_SIZE);
  size_t length = end != nullptr ? static_cast<const char*>(end) - entry.name : MEMBER_NAME_SIZE;
  return std::string(entry.name, length);
}

std::string reduced_name(const DirEntry& entry) {
  return member_name_for(stored_name(entry).c_str());
}

bool data_inside(const DirEntry& entry, size_t file_size) {
  // Negative values go first: converted to unsigned, an offset of -1 and a size of 1 would add up
  // to 0 and pass.
  if (entry.offset < 0 || entry.size < 0) return false;
  return static_cast<uint64_t>(entry.offset) + static_cast<uint64_t>(entry.size) <= file_size;
}

std::string member_name_for(const char* argument) {
  char out[MEMBER_NAME_SIZE];
  member_name_of(argument, out);
  return out;
}

int find_member(const LibraryLayout& layout, const char* argument) {
  std::string wanted = member_name_for(argument);
  // Counts down from the last entry; the test comes before the decrement, so index 0 is still
  // visited and an empty directory gives no pass.
  for (size_t index = layout.entries.size(); index-- > 0;) {
    if (reduced_name(layout.entries[index]) == wanted) return static_cast<int>(index);
  }
  return -1;
}

std::string library_path_of(const char* argument) {
  const char* separator = find_last_of(argument, "/\\:");
  const char* last = separator != nullptr ? separator + 1 : argument;
  std::string path = argument;
  // Only the last component counts: "lib.d/app" becomes "lib.d/app.ilf", while "app." stays as it
  // is.
  if (strchr(last, '.') == nullptr) path += ".ilf";
  return path;
}

bool read_library_file(const std::string& path, std::vector<unsigned char>& bytes,
                       std::string& problem) {
  Stream* stream = stream_open_read(path.c_str());
  if (stream == nullptr) {
    problem = "cannot open " + path;
    return false;
  }
  int64_t length = file_length(stream);
  // Checked before the resize, so that a failed or oversized length never sizes the buffer.
  bool readable = length >= 0 && length <= MAX_LIBRARY_SIZE;
  if (readable) {
    bytes.resize(static_cast<size_t>(length));
    size_t got = 0;
    while (got < bytes.size()) {
      size_t piece = std::min(READ_CHUNK, bytes.size() - got);
      size_t n = stream_read(stream, bytes.data() + got, piece);
      got += n;
      if (n < piece) break;
    }
    // A file that came up short is a failure even without a stream error; `bytes` then holds
    // unusable content.
    readable = got == bytes.size() && stream_error(stream) == 0;
  }
  stream_close(stream);
  if (!readable) {
    problem = length > MAX_LIBRARY_SIZE ? path + " is too large to be a library"
                                        : "read error on " + path;
  }
  return readable;
}

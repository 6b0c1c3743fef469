// find_files and its DOS search step, and the current drive and directory.
#include "filenames/find_files.h"

#include "common/chars.h"
#include "common/text_copy.h"
#include "filenames/compose_name.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/find_first.h"

namespace {

// The directory without a leading '.' that means the current directory: "./" and
// ".\" (with any separators after them, which the host would skip too) and "."
// alone. Any other name that begins with '.' (".." or ".config") stays as it is.
const char* search_prefix(const char* dir) {
  if (dir[0] == '.' && (dir[1] == '/' || dir[1] == '\\')) {
    dir += 2;
    while (*dir == '/' || *dir == '\\') ++dir;
    return dir;
  }
  if (dir[0] == '.' && dir[1] == '\0') return dir + 1;
  return dir;
}

// The search pattern of a mode, in the caller's 80-byte buffer; the directory always
// comes from `prefix`, whatever directory the pattern names itself. `cut` is set when
// the pattern had to be cut to fit.
void build_pattern(char* out, unsigned mode, const char* prefix, const char* pattern, bool& cut) {
  switch (mode) {
    case FIND_ALL:
      compose_name_into(out, COMPOSE_IN_DIRECTORY, "*.*", {prefix}, &cut);
      break;
    case FIND_NAME:
      compose_name_into(out, COMPOSE_IN_DIRECTORY_AS, pattern, {prefix, "*"}, &cut);
      break;
    case FIND_EXTENSION:
      compose_name_into(out, COMPOSE_IN_DIRECTORY_AS, "*", {prefix, pattern}, &cut);
      break;
    default:
      compose_name_into(out, COMPOSE_IN_DIRECTORY, pattern, {prefix}, &cut);
      break;
  }
}

unsigned attribute_set(unsigned flags) {
  if ((flags & FIND_FILES_HIDDEN) != 0) return ATTRIBUTES_ALL_FILES;
  if ((flags & FIND_PLAIN) != 0) return ATTRIBUTES_PLAIN;
  return ATTRIBUTES_EVERYTHING;
}

}  // namespace

int16_t find_files(char** out, int skip, int max, const char* dir, unsigned flags,
                   const char* pattern, bool names_no_file) {
  char search_pattern[NAME_BUFFER_SIZE];
  bool cut = names_no_file;
  build_pattern(search_pattern, flags & FIND_MODE_BITS, search_prefix(dir != nullptr ? dir : ""),
                pattern != nullptr ? pattern : "", cut);
  unsigned attributes = attribute_set(flags);
  DosSearch search;
  // A pattern that names no file is searched for nowhere: the search fails as on an
  // invalid drive, and no directory that its text happens to spell is read.
  const char* name = cut ? nullptr : find_entry(search, attributes, search_pattern);
  if (name == nullptr && (cut || find_failure(search) != 0)) {
    if (out != nullptr) out[0] = nullptr;
    return -1;
  }
  for (; name != nullptr && skip > 0; --skip)
    name = find_entry(search, FIND_ENTRY_NEXT | attributes, nullptr);
  if (out == nullptr) max = FIND_COUNT_LIMIT;
  if (max > INT16_MAX) max = INT16_MAX;  // the count is a 16-bit number
  int count = 0;
  while (name != nullptr && count < max) {
    if (out != nullptr) {
      out[count] = text_copy(name);
      if (out[count] == nullptr) break;
    }
    ++count;
    name = find_entry(search, FIND_ENTRY_NEXT | attributes, nullptr);
  }
  if (out != nullptr) out[count] = nullptr;
  return static_cast<int16_t>(count);
}

const char* find_entry(DosSearch& search, unsigned attributes, const char* pattern) {
  // Only the name is handed on, so the search need not look up what it never shows.
  const SearchBlock* found = (attributes & FIND_ENTRY_NEXT) != 0
                                 ? find_next(search)
                                 : find_first_name(search, pattern != nullptr ? pattern : "",
                                                   attributes & ~FIND_ENTRY_NEXT);
  return found != nullptr ? found->name : nullptr;
}

char current_drive() { return static_cast<char>('a' + dos_current_drive()); }

char* current_dir(char drive, char out[CURRENT_DIR_SIZE], bool* cut) {
  out[0] = '\\';
  out[1] = '\0';
  // A drive that DOS refuses writes nothing after the backslash: the root, so that a
  // path made from it stays well formed, on a drive that names no host file.
  int16_t letter = char_lower(char_of(drive));
  int result = -1;
  if (letter >= 'a' && letter <= 'z') result = dos_current_directory(letter - 'a' + 1, out + 1);
  if (cut != nullptr) *cut = result == DOS_DIRECTORY_CUT;
  return out;
}

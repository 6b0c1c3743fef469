// The drive table and the current place: the mapping read from its text, and the
// working directory matched against the mapped directories once per run.
#include "platform/dos_drives.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstring>

#include "common/chars.h"
#include "platform/host_calls.h"

namespace {

constexpr int DRIVE_COUNT = 26;
constexpr int DRIVE_C = 2;

struct Drives {
  std::array<std::string, DRIVE_COUNT> directory;  // empty: no directory
  bool mapped = false;                             // any entry at all
  bool place_found = false;
  CurrentPlace place;
};

Drives& drives() {
  static Drives& table = *[] {
    Drives* made = new Drives;
    made->directory[DRIVE_C] = "/";
    return made;
  }();
  return table;
}

// The directory of an entry without a trailing '/' (but "/" itself), or empty when the
// entry's text is not an absolute path.
std::string directory_text(const std::string& text) {
  if (text.empty() || text[0] != '/') return "";
  std::string directory = text;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

bool is_directory(const std::string& path) {
  struct stat status;
  return host_stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Maps one entry "L=/dir"; false when it is not of that form or names no directory.
bool map_entry(const std::string& entry) {
  if (entry.size() < 3 || entry[1] != '=' || !char_is_letter(char_of(entry[0]))) return false;
  std::string directory = directory_text(entry.substr(2));
  if (directory.empty() || !is_directory(directory)) return false;
  drives().directory[char_upper(char_of(entry[0])) - 'A'] = directory;
  drives().mapped = true;
  return true;
}

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The mapped drive whose directory is the working directory `cwd` or its nearest
// ancestor, matched as files (so that a link in a mapped path matches too); the rest
// of `cwd` below it goes to `below`. -1 when none is.
int drive_holding(const std::string& cwd, std::string& below) {
  std::array<struct stat, DRIVE_COUNT> mapped;
  std::array<bool, DRIVE_COUNT> usable{};
  for (int d = 0; d < DRIVE_COUNT; ++d)
    usable[d] =
        !drives().directory[d].empty() && host_stat(drives().directory[d].c_str(), &mapped[d]) == 0;
  for (size_t end = cwd.size(); end > 0; end = cwd.rfind('/', end - 1)) {
    std::string ancestor = cwd.substr(0, end);
    struct stat status;
    if (host_stat(ancestor.c_str(), &status) != 0) continue;
    for (int d = 0; d < DRIVE_COUNT; ++d) {
      if (!usable[d] || !same_file(mapped[d], status)) continue;
      below = end < cwd.size() ? cwd.substr(end + 1) : "";
      return d;
    }
    if (end == 0) break;
  }
  return -1;
}

CurrentPlace find_place() {
  CurrentPlace place;
  char cwd[PATH_MAX];
  if (host_getcwd(cwd, sizeof cwd) == nullptr || cwd[0] != '/') {
    place.known = false;
    return place;
  }
  std::string text = cwd;
  if (drives().mapped) {
    int drive = drive_holding(text, place.below);
    if (drive >= 0) {
      place.drive = drive;
      return place;
    }
  }
  // Drive C, the host's root. When C is mapped elsewhere, the working directory lies
  // on no drive at all, and no path made from it may name a file.
  place.drive = DRIVE_C;
  if (drives().directory[DRIVE_C] == "/")
    place.below = text.substr(1);
  else
    place.known = false;
  return place;
}

}  // namespace

std::vector<std::string> map_drives(const char* text) {
  std::vector<std::string> invalid;
  if (text == nullptr) return invalid;
  for (const char* p = text; *p != '\0';) {
    const char* end = strchr(p, ';');
    if (end == nullptr) end = p + strlen(p);
    std::string entry(p, end);
    if (!entry.empty() && !map_entry(entry)) invalid.push_back(entry);
    p = *end == ';' ? end + 1 : end;
  }
  drives().place_found = false;
  return invalid;
}

void forget_working_directory() { drives().place_found = false; }

void forget_drives() {
  Drives& table = drives();
  table = Drives{};
  table.directory[DRIVE_C] = "/";
}

const std::string* drive_directory(int drive) {
  if (drive < 0 || drive >= DRIVE_COUNT || drives().directory[drive].empty()) return nullptr;
  return &drives().directory[drive];
}

const CurrentPlace& current_place() {
  Drives& table = drives();
  if (!table.place_found) {
    table.place = find_place();
    table.place_found = true;
  }
  return table.place;
}

// The drive table and the current place: the mapping read from its text, the working
// directory matched against the mapped directories once per run, and host paths
// matched against them the same way.
#include "platform/dos/dos_drives.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstring>

#include "common/chars.h"
#include "platform/host/host_calls.h"

namespace {

// The directory of an entry without a trailing '/' (but "/" itself), or empty when the
// entry's text is not an absolute path.
std::string directory_text(const std::string& text) {
  if (text.empty() || text[0] != '/') return "";
  std::string directory = text;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return directory;
}

// Maps one entry "L=/dir"; false when it is not of that form, names no directory, or
// names a letter that an earlier entry of the same text mapped.
bool map_entry(DriveTable& table, const std::string& entry) {
  if (entry.size() < 3 || entry[1] != '=' || !char_is_letter(char_of(entry[0]))) return false;
  int drive = char_upper(char_of(entry[0])) - 'A';
  if (table.entered[drive]) return false;
  std::string directory = directory_text(entry.substr(2));
  struct stat status;
  if (directory.empty() || host_stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    return false;
  table.directory[drive] = directory;
  table.identity[drive] = DriveIdentity{status.st_dev, status.st_ino};
  table.entered[drive] = true;
  table.mapped = true;
  return true;
}

// Where the last ".." component of `path` ends (0 when it has none): an ancestor that
// holds the path must hold its ".." steps too, or the rest below it would climb out.
size_t end_of_parent_steps(const std::string& path) {
  size_t floor = 0;
  for (size_t at = 0; at < path.size();) {
    size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end - at == 2 && path[at] == '.' && path[at + 1] == '.') floor = end;
    at = end + 1;
  }
  return floor;
}

// The drive that a mapping entered whose directory is the absolute host path `path`
// or its nearest ancestor, matched as files (so that a link in a mapped path matches
// too); the rest of `path` below it goes to `below`. -1 when none is.
int mapped_drive_holding(const DriveTable& table, const std::string& path, std::string& below) {
  size_t floor = end_of_parent_steps(path);
  for (size_t end = path.size();;) {
    struct stat status;
    std::string ancestor = end == 0 ? "/" : path.substr(0, end);
    if (host_stat(ancestor.c_str(), &status) == 0) {
      for (int d = 0; d < DRIVE_COUNT; ++d) {
        const DriveIdentity& mapped = table.identity[d];
        if (!table.entered[d] || mapped.device != status.st_dev || mapped.inode != status.st_ino)
          continue;
        size_t rest = end;
        while (rest < path.size() && path[rest] == '/') ++rest;
        below = path.substr(rest);
        return d;
      }
    }
    size_t slash = end == 0 ? std::string::npos : path.rfind('/', end - 1);
    if (slash == std::string::npos || slash < floor) return -1;
    end = slash;
  }
}

CurrentPlace find_place(const DriveTable& table) {
  CurrentPlace place;
  char cwd[PATH_MAX];
  if (host_getcwd(cwd, sizeof cwd) == nullptr || cwd[0] != '/') {
    place.known = false;
    return place;
  }
  std::string text = cwd;
  place.working = text;
  if (table.mapped) {
    int drive = mapped_drive_holding(table, text, place.below);
    if (drive >= 0) {
      place.drive = drive;
      return place;
    }
  }
  // Drive C, the host's root. When C is mapped elsewhere, the working directory lies
  // on no drive at all, and no path made from it may name a file.
  place.drive = DRIVE_C;
  if (table.directory[DRIVE_C] == "/")
    place.below = text.substr(1);
  else
    place.known = false;
  return place;
}

}  // namespace

std::vector<std::string> map_drives(DriveTable& table, const char* text) {
  std::vector<std::string> invalid;
  if (text == nullptr) return invalid;
  for (const char* p = text; *p != '\0';) {
    const char* end = strchr(p, ';');
    if (end == nullptr) end = p + strlen(p);
    std::string entry(p, end);
    if (!entry.empty() && !map_entry(table, entry)) invalid.push_back(entry);
    p = *end == ';' ? end + 1 : end;
  }
  table.place_found = false;
  return invalid;
}

bool drives_mapped(const DriveTable& table) { return table.mapped; }

const std::string* drive_directory(const DriveTable& table, int drive) {
  if (drive < 0 || drive >= DRIVE_COUNT || table.directory[drive].empty()) return nullptr;
  return &table.directory[drive];
}

bool is_mapped_root(const DriveTable& table, int drive, dev_t device, ino_t inode) {
  if (drive < 0 || drive >= DRIVE_COUNT || !table.entered[drive]) return false;
  const DriveIdentity& root = table.identity[drive];
  return root.device == device && root.inode == inode;
}

const CurrentPlace& current_place(DriveTable& table) {
  if (!table.place_found) {
    table.place = find_place(table);
    table.place_found = true;
  }
  return table.place;
}

int host_path_drive(const DriveTable& table, const char* host_path, std::string& below) {
  if (table.mapped) {
    int drive = mapped_drive_holding(table, host_path, below);
    if (drive >= 0) return drive;
  }
  if (table.directory[DRIVE_C] != "/") return -1;
  below = host_path;
  size_t rest = 0;
  while (rest < below.size() && below[rest] == '/') ++rest;
  below.erase(0, rest);
  return DRIVE_C;
}

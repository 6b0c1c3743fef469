// DOS paths on the host: the drive (a host path's too), the separators, the ".." that
// stays at its drive's root, and the lookup of each component in the directory
// reached so far, through the listing cache; the current drive and the current
// directory as DOS reports them.
#include "platform/dos/dos_paths.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "common/chars.h"
#include "platform/dos/dos_names.h"
#include "platform/dos/dos_view.h"
#include "platform/host/host_calls.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// True when the host directory `dir` has an entry of exactly the name `component`
// (a dangling link included). The path is put together on the stack, relative to the
// working directory when `dir` lies in it (a shorter walk for the host): this runs
// for every file a run opens.
bool entry_exists(DosView& view, const std::string& dir, const std::string& component) {
  char path[PATH_MAX];
  const char* from = dir.c_str();
  size_t dir_length = dir == "/" ? 0 : dir.size();
  const std::string& working = current_place(view.drives).working;
  if (working.size() > 1 && dir.compare(0, working.size(), working) == 0) {
    if (dir_length == working.size()) {
      from = ".";
      dir_length = 1;
    } else if (dir[working.size()] == '/') {
      from += working.size() + 1;
      dir_length -= working.size() + 1;
    }
  }
  if (dir_length + 1 + component.size() >= sizeof path) return false;  // too long for the host
  memcpy(path, from, dir_length);
  path[dir_length] = '/';
  memcpy(path + dir_length + 1, component.c_str(), component.size() + 1);
  struct stat status;
  return host_lstat(path, &status) == 0;
}

// The host name of `component` in a directory that cannot be listed (one its user may
// enter but not read, or no descriptor left): the name as written, else in lower case,
// as full_path upper-cases what the user typed; both are found without a listing.
// When neither is there, the component stays as written, but whether the directory
// holds it under another spelling is unknown: `unlisted` keeps the listing's errno, so
// that not finding the file is not taken for its absence.
std::string unlisted_component(DosView& view, const std::string& dir, const std::string& component,
                               int& unlisted) {
  int error = errno;
  std::string lower = component;
  for (char& c : lower) c = static_cast<char>(char_lower(char_of(c)));
  if (lower != component && entry_exists(view, dir, lower)) return lower;
  if (unlisted == 0) unlisted = error != 0 ? error : EACCES;
  return component;
}

// The host name that `component` takes in the host directory `dir`: the entry of
// exactly that name, else the first whose name equals it ignoring case, else the first
// whose DOS name does, else the component as written. `listing` is that directory's
// listing when the caller knows it, else null; it is set when the lookup finds it.
std::string lookup_component(DosView& view, const std::string& dir, const std::string& component,
                             std::shared_ptr<DirListing>& listing, int& unlisted,
                             Lookup lookup = Lookup::FOR_READING) {
  if (listing == nullptr) listing = cached_directory_listing(view.listings, dir);
  if (lookup == Lookup::AS_LISTED && listing != nullptr) {
    size_t at = find_as_listed(*listing, component);
    return at != NO_ENTRY ? listing->entries[at].name : component;
  }
  // All three steps at once, while the listing is at hand; an entry that the host
  // call below adds comes after every one they found.
  NameSteps steps;
  bool stepped = listing != nullptr;
  if (stepped) steps = find_name_steps(*listing, component);
  if (steps.exact != NO_ENTRY) return component;
  // The exact name must win over a case-insensitive match, also for an entry made by
  // someone else after the listing was read, so the host is asked before the listing;
  // and a directory is read only when the exact name is not there.
  if (entry_exists(view, dir, component)) {
    if (listing != nullptr) add_listed_entry(*listing, component);
    return component;
  }
  if (listing == nullptr) listing = directory_listing(view.listings, dir);
  if (listing == nullptr) return unlisted_component(view, dir, component, unlisted);
  if (!stepped) steps = find_name_steps(*listing, component);
  size_t at = steps.ignoring_case;
  if (at == NO_ENTRY && lookup != Lookup::FOR_WRITING) at = steps.by_dos_name;
  return at != NO_ENTRY ? listing->entries[at].name : component;
}

// Takes one component onto the walk: "." and ".." as the host treats them, except
// that no path climbs above the root of its drive (D:\..\..\X is D:\X, as on DOS).
void take_step(PathWalk& walk, const std::string& component) {
  bool parent = component == "..";
  if (parent && walk.depth == 0 && walk.bounded) return;
  if (parent) {
    if (walk.depth > 0) --walk.depth;
  } else if (component != ".") {
    ++walk.depth;
  }
  if (!walk.host.empty() && walk.host.back() != '/') walk.host += '/';
  walk.host += component;
}

// Resolves the components of [p, end) one by one onto the walk. The listing of the
// directory that the last component lies in is left in `listing`.
void resolve_components(DosView& view, const char* p, const char* end, PathWalk& walk,
                        std::shared_ptr<DirListing>& listing, int& unlisted) {
  while (p < end) {
    const char* stop = p;
    while (stop < end && !is_separator(*stop)) ++stop;
    size_t length = static_cast<size_t>(stop - p);
    std::string component(p, length);
    if (!is_dot_name(p, length))
      component =
          lookup_component(view, walk.host.empty() ? "." : walk.host, component, listing, unlisted);
    take_step(walk, component);
    listing = nullptr;  // the next component lies in another directory
    p = stop;
    while (p < end && is_separator(*p)) ++p;
  }
}

// The number of components of a host path below a drive's directory ("src/lib": 2).
int components_of(const std::string& below) {
  int count = 0;
  for (size_t at = 0; at < below.size();) {
    size_t end = below.find('/', at);
    if (end == std::string::npos) end = below.size();
    if (end > at) ++count;
    at = end + 1;
  }
  return count;
}

// Where a DOS path starts on the host: its drive prefix is stripped from `p`, `drive`
// is the drive it lies on, and the walk starts at the host directory that the rest is
// found from: the drive's directory for a path from its root, or for any path on a
// drive that is not the current one (whose current directory is its root); empty for
// a path relative to the current directory, which is the host's working directory,
// that many components below the drive's directory. False for a network name or a
// drive that names no directory.
bool start_of(DosView& view, const char*& p, PathWalk& walk, int& drive) {
  if (p[0] == '\\' && p[1] == '\\') return false;
  const CurrentPlace& place = current_place(view.drives);
  drive = place.drive;
  if (p[0] != '\0' && p[1] == ':') {
    int16_t letter = char_upper(char_of(p[0]));
    if (letter < 'A' || letter > 'Z') return false;
    drive = letter - 'A';
    p += 2;
  }
  const std::string* directory = drive_directory(view.drives, drive);
  if (directory == nullptr) return false;
  walk = PathWalk{};
  walk.bounded = *directory != "/";
  if (is_separator(*p) || drive != place.drive)
    walk.host = *directory;
  else if (place.known)
    walk.depth = components_of(place.below);
  else
    walk.bounded = false;  // a working directory on no drive has no drive root to keep to
  return true;
}

// resolve_dos_path, which also gives the drive that the path lies on.
bool resolve_on_drive(DosView& view, const char* dos_path, std::string& host, int* unlisted_error,
                      Lookup lookup, int& drive);

// A host path as the shell gives it (one that begins with '/'): the DOS path of the
// drive that holds it, resolved as such, so that it names the file the shell means
// and never one outside every drive.
bool resolve_host_path(DosView& view, const char* host_path, std::string& host, int* unlisted_error,
                       Lookup lookup, int& drive) {
  std::string below;
  drive = host_path_drive(view.drives, host_path, below);
  if (drive < 0) {
    host.clear();
    return false;
  }
  std::string dos = std::string(1, static_cast<char>('A' + drive)) + ":\\" + below;
  return resolve_on_drive(view, dos.c_str(), host, unlisted_error, lookup, drive);
}

// Resolves the path `text` from where `walk` starts, `p` being the rest of the text
// past any drive prefix. `shell` for a path that no drive holds, read as the shell
// reads it: the directories it resolves are remembered apart from those of DOS paths.
bool resolve_walk(DosView& view, const char* text, const char* p, PathWalk walk, bool shell,
                  std::string& host, int* unlisted_error, Lookup lookup) {
  int unlisted = 0;
  const char* end = p + strlen(p);
  const char* last = end;  // the last component: after the last separator
  while (last > p && !is_separator(last[-1])) --last;
  size_t directory_length = static_cast<size_t>(last - text);
  std::shared_ptr<DirListing> listing;
  ResolvedDirectory* recent =
      recent_directory(view.recent, text, directory_length, shell, view.listings.changes);
  if (recent != nullptr) {
    walk = recent->walk;
    listing = recent->listing;
  } else {
    while (is_separator(*p)) ++p;
    resolve_components(view, p, last, walk, listing, unlisted);
    // A directory found without its parent's listing may have been missed: not reused.
    recent = &remember_directory(
        view.recent, ResolvedDirectory{std::string(text, directory_length), walk, nullptr,
                                       view.listings.changes, unlisted == 0, shell});
  }
  if (last < end) {
    std::string component(last, static_cast<size_t>(end - last));
    if (!is_dot_name(last, component.size())) {
      component = lookup_component(view, walk.host.empty() ? "." : walk.host, component, listing,
                                   unlisted, lookup);
      if (recent->changes == view.listings.changes) recent->listing = listing;
    }
    take_step(walk, component);
  }
  if (walk.host.empty())
    host = ".";
  else
    host = std::move(walk.host);
  if (unlisted_error != nullptr) *unlisted_error = unlisted;
  return true;
}

bool resolve_on_drive(DosView& view, const char* dos_path, std::string& host, int* unlisted_error,
                      Lookup lookup, int& drive) {
  if (dos_path[0] == '/')
    return resolve_host_path(view, dos_path, host, unlisted_error, lookup, drive);
  host.clear();
  const char* p = dos_path;
  PathWalk walk;
  if (!start_of(view, p, walk, drive)) return false;
  return resolve_walk(view, dos_path, p, walk, false, host, unlisted_error, lookup);
}

}  // namespace

bool resolve_dos_path(const char* dos_path, std::string& host, int* unlisted_error, Lookup lookup) {
  int drive = 0;
  return resolve_on_drive(dos_view(), dos_path, host, unlisted_error, lookup, drive);
}

bool resolve_dos_path_on(const char* dos_path, std::string& host, int& drive) {
  return resolve_on_drive(dos_view(), dos_path, host, nullptr, Lookup::FOR_READING, drive);
}

void resolve_shell_path(const char* path, std::string& host, Lookup lookup) {
  PathWalk walk;  // no drive: ".." as the host takes it, also at its root
  if (is_separator(path[0])) walk.host = "/";
  resolve_walk(dos_view(), path, path, walk, true, host, nullptr, lookup);
}

int dos_current_drive() { return current_place(dos_view().drives).drive; }

int dos_current_directory(int drive, char out[DOS_DIRECTORY_SIZE]) {
  DriveTable& drives = dos_view().drives;
  const CurrentPlace& place = current_place(drives);
  int index = drive == 0 ? place.drive : drive - 1;
  if (drive_directory(drives, index) == nullptr) return -1;
  out[0] = '\0';
  if (index != place.drive) return 0;  // a drive's current directory is its root
  // A working directory the host cannot tell is no more known than a cut one.
  if (!place.known) return DOS_DIRECTORY_CUT;
  // DOS writes at most 64 bytes here, so a deeper directory is cut.
  size_t n = 0;
  const char* c = place.below.c_str();
  for (; *c != '\0' && n + 1 < DOS_DIRECTORY_SIZE; ++c)
    out[n++] = *c == '/' ? '\\' : static_cast<char>(char_upper(char_of(*c)));
  out[n] = '\0';
  return *c == '\0' ? 0 : DOS_DIRECTORY_CUT;
}

// DOS paths on the host: the drive, the separators, and the lookup of each component
// in the directory reached so far, through the listing cache; the DOS name of a host
// entry; the current drive and the current directory as DOS reports them.
#include "platform/dos_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "common/chars.h"
#include "platform/dir_listing.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_dot_step(const char* component, size_t length) {
  return (length == 1 && component[0] == '.') ||
         (length == 2 && component[0] == '.' && component[1] == '.');
}

// The host name that `component` takes in the host directory `dir`: the entry of
// exactly that name, else the first whose name equals it ignoring case, else the first
// whose DOS name does, else the component as written.
std::string lookup_component(const std::string& dir, const std::string& component) {
  std::shared_ptr<DirListing> listing = directory_listing(dir);
  if (listing == nullptr) return component;  // no directory here: the open will say so
  if (find_exact(*listing, component) != NO_ENTRY) return component;
  // An entry made by someone else after the listing was read: the exact name must
  // still win over a case-insensitive match, so ask the host before the listing.
  struct stat status;
  std::string exact = dir == "/" ? "/" + component : dir + "/" + component;
  if (lstat(exact.c_str(), &status) == 0) {
    add_listed_entry(*listing, component);
    return component;
  }
  size_t at = find_ignoring_case(*listing, component);
  if (at == NO_ENTRY) at = find_by_dos_name(*listing, component);
  return at != NO_ENTRY ? listing->entries[at].name : component;
}

// Strips a drive prefix; false for a network name or a drive other than C.
bool strip_drive(const char*& p) {
  if (p[0] == '\\' && p[1] == '\\') return false;
  if (p[0] != '\0' && p[1] == ':') {
    if (char_upper(char_of(p[0])) != 'C') return false;
    p += 2;
  }
  return true;
}

}  // namespace

bool resolve_dos_path(const char* dos_path, std::string& host) {
  host.clear();
  const char* p = dos_path;
  if (!strip_drive(p)) return false;
  if (is_separator(*p)) {
    host = "/";
    while (is_separator(*p)) ++p;
  }
  while (*p != '\0') {
    const char* end = p;
    while (*end != '\0' && !is_separator(*end)) ++end;
    size_t length = static_cast<size_t>(end - p);
    std::string component(p, length);
    if (!is_dot_step(p, length)) component = lookup_component(host.empty() ? "." : host, component);
    if (!host.empty() && host.back() != '/') host += '/';
    host += component;
    p = end;
    while (is_separator(*p)) ++p;
  }
  if (host.empty()) host = ".";
  return true;
}

void dos_name_of(const char* host_name, char out[13]) {
  if (strcmp(host_name, ".") == 0 || strcmp(host_name, "..") == 0) {
    strcpy(out, host_name);
    return;
  }
  const char* dot = strrchr(host_name, '.');
  size_t base = dot != nullptr ? static_cast<size_t>(dot - host_name) : strlen(host_name);
  size_t n = 0;
  for (size_t i = 0; i < base && i < 8; ++i) out[n++] = char_upper(char_of(host_name[i]));
  if (dot != nullptr) {
    out[n++] = '.';
    for (size_t i = 1; dot[i] != '\0' && i <= 3; ++i) out[n++] = char_upper(char_of(dot[i]));
  }
  out[n] = '\0';
}

int dos_current_drive() { return 2; }

int dos_current_directory(int drive, char out[DOS_DIRECTORY_SIZE]) {
  if (drive != 0 && drive != 3) return -1;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr || cwd[0] != '/') return -1;
  // DOS writes at most 64 bytes here, so a deeper directory is cut.
  size_t n = 0;
  for (const char* c = cwd + 1; *c != '\0' && n + 1 < DOS_DIRECTORY_SIZE; ++c)
    out[n++] = *c == '/' ? '\\' : static_cast<char>(char_upper(char_of(*c)));
  out[n] = '\0';
  return 0;
}

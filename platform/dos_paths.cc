// DOS paths on the host: drive, separators, component lookup.
//
// A first version: exact component names only. Case-insensitive and 8.3 lookup and
// the listing cache come with the directory-search work.
#include "platform/dos_paths.h"

#include <cstring>

#include "common/chars.h"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool resolve_dos_path(const char* dos_path, std::string& host) {
  host.clear();
  const char* p = dos_path;
  if (is_separator(p[0]) && p[0] == '\\' && p[1] == '\\') return false;
  if (p[0] != '\0' && p[1] == ':') {
    if (char_upper(char_of(p[0])) != 'C') return false;
    p += 2;
  }
  if (is_separator(*p)) {
    host = "/";
    while (is_separator(*p)) ++p;
  }
  while (*p != '\0') {
    const char* end = p;
    while (*end != '\0' && !is_separator(*end)) ++end;
    if (!host.empty() && host.back() != '/') host += '/';
    host.append(p, end - p);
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

void note_entry_added(const std::string&) {}
void note_entry_removed(const std::string&) {}
void forget_listings() {}

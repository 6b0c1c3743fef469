// DOS names and fields, and the wildcard match on them.
#include "platform/dos/dos_names.h"

#include <cstring>

#include "common/chars.h"

namespace {

// The two widths must add up to DOS_FIELDS_SIZE (8 + 3 = 11), because the extension field is
// written right behind the name field in one array.
constexpr size_t NAME_FIELD = 8;
constexpr size_t EXTENSION_FIELD = 3;

// Copies one field, blank-padded; in a pattern a '*' fills the rest with '?' and
// whatever follows it in the field is ignored.
void fill_field(char* field, size_t width, const char* text, size_t length, bool wildcards) {
  // Text shorter than the field leaves the tail untouched, so the caller must have blanked it
  // first.
  for (size_t i = 0; i < width && i < length; ++i) {
    if (wildcards && text[i] == '*') {
      memset(field + i, '?', width - i);
      return;
    }
    field[i] = text[i];
  }
}

}  // namespace

bool is_dot_name(const char* text, size_t length) {
  return (length == 1 && text[0] == '.') || (length == 2 && text[0] == '.' && text[1] == '.');
}

void dos_name_of(const char* host_name, char out[13]) {
  if (strcmp(host_name, ".") == 0 || strcmp(host_name, "..") == 0) {
    strcpy(out, host_name);
    return;
  }
  // Only the last dot splits the name: archive.tar.gz has the base archive.tar, cut to "ARCHIVE.",
  // and gives ARCHIVE..GZ. The longest result, 8 + 1 + 3 characters and the terminator, fills the
  // 13 bytes exactly.
  const char* dot = strrchr(host_name, '.');
  size_t base = dot != nullptr ? static_cast<size_t>(dot - host_name) : strlen(host_name);
  size_t n = 0;
  for (size_t i = 0; i < base && i < 8; ++i)
    out[n++] = static_cast<char>(char_upper(char_of(host_name[i])));
  if (dot != nullptr) {
    out[n++] = '.';
    for (size_t i = 1; dot[i] != '\0' && i <= 3; ++i)
      out[n++] = static_cast<char>(char_upper(char_of(dot[i])));
  }
  out[n] = '\0';
}

void dos_fields_of(const char* text, bool wildcards, char fields[DOS_FIELDS_SIZE]) {
  memset(fields, ' ', DOS_FIELDS_SIZE);
  // Split at its last dot, ".." would leave "." in the name field and so get the same fields as
  // ".".
  const char* dot = is_dot_name(text, strlen(text)) ? nullptr : strrchr(text, '.');
  size_t name_length = dot != nullptr ? static_cast<size_t>(dot - text) : strlen(text);
  fill_field(fields, NAME_FIELD, text, name_length, wildcards);
  if (dot != nullptr)
    fill_field(fields + NAME_FIELD, EXTENSION_FIELD, dot + 1, strlen(dot + 1), wildcards);
}

bool dos_fields_match(const char pattern[DOS_FIELDS_SIZE], const char name[DOS_FIELDS_SIZE]) {
  for (int i = 0; i < DOS_FIELDS_SIZE; ++i) {
    if (pattern[i] != '?' && char_upper(char_of(pattern[i])) != char_upper(char_of(name[i])))
      return false;
  }
  return true;
}

int dos_name_matches(const char* pattern, const char* dos_name) {
  char pattern_fields[DOS_FIELDS_SIZE];
  char name_fields[DOS_FIELDS_SIZE];
  // Wildcards are expanded on the pattern's side alone: "*" becomes eight '?' and a blank
  // extension, which takes MAKEFILE but not MAIN.PRG, whose P meets a blank.
  dos_fields_of(pattern, true, pattern_fields);
  dos_fields_of(dos_name, false, name_fields);
  return dos_fields_match(pattern_fields, name_fields) ? 1 : 0;
}

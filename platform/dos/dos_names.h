// DOS names: the 8.3 name that DOS shows for a host entry, the two blank-padded
// fields in which DOS keeps a name or a pattern, and the match of a name against a
// wildcard pattern. A leaf: it knows no directory, no path and no drive.
#pragma once

#include <cstddef>

// True when the `length` characters of `text` are "." or "..".
bool is_dot_name(const char* text, size_t length);

// The DOS name of a host entry: a to z turned into A to Z and, when the name is not
// already 8.3, the text before its last '.' cut to 8 and the text after it to 3.
// "." and ".." stay themselves. `out` needs 13 bytes.
void dos_name_of(const char* host_name, char out[13]);

// The width of the two fields in which DOS keeps a name: 8 for the name, 3 for the
// extension.
constexpr int DOS_FIELDS_SIZE = 11;

// The fields of a name or pattern: the text before its last '.' in the name field,
// the text after it in the extension field, each cut to its width and padded with
// blanks ("." and ".." are a name without extension). With `wildcards`, a '*' fills
// the rest of its field with '?' and whatever follows it in that field is ignored.
// Letter case is kept.
void dos_fields_of(const char* text, bool wildcards, char fields[DOS_FIELDS_SIZE]);

// True when the fields of a name match the fields of a pattern: each '?' of the
// pattern matches any one character (a padding blank included), every other
// character itself, case ignored.
bool dos_fields_match(const char pattern[DOS_FIELDS_SIZE], const char name[DOS_FIELDS_SIZE]);

// 1 when the DOS name `dos_name` matches the DOS wildcard pattern `pattern` (8.3
// fields padded with blanks, '*' filling the rest of its field with '?', '?' matching
// any one character including a padding blank, case ignored), else 0.
int dos_name_matches(const char* pattern, const char* dos_name);

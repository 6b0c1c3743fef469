// File-name composition: every file name the tool builds comes from compose_name,
// which splits a path into directory, name and extension and, by a flag word, keeps,
// drops or replaces each part. It works on the text alone: no disk, no errors, no
// change of letter case.
#pragma once

#include <initializer_list>

// Part codes, one 2-bit field per part of the flag word: directory in bits 4-5,
// name in bits 6-7, extension in bits 2-3 (bits 0-1 are not looked at).
constexpr unsigned PART_KEEP = 0;     // the path's own part
constexpr unsigned PART_DROP = 1;     // no part
constexpr unsigned PART_TAKE = 2;     // the next extra argument (empty: no part)
constexpr unsigned PART_DEFAULT = 3;  // the path's part if it has one, else the argument

// The room of every composed name: 79 characters and a terminator.
constexpr int NAME_BUFFER_SIZE = 80;

// Composes `path` by `flags` into this module's static buffer and returns it; the
// result lasts until the next call. One extra argument is consumed, in the order
// directory, name, extension, by each field that holds PART_TAKE or PART_DEFAULT.
const char* compose_name(unsigned flags, const char* path,
                         std::initializer_list<const char*> extra = {});

// The same, into the caller's buffer of at least NAME_BUFFER_SIZE bytes; returns `out`.
char* compose_name_into(char* out, unsigned flags, const char* path,
                        std::initializer_list<const char*> extra = {});

// Copies at most n characters of src, stopping at its end, then a terminator (dst
// needs n + 1 bytes). Returns dst.
char* copy_max(char* dst, const char* src, int n);

// Appends at most n characters of src to dst. Nothing limits the total length of dst,
// so the caller must know that dst has room.
char* append_max(char* dst, const char* src, int n);

// Appends src so that dst holds at most `limit` characters; a dst that already holds
// `limit` characters or more stays unchanged. Returns dst.
char* append_within(char* dst, const char* src, int limit);

// The last character of s that occurs in set, or null.
const char* find_last_of(const char* s, const char* set);

// The last character of s; for an empty s, its terminator.
const char* last_char(const char* s);

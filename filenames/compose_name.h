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

// A flag word from the codes of its three parts.
constexpr unsigned compose_flags(unsigned directory, unsigned name, unsigned extension) {
  return directory << 4 | name << 6 | extension << 2;
}

// The flag words the tool composes with, each the number it has always had.
// The library's name from the command line: ".ilf" added when the last component has
// no '.' (extra argument "ilf").
constexpr unsigned COMPOSE_LIBRARY_NAME = compose_flags(PART_KEEP, PART_KEEP, PART_DEFAULT);
// A member's 8.3 name from a path: no directory, name and extension cut to 8.3.
constexpr unsigned COMPOSE_MEMBER_NAME = compose_flags(PART_DROP, PART_KEEP, PART_KEEP);
// The directory of a path alone, with its own trailing separator.
constexpr unsigned COMPOSE_DIRECTORY = compose_flags(PART_KEEP, PART_DROP, PART_DROP);
// A name in the directory given as the extra argument.
constexpr unsigned COMPOSE_IN_DIRECTORY = compose_flags(PART_TAKE, PART_KEEP, PART_KEEP);
// A name in the directory given as the first extra argument, with the extension given
// as the second.
constexpr unsigned COMPOSE_IN_DIRECTORY_AS = compose_flags(PART_TAKE, PART_KEEP, PART_TAKE);
// The path's directory with the name given as the extra argument, and no extension:
// a file beside the one the path names.
constexpr unsigned COMPOSE_BESIDE = compose_flags(PART_KEEP, PART_TAKE, PART_DROP);
// The name alone, without directory or extension. Its unused bits 0-1 hold 1, as
// they always have; the composer never looks at them.
constexpr unsigned COMPOSE_NAME_ALONE = compose_flags(PART_DROP, PART_KEEP, PART_DROP) | 1;
// The path with its name replaced by the extra argument, its extension kept.
constexpr unsigned COMPOSE_RENAMED = compose_flags(PART_KEEP, PART_TAKE, PART_KEEP);

static_assert(COMPOSE_LIBRARY_NAME == 12 && COMPOSE_MEMBER_NAME == 16 && COMPOSE_DIRECTORY == 68 &&
                  COMPOSE_IN_DIRECTORY == 32 && COMPOSE_IN_DIRECTORY_AS == 40 &&
                  COMPOSE_BESIDE == 132 && COMPOSE_NAME_ALONE == 21 && COMPOSE_RENAMED == 128,
              "the flag words keep their numbers");

// The room of every composed name: 79 characters and a terminator.
constexpr int NAME_BUFFER_SIZE = 80;

// Composes `path` by `flags` into this module's static buffer and returns it; the
// result lasts until the next call. One extra argument is consumed, in the order
// directory, name, extension, by each field that holds PART_TAKE or PART_DEFAULT.
//
// `cut`, when given, carries being cut along with the text: a text that had to be cut
// to fit (the path past its 79 characters, or the result past its 79) names no file,
// whatever it happens to spell, and neither does any text made from it. So the
// caller sets it when the path or an extra argument was itself cut, and the
// composition sets it when it cuts; it is never cleared. The text is the same either
// way.
const char* compose_name(unsigned flags, const char* path,
                         std::initializer_list<const char*> extra = {}, bool* cut = nullptr);

// The same, into the caller's buffer of at least NAME_BUFFER_SIZE bytes; returns `out`.
char* compose_name_into(char* out, unsigned flags, const char* path,
                        std::initializer_list<const char*> extra = {}, bool* cut = nullptr);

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

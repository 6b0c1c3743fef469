// Directory search for the update command's wildcard arguments: find_files lists the
// entries of a directory that match a pattern, in the directory's own order, through
// the DOS find first / find next services; with the current drive and directory.
#pragma once

#include <cstdint>

#include "platform/dos/find_first.h"

// The find_files flag word: bits 0-1 say how the pattern is built.
constexpr unsigned FIND_ALL = 0;        // the directory and "*.*"; pattern unused
constexpr unsigned FIND_NAME = 1;       // the pattern's name, any extension
constexpr unsigned FIND_EXTENSION = 2;  // any name, the pattern as the extension
constexpr unsigned FIND_PATTERN = 3;    // the pattern's own name and extension
constexpr unsigned FIND_MODE_BITS = 3;
constexpr unsigned FIND_FILES_HIDDEN = 0x40;  // attribute set 7: all files, no directories
constexpr unsigned FIND_PLAIN = 0x80;         // attribute set 16: plain files and directories
// With neither bit, attribute set 23: every file and directory, hidden and system
// ones included (the update command's searches).

// The most names find_files counts when it stores none.
constexpr int16_t FIND_COUNT_LIMIT = 32000;

// Searches `dir` (empty for the current directory, with or without a trailing
// separator) for the entries that the pattern built by `flags` matches, passes over
// the first `skip` of them and takes the next ones: at most `max` into `out`, which
// needs room for max + 1 entries and gets each name as a new copy (freed by the
// caller) and a null after the last; or, with a null `out`, only counts, at most
// 32000. Returns the number of names taken, or -1 when the directory is missing or
// cannot be read, which is not an empty directory (then `out` holds only its null).
// Reports nothing: every other failure ends the search, and an allocation failure
// leaves the count at the names stored. `names_no_file` when `dir` or `pattern` was
// cut to fit: that search, like one whose pattern had to be cut, names no directory
// and gives -1 without reading any.
int16_t find_files(char** out, int skip, int max, const char* dir, unsigned flags,
                   const char* pattern, bool names_no_file = false);

// The bit of find_entry's attributes that asks for the next entry of the search.
constexpr unsigned FIND_ENTRY_NEXT = 0x8000;

// One DOS search step of `search`, which the caller owns. With bit 15 of `attributes`
// clear, a new search of `pattern` for the attribute set in the low bits; with it set,
// the next entry of the search (the pattern is not used). The found DOS name, valid
// until the next step of the search, or null.
const char* find_entry(DosSearch& search, unsigned attributes, const char* pattern);

// The current drive as a lower-case letter: always 'c'.
char current_drive();

// The room current_dir needs: a backslash and the 64 bytes DOS may write.
constexpr int CURRENT_DIR_SIZE = 65;

// Writes a backslash and the current directory of drive `drive` (a letter in either
// case) into `out`: "\" for the root, "\SRC\LIB" for a subdirectory. For a drive with
// no current directory (every drive but C) only the backslash. Returns `out`. When
// the directory had to be cut to fit (or the host cannot tell it), `cut` (if given)
// is set: a path made from it names no file.
char* current_dir(char drive, char out[CURRENT_DIR_SIZE], bool* cut = nullptr);

// Work files and the replacement of one file by another: the run's work-file name,
// unique file names beside a target, and the move of a finished work file into the
// library's place, by one rename or, across file systems, through a flushed copy.
#pragma once

#include <cstdint>

// Writes `value` in `base` (2 to 36) with the digits "0123456789abcdefghijklmnopqrstuvwxyz",
// most significant first, without leading zeros (0 gives "0"). `out` needs 17 bytes;
// a base outside 2 to 36 gives an empty text. Returns `out`.
char* number_text(char* out, uint16_t value, int base);

// The work-file name for `base`: its first four characters, the process number in
// lower-case hexadecimal without leading zeros, and ".$$$" (for example ltmp1f2e.$$$),
// in this module's static 14-byte buffer. The same text for the same base all run.
const char* temp_name(const char* base);

// The unique-name counter: started at the process number by the first make_unique of
// the run, then moved only by its tries.
struct UniqueNames {
  bool started = false;
  uint16_t counter = 0;
};

// `path` is a template in a buffer of at least 80 bytes whose name ends in four
// placeholder characters. Creates a new, empty file whose name ends in four
// hexadecimal digits instead, trying downwards from the counter and passing over names
// that exist, writes its path over `path` and returns `path`; null when no file can
// be created (then `path` is unchanged). The file is created exclusively, never
// through a symbolic link. Uses the run's own counter.
char* make_unique(char* path);

// make_unique with the counter `names` (tests start one at a chosen number).
char* make_unique_with(UniqueNames& names, char* path);

// Makes `dst` a copy of `src` through a unique file "fcpyXXXX" in the directory of
// `dst`: the copy gets the permission bits of `src`, is flushed to stable storage and
// renamed over `dst` in one step. 0 on success. -1 on any failure, and then `dst` is
// as it was, the copy is removed and `src` is untouched.
int copy_over(const char* src, const char* dst);

// Moves the file `src` to the name `dst`, replacing an existing `dst` in one step, so
// that `dst` names either the old or the new file at every moment; across file systems
// through copy_over, after which `src` is removed. Nothing is done for the same text
// (letter case counts). 0 on success; -1 when the copy fails, and then `src` and `dst`
// are as they were.
int replace_file(const char* src, const char* dst);

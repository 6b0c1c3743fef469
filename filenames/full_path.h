// Absolute paths: full_path turns a path as the user wrote it into the absolute,
// upper-case DOS path with a drive letter and without "." and ".." steps that the
// update command records and shows in its diagnostics.
#pragma once

#include <string>

// The absolute form of `path` in this module's static 80-byte buffer (at most 79
// characters), valid until the next call. A network name (two leading backslashes)
// comes back unchanged; a relative path is taken from the current directory of its
// drive; a path that begins with '/' is a host path, on the drive that holds it
// (/home/me/app/src/x.prg under D=/home/me/app is D:\SRC\X.PRG). Text past 79
// characters is lost. Reports nothing.
//
// `names_no_file`, when given, carries with the text whether it names no file at all:
// the caller sets it when `path` was itself cut, and it is set when the result had
// to be cut, was made from a current directory that was, or is a host path that no
// drive holds (C mapped elsewhere). It is never cleared. The text is the same either
// way.
const char* full_path(const char* path, bool* names_no_file = nullptr);

// The DOS form of a path from the command line that begins with '/' while drives are
// mapped: the drive that holds it, ":\" and its rest below that drive's directory
// with backslashes, so that the 79 characters of a DOS path count that DOS path, as
// they count the same path typed inside the project (a host path far past 79
// characters may be D:\SRC\MENU.PRG). Any other path, every path while no drive is
// mapped, and a host path that no drive holds come back as they are; the last names
// no file, and then `names_no_file` is set.
std::string dos_form_of(const char* path, bool* names_no_file);

// Rewrites `text` in place: each '/' becomes a backslash, every run of separators one
// backslash, a to z become A to Z. Returns `text`.
char* fold_path(char* text);

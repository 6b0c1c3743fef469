// Absolute paths: full_path turns a path as the user wrote it into the absolute,
// upper-case DOS path with a drive letter and without "." and ".." steps that the
// update command records and shows in its diagnostics.
#pragma once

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

// Rewrites `text` in place: each '/' becomes a backslash, every run of separators one
// backslash, a to z become A to Z. Returns `text`.
char* fold_path(char* text);

// Absolute paths: full_path turns a path as the user wrote it into the absolute,
// upper-case DOS path with a drive letter and without "." and ".." steps that the
// update command records and shows in its diagnostics.
#pragma once

// The absolute form of `path` in this module's static 80-byte buffer (at most 79
// characters), valid until the next call. A network name (two leading backslashes)
// comes back unchanged; a relative path is taken from the current directory of its
// drive. Text past 79 characters is lost. Reports nothing.
const char* full_path(const char* path);

// Rewrites `text` in place: each '/' becomes a backslash, every run of separators one
// backslash, a to z become A to Z. Returns `text`.
char* fold_path(char* text);

// The drives, as a DOS emulator mounts host directories: drive C is the host's root
// unless a mapping says otherwise, and VARC_DRIVES ("D=/home/me/app;E=/srv/data") maps
// letters to host directories. The current drive is the mapped drive whose directory
// holds the working directory (the nearest, when several do), and C otherwise; its
// current directory is the rest of the working directory below that one. So a project
// under a long host path is worked on as D:\SRC, and every path the tool forms from it
// (the compiled members' seeds included) is the same wherever the project lies.
#pragma once

#include <string>
#include <vector>

// Maps drives by `text`, entries "L=/absolute/host/dir" separated by ';' (L a letter,
// either case; empty entries are passed over; a later entry for a letter replaces an
// earlier one). Returns the entries that are not of that form or whose directory does
// not exist, for the caller to report; they map nothing. Null or empty text maps
// nothing: C stays the host's root.
std::vector<std::string> map_drives(const char* text);

// Forgets the mapping and the working directory found (tests that change either).
void forget_drives();

// Forgets only the working directory found (tests that change it).
void forget_working_directory();

// The host directory of drive `drive` (0 for A), or null when it names no directory.
const std::string* drive_directory(int drive);

// The current drive (0 for A), and the working directory below that drive's
// directory in host form: "" at its root, "src/lib" below it. `known` is false when
// the host cannot tell the working directory; then nothing is below.
struct CurrentPlace {
  int drive = 2;
  std::string below;
  bool known = true;
};

// Found from the working directory at the first call, then kept: the tool never
// changes its working directory.
const CurrentPlace& current_place();

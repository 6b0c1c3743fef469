// The drives, as a DOS emulator mounts host directories: drive C is the host's root
// unless a mapping says otherwise, and VARC_DRIVES ("D=/home/me/app;E=/srv/data") maps
// letters to host directories. The current drive is the mapped drive whose directory
// holds the working directory (the nearest, when several do), and C otherwise; its
// current directory is the rest of the working directory below that one. So a project
// under a long host path is worked on as D:\SRC, and every path the tool forms from it
// (the compiled members' seeds included) is the same wherever the project lies. A host
// path (one that begins with '/') lies on a drive found the same way.
//
// The table is a value (a run's is in platform/dos/dos_view.h).
#pragma once

#include <sys/types.h>

#include <array>
#include <string>
#include <vector>

constexpr int DRIVE_COUNT = 26;
constexpr int DRIVE_C = 2;

// The current drive (0 for A), and the working directory below that drive's
// directory in host form: "" at its root, "src/lib" below it. `known` is false when
// the host cannot tell the working directory, or when it lies on no drive (C is
// mapped elsewhere and no mapped directory holds it); then nothing is below.
struct CurrentPlace {
  int drive = DRIVE_C;
  std::string below;
  bool known = true;
  std::string working;  // the host's working directory, as the host gave it; "" unknown
};

// A directory's identity on the host, whatever name or link reaches it.
struct DriveIdentity {
  dev_t device = 0;
  ino_t inode = 0;
};

// The drives and the current place. A table made afresh maps C to the host's root
// and nothing else, and has not looked for the working directory yet.
struct DriveTable {
  std::array<std::string, DRIVE_COUNT> directory = {"", "", "/"};  // empty: no directory
  std::array<DriveIdentity, DRIVE_COUNT> identity{};  // of the directory an entry mapped
  std::array<bool, DRIVE_COUNT> entered{};            // mapped by an entry of the text
  bool mapped = false;                                // any entry at all
  bool place_found = false;
  CurrentPlace place;
};

// Maps drives by `text`, entries "L=/absolute/host/dir" separated by ';' (L a letter,
// either case; empty entries are passed over). Returns the entries that are not of
// that form, whose directory does not exist, or that map a letter an earlier entry
// already mapped, for the caller to report; they map nothing (the earlier mapping of
// a letter stands). Null or empty text maps nothing: C stays the host's root.
std::vector<std::string> map_drives(DriveTable& table, const char* text);

// True when an entry of the mapping mapped a drive.
bool drives_mapped(const DriveTable& table);

// The host directory of drive `drive` (0 for A), or null when it names no directory.
const std::string* drive_directory(const DriveTable& table, int drive);

// True when a mapping entered drive `drive` and the host directory of identity
// `device`, `inode` is its directory: the drive's root.
bool is_mapped_root(const DriveTable& table, int drive, dev_t device, ino_t inode);

// Found from the working directory at the first call, then kept: the tool never
// changes its working directory.
const CurrentPlace& current_place(DriveTable& table);

// The drive (0 for A) that the host path `host_path` (beginning with '/') lies on, as
// the shell and every host tool read that path: the mapped drive whose directory is
// the path or its nearest ancestor, matched as files as the current drive is; else C
// when C is the host's root. `below` gets the rest of the path below that drive's
// directory ("" for the directory itself). -1 when no drive holds the path (C is
// mapped elsewhere): it names no file. Without a mapping, always C and the path
// without its leading '/'.
int host_path_drive(const DriveTable& table, const char* host_path, std::string& below);

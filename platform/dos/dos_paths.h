// DOS paths on the host: how a path that the tool composes the DOS way (drive C,
// backslashes, upper case, 8.3 names) finds the host file it means.
//
// Drive C is the host's root unless a drive mapping says otherwise; an unmapped drive
// letter, and a network name, name no host file. A path that begins with '/' is a
// host path, taken on the drive that holds it (platform/dos/dos_drives.h). Both '/' and
// '\' separate components. No path climbs above the root of its drive: a ".." there
// stays there. Each other component is looked up in the host directory reached so
// far: the entry of exactly that name, else the first entry whose name equals it when
// ASCII case is ignored, else the first whose DOS name does, else the component as
// written (so that a file created there gets exactly that name). Directory listings
// are read once per run and kept true by the notes that the file services send when
// the tool itself changes a directory.
#pragma once

#include <cerrno>
#include <string>

// The errno of a service given a path that names no host file: a drive that names no
// directory, a network name, a host path that no drive holds, or (as its callers
// decide) a text that was cut to fit. DOS fails such a path as an invalid drive,
// which is not a missing file.
constexpr int NAMES_NO_FILE = ENODEV;

// How the last component of a path is looked up. A file that the tool reads or tests
// may be found by its DOS name too; a file that it creates or writes into only by its
// exact name or ignoring case, so that it is never another file the user did not name.
// A file that a directory search of this run has just found is read by the same
// steps, taken in the listing that the search found it in: the search saw no other
// entry, so the host is not asked for an exact name that the listing does not hold.
enum class Lookup { FOR_READING, FOR_WRITING, AS_LISTED };

// Sets `host` to the host path of the file that `dos_path` names and returns true;
// returns false when it names no host file. A relative DOS path gives a host path
// relative to the working directory. Only the text is looked at: a text that had to
// be cut to fit names no file, so whoever cut it never asks for it here. A component
// looked for in a directory that cannot be listed, and found neither as written nor
// in lower case, is taken as written; then `unlisted_error` (when given) gets the
// errno of that directory's listing, since the file may be there under another
// spelling, else it gets 0.
bool resolve_dos_path(const char* dos_path, std::string& host, int* unlisted_error = nullptr,
                      Lookup lookup = Lookup::FOR_READING);

// resolve_dos_path for a search's directory (read as a file is read), which also
// sets `drive` to the drive (0 for A) that the path lies on.
bool resolve_dos_path_on(const char* dos_path, std::string& host, int& drive);

// Sets `host` to the host file that `path` names as the shell and every host tool read
// it, whatever the drive mapping says: from the host's root when it begins with a
// separator, else from the working directory, ".." as the host takes it, and no
// drive prefix (a ':' is part of a name). Each component is still looked up as in a
// DOS path (`lookup`), so that a file is found as the tool finds every file.
void resolve_shell_path(const char* path, std::string& host, Lookup lookup = Lookup::FOR_READING);

// The current drive as DOS numbers it (0 for A): drive C (2) unless a drive mapping
// holds the working directory (platform/dos/dos_drives.h).
int dos_current_drive();

// The room DOS gives the current directory: 63 characters and a terminator.
constexpr int DOS_DIRECTORY_SIZE = 64;

// The current directory of `drive` (0 for the current drive, 1 for A, 3 for C) as
// DOS reports it: for the current drive the working directory below the drive's
// directory (the host's root for C), each '/' a backslash, a to z in upper case; for
// another drive that has a directory, its root; empty for a root. Returns 0;
// DOS_DIRECTORY_CUT when the directory does not fit in 63 characters (its first 63
// are written, and a path made from them must name no file) or the host cannot tell
// the working directory; -1, writing nothing, for a drive that names no directory.
constexpr int DOS_DIRECTORY_CUT = 1;
int dos_current_directory(int drive, char out[DOS_DIRECTORY_SIZE]);

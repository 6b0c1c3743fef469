// DOS paths on the host: how a path that the tool composes the DOS way (drive C,
// backslashes, upper case, 8.3 names) finds the host file it means.
//
// Drive C is the host's root; another drive letter, and a network name, name no host
// file. Both '/' and '\' separate components. Each component is looked up in the host
// directory reached so far: the entry of exactly that name, else the first entry
// whose name equals it when ASCII case is ignored, else the first whose DOS name
// does, else the component as written (so that a file created there gets exactly
// that name). Directory listings are read once per run and kept true by the notes
// that the file services send when the tool itself changes a directory.
#pragma once

#include <string>

// Sets `host` to the host path of the file that `dos_path` names and returns true;
// returns false when it names no host file. A relative DOS path gives a host path
// relative to the working directory. A component looked for in a directory that
// cannot be listed, and found neither as written nor in lower case, is taken as
// written; then `unlisted_error` (when given) gets the errno of that directory's
// listing, since the file may be there under another spelling, else it gets 0.
bool resolve_dos_path(const char* dos_path, std::string& host, int* unlisted_error = nullptr);

// The DOS name of a host entry: a to z turned into A to Z and, when the name is not
// already 8.3, the text before its last '.' cut to 8 and the text after it to 3.
// "." and ".." stay themselves. `out` needs 13 bytes.
void dos_name_of(const char* host_name, char out[13]);

// The width of the two fields in which DOS keeps a name: 8 for the name, 3 for the
// extension.
constexpr int DOS_FIELDS_SIZE = 11;

// The fields of a name or pattern: the text before its last '.' in the name field,
// the text after it in the extension field, each cut to its width and padded with
// blanks ("." and ".." are a name without extension). With `wildcards`, a '*' fills
// the rest of its field with '?' and whatever follows it in that field is ignored.
// Letter case is kept.
void dos_fields_of(const char* text, bool wildcards, char fields[DOS_FIELDS_SIZE]);

// The current drive as DOS numbers it (0 for A): always 2, drive C.
int dos_current_drive();

// The room DOS gives the current directory: 63 characters and a terminator.
constexpr int DOS_DIRECTORY_SIZE = 64;

// The current directory of `drive` (0 for the current drive, 1 for A, 3 for C) as
// DOS reports it: the host's working directory without its leading '/', each '/' a
// backslash, a to z in upper case, cut to 63 characters; empty for the root. Returns
// 0, or -1 for any other drive (or a working directory the host cannot tell), when
// nothing is written.
int dos_current_directory(int drive, char out[DOS_DIRECTORY_SIZE]);

// Notes from the file services: the tool itself has created or removed the entry at
// `host_path`, so that a cached listing of its directory stays true. These and
// forget_listings live with the listing cache (dir_listing.cc).
void note_entry_added(const std::string& host_path);
void note_entry_removed(const std::string& host_path);

// Forgets every cached listing (tests that change directories behind the tool's back).
void forget_listings();

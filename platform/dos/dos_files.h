// The host's file services on DOS paths, shaped the way the tool's DOS-era callers
// expect them: opening streams for reading and writing, and delete, rename and
// existence tests.
//
// Every file the tool opens, creates, removes, renames or tests by a DOS path goes
// through here: paths are resolved by dos_paths, every host call passes the fault seam
// first, and the cached directory listings are told of every entry the tool adds or
// removes.
#pragma once

#include <string>

#include "platform/host/streams.h"

// Opens an existing file for binary reading. Null when it cannot be opened. Only a
// regular file is read, a symbolic link to one followed: a directory is refused
// (errno EISDIR), and so is a FIFO, a device or a socket (errno ENODEV), without
// blocking and before a byte is read from it.
Stream* stream_open_read(const char* dos_path);

// A file to be read, looked up by its DOS path on the one thread that looks paths up
// (the listing cache behind the lookups is that thread's alone), to be opened later
// on any thread: opening and reading a file touch nothing that threads share.
struct FoundFile {
  std::string host;         // the host path to open
  int unlisted_error = 0;   // the errno of a directory on the way that could not be listed
  bool names_file = false;  // false: the DOS path names no host file at all
};

// Looks up the file that `dos_path` names, for reading. `as_listed` for a name that a
// directory search of this run has just found (Lookup::AS_LISTED).
FoundFile find_file_to_read(const char* dos_path, bool as_listed);

// Opens a found file for binary reading, exactly as stream_open_read opens the file
// of its path. Any thread may call it.
Stream* stream_open_found(const FoundFile& file);

// Opens a library for binary reading: like stream_open_read, but only a regular file
// is a library. A device, a FIFO or a socket is refused without blocking and before
// anything is read from it (errno ENODEV). `host` is set to the host file that was
// opened, every symbolic link followed: the file a rewrite replaces.
Stream* stream_open_library(const char* dos_path, std::string& host);

// The host path at which a file that `dos_path` names would be created: its last
// component looked up by its exact name or ignoring case (else as written), and every
// symbolic link followed to its final target. False when the path names no host file.
bool new_file_host_path(const char* dos_path, std::string& host);

// Opens a file for binary writing, created, or emptied if it exists. Null on failure.
// The file is looked up by its exact name and then ignoring case, never by its DOS
// name: a file the tool writes is one the user named.
Stream* stream_open_write(const char* dos_path);

// Removes a file. 0 or -1.
int remove_file(const char* dos_path);

// Gives the file `from` the name `to`, replacing an existing `to` in one step. 0 or
// -1; errno is EXDEV when the two lie on different file systems.
int rename_file(const char* from, const char* to);

// 1 when an entry of that name exists (file, directory, even a dangling link), else 0.
int file_exists(const char* dos_path);

// Sets `mode` to the permission bits of an existing file. 0 or -1.
int file_mode(const char* dos_path, unsigned* mode);

// The permission bits of a newly created file: 0666 less the process's umask.
unsigned new_file_mode();

// 1 when `dos_path` names the very file that `stream` reads or writes (the same file
// reached by any name or link), else 0.
int stream_is_file(const Stream* stream, const char* dos_path);

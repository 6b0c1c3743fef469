// Files named by their exact host paths, through no DOS lookup step at all: the work
// files of a rewrite, which are created, tested, removed and renamed under exactly
// their own names (so that no user file whose DOS name happens to match is ever
// touched), and the library's own host file, which a rewrite replaces at the very file
// it loaded. The cached directory listings are told of every change, as the DOS-path
// services tell them.
#pragma once

#include <string>
#include <vector>

#include "platform/host/streams.h"

// Opens the host file `host` for binary reading. Only a regular file is read (a
// symbolic link to one is followed): a directory is refused with errno EISDIR, and a
// FIFO, a device or a socket with ENODEV, found out without blocking and before a
// byte is read from it.
Stream* open_read_at(const std::string& host);

// Creates the host file `host` for binary writing, exclusively and never through a
// symbolic link, with the permission bits `mode`; errno EEXIST when an entry of that
// name is there (a dangling link included). Null on failure.
Stream* create_exclusive_at(const std::string& host, unsigned mode);

// Removes the entry `host` unless a live process holds it locked: then -1, errno
// EBUSY. The entry is locked while it is removed, so two runs never both take it for
// a leftover. 0 when the name is free afterwards (removed, or not there at all).
int remove_unless_locked_at(const std::string& host);

// Removes the entry `host`. 0 or -1.
int remove_at(const std::string& host);

// Gives the entry `from` the name `to`, replacing an existing `to` in one step. 0 or
// -1; errno EXDEV when the two lie on different file systems.
int rename_at(const std::string& from, const std::string& to);

// Gives the entry `from` the name `to` only if `to` does not exist, in one step. 0 or
// -1; errno EEXIST when it exists, EINVAL or ENOSYS where the file system cannot
// rename so.
int rename_new_at(const std::string& from, const std::string& to);

// 1 when an entry of exactly that name exists (a dangling link included), else 0.
int exists_at(const std::string& host);

// What an entry is, by itself: a symbolic link is a link, wherever it leads.
enum EntryKind { ENTRY_MISSING, ENTRY_REGULAR, ENTRY_DIRECTORY, ENTRY_LINK, ENTRY_OTHER };

// Sets `kind` to what the entry `host` itself is (a link is not followed) and, for a
// regular file, `mode` to its permission bits. 0, also for a name that holds no entry
// (ENTRY_MISSING); -1 when the host cannot tell.
int entry_kind_at(const std::string& host, EntryKind* kind, unsigned* mode);

// Sets `mode` to the permission bits of the file `host` (a link is followed). 0 or -1.
int mode_at(const std::string& host, unsigned* mode);

// 1 when `host` names the very file that `stream` reads or writes (the same file
// reached by any name or link), else 0.
int stream_is_file_at(const Stream* stream, const std::string& host);

// Flushes the directory that holds `host` to stable storage. 0 or -1.
int sync_directory_at(const std::string& host);

// 1 when `host` itself (a link is not followed) names the file of `identity`, else 0
// (also when the host cannot tell, twice over: whoever asks removes or renames the
// file when it is theirs, and a passing failure must not leave it behind).
int has_identity_at(const std::string& host, const FileIdentity& identity);

// Removes the entry `host`, a file of `identity` that the caller made exclusively (a
// work file, a claim of a name), on a failure path: unless it is known to be another
// file (or none), or the identity was never known. A name whose entry the host cannot
// tell at all is removed too: only the caller made a file there, and a host that
// stays unable to tell would otherwise leave it for good. 0 when it was removed, else
// -1.
int remove_own_at(const std::string& host, const FileIdentity& identity);

// The names in the host directory `dir`, without "." and "..". 0 or -1.
int names_at(const std::string& dir, std::vector<std::string>& names);

// The directory of a host path, with its trailing '/' ("" for a bare name).
std::string directory_part(const std::string& host);

// The file that `host` finally names, every symbolic link on the way followed (a
// relative link from the link's own directory). False, errno set, when a link cannot
// be read or they go round in circles.
bool final_target_at(const std::string& host, std::string& target);

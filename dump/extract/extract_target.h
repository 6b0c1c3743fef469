// Where --extract writes a member: the file of the member's name in the directory
// given, never outside it, never through a symbolic link, and never over a file that
// is there unless the user said so. A name that could leave the directory is refused
// before any file is touched. Each file is written whole or not at all: into a work
// file beside its name (rewrite/work_file), flushed, and only then given its name.
#pragma once

#include <string>

#include "platform/dos/dos_files.h"
#include "rewrite/work_file.h"

// The work file's name beside the member's file: "vext", four hexadecimal digits
// (from the process number down, past names that are taken) and ".$$$".
constexpr const char* EXTRACT_WORK_PREFIX = "vext";

// Why `name` cannot be the name of a file in the directory: it is empty, "." or
// "..", or holds a separator ('/' or '\') or a NUL. Empty when it can.
std::string unsafe_name_reason(const std::string& name);

// The path of the file `name` in the directory `directory`, as the messages show it:
// "out/menu.prg", "D:menu.prg".
std::string path_in_directory(const std::string& directory, const std::string& name);

// A member's file while it is written.
struct ExtractTarget {
  std::string path;          // as the messages show it
  std::string host;          // the host name the file takes once it is whole
  bool force = false;        // an entry of that name is replaced, never followed
  unsigned mode = 0;         // the bits it gets: those of the file it replaces, or a new file's
  WorkFile work;             // where it is written until then
  Stream* stream = nullptr;  // the work file's stream, while it is written
};

enum TargetOpening {
  TARGET_OPEN,
  TARGET_EXISTS,      // an entry of that name is there (a link too), and no --force
  TARGET_IS_LIBRARY,  // with --force: the name reaches the library being read
  TARGET_FAILED,      // it cannot be made (errno says why)
};

// The file of a member in DIR.
struct TargetName {
  std::string path;       // as the messages show it: DIR as given, then the member's name
  std::string directory;  // DIR's host path
  std::string name;       // the member's name, a name that stays in DIR
};

// Opens the file for `name`: its name in DIR is the one that varc x would write (a file
// that differs only in letter case is that file), and the data go into a work file
// beside it. Without `force` an entry of that name, even a link that leads nowhere, is a name
// that is taken. With `force` it is replaced when the file is whole, the entry itself
// and never what a link names, and a regular file's bits pass to the new file; but
// never a name that reaches the very file `library` reads (null when that cannot be
// told), nor a directory.
TargetOpening open_target(const TargetName& name, bool force, const Stream* library,
                          ExtractTarget& target);

enum TargetClosing {
  TARGET_KEPT,          // the whole file is in place under its name
  TARGET_DROPPED,       // it was not to be kept, and nothing of it is left
  TARGET_WRITE_FAILED,  // it could not be finished (errno says why)
  TARGET_TAKEN,         // without --force: the name was taken meanwhile
  TARGET_DISPLACED,     // another program changed the files meanwhile
  TARGET_NOT_PLACED,    // it could not take its name (errno says why)
};

// Ends the file. When `keep` is true it is given its bits, flushed to stable storage
// and closed, then takes its name in one step (with --force over what is there,
// else only where nothing is). On every outcome but TARGET_KEPT the work file is
// removed and the name holds what it held before.
TargetClosing close_target(ExtractTarget& target, bool keep);

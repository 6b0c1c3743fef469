// Where --extract writes a member: the file of the member's name in the directory
// given, never outside it, and never over a file that is there unless the user said
// so. A name that could leave the directory is refused before any file is touched.
#pragma once

#include <string>

#include "platform/dos_files.h"

// Why `name` cannot be the name of a file in the directory: it is empty, "." or
// "..", or holds a separator ('/' or '\') or a NUL. Empty when it can.
std::string unsafe_name_reason(const std::string& name);

// The path of the file `name` in the directory `directory`, as the messages show it
// and as the DOS-path services take it: "out/menu.prg", "D:menu.prg".
std::string path_in_directory(const std::string& directory, const std::string& name);

// A member's file while it is written.
struct ExtractTarget {
  std::string path;  // as the messages show it
  std::string host;  // the host file written, when it was created here
  Stream* stream = nullptr;
  bool created = false;  // made new by this run, and so removed again if it fails
};

enum TargetOpening {
  TARGET_OPEN,
  TARGET_EXISTS,      // a file of that name is there, and no --force
  TARGET_IS_LIBRARY,  // with --force: the file is the library being read
  TARGET_FAILED,      // it cannot be created or opened (errno says why)
};

// Opens the file for `path`. Without `force` it is created exclusively, never through
// a symbolic link, under the name that varc x would write (a file that differs only
// in letter case is that file). With `force` it is opened as varc x opens it,
// emptied if it exists, unless it is the very file `library` reads (null when that
// cannot be told).
TargetOpening open_target(const std::string& path, bool force, const Stream* library,
                          ExtractTarget& target);

// Closes the file. When `keep` is false, or the close fails, a file that this run
// created is removed again. False when the close failed (errno says why).
bool close_target(ExtractTarget& target, bool keep);

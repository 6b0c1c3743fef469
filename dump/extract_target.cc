// The checks of a member's file name, and the opening and closing of its file through
// the DOS-path and exact-path services of the platform.
#include "dump/extract_target.h"

#include <cerrno>

#include "platform/dos_paths.h"
#include "platform/exact_files.h"

std::string unsafe_name_reason(const std::string& name) {
  if (name.empty()) return "an empty name";
  if (name == "." || name == "..") return "the name of a directory";
  if (name.find_first_of("/\\") != std::string::npos) return "it holds a separator";
  if (name.find('\0') != std::string::npos) return "it holds a NUL";
  return "";
}

std::string path_in_directory(const std::string& directory, const std::string& name) {
  // An empty directory counts as ending in a separator, so "" and "a.prg" give "a.prg", not
  // "/a.prg" in the root. After ':' nothing is added either, because "D:/a.prg" would name the
  // drive's root.
  char last = directory.empty() ? '/' : directory.back();
  bool ends_in_separator = last == '/' || last == '\\' || last == ':';
  return directory + (ends_in_separator ? "" : "/") + name;
}

TargetOpening open_target(const std::string& path, bool force, const Stream* library,
                          ExtractTarget& target) {
  // Clears `created` from an earlier use. A forced open leaves it false, so close_target does not
  // remove that file.
  target = ExtractTarget{};
  target.path = path;
  if (force) {
    // This has to come before stream_open_write, which would empty the library while it is being
    // read.
    if (library != nullptr && stream_is_file(library, path.c_str())) return TARGET_IS_LIBRARY;
    target.stream = stream_open_write(path.c_str());
    return target.stream != nullptr ? TARGET_OPEN : TARGET_FAILED;
  }
  if (!resolve_dos_path(path.c_str(), target.host, nullptr, Lookup::FOR_WRITING)) {
    errno = NAMES_NO_FILE;
    return TARGET_FAILED;
  }
  target.stream = create_exclusive_at(target.host, new_file_mode());
  if (target.stream == nullptr) return errno == EEXIST ? TARGET_EXISTS : TARGET_FAILED;
  target.created = true;
  return TARGET_OPEN;
}

bool close_target(ExtractTarget& target, bool keep) {
  bool closed = stream_close(target.stream) == 0;
  // Removing the file can change errno, so the close's value is kept and put back for the caller.
  int error = errno;
  target.stream = nullptr;
  // A failed close may have lost data, so the file goes even when `keep` is true.
  if (target.created && (!keep || !closed)) remove_at(target.host);
  errno = error;
  return closed;
}

// The checks of a member's file name, and the life of its file: a work file beside the
// name, through the lookup of the name in DIR on the host and the work-file module for
// the rest.
#include "dump/extract/extract_target.h"

#include <cerrno>

#include "platform/dos/dos_paths.h"
#include "platform/dos/host_path_files.h"

std::string unsafe_name_reason(const std::string& name) {
  if (name.empty()) return "an empty name";
  if (name == "." || name == "..") return "the name of a directory";
  if (name.find_first_of("/\\") != std::string::npos) return "it holds a separator";
  if (name.find('\0') != std::string::npos) return "it holds a NUL";
  return "";
}

std::string path_in_directory(const std::string& directory, const std::string& name) {
  char last = directory.empty() ? '/' : directory.back();
  bool ends_in_separator = last == '/' || last == '\\' || last == ':';
  return directory + (ends_in_separator ? "" : "/") + name;
}

TargetOpening open_target(const TargetName& name, bool force, const Stream* library,
                          ExtractTarget& target) {
  target = ExtractTarget{};
  target.path = name.path;
  target.force = force;
  // The member's name is one component of DIR, never a path of its own.
  bool slash = !name.directory.empty() && name.directory.back() == '/';
  std::string in_directory = name.directory + (slash ? "" : "/") + name.name;
  if (force && library != nullptr) {
    std::string read_as;
    resolve_shell_path(in_directory.c_str(), read_as, Lookup::FOR_READING);
    if (stream_is_file_at(library, read_as)) return TARGET_IS_LIBRARY;
  }
  resolve_shell_path(in_directory.c_str(), target.host, Lookup::FOR_WRITING);
  EntryKind kind = ENTRY_MISSING;
  unsigned mode = 0;
  if (entry_kind_at(target.host, &kind, &mode) != 0) return TARGET_FAILED;
  if (kind != ENTRY_MISSING && !force) return TARGET_EXISTS;
  if (kind == ENTRY_DIRECTORY) {
    errno = EISDIR;
    return TARGET_FAILED;
  }
  // Written over in place, a file kept its bits; it keeps them when it is replaced.
  target.mode = kind == ENTRY_REGULAR ? mode : new_file_mode();
  if (!create_work_file_beside(target.work, target.host, EXTRACT_WORK_PREFIX)) return TARGET_FAILED;
  target.stream = target.work.stream;
  return TARGET_OPEN;
}

TargetClosing close_target(ExtractTarget& target, bool keep) {
  target.stream = nullptr;
  if (!keep) {
    remove_work_file(target.work);
    return TARGET_DROPPED;
  }
  if (!finish_work_stream(target.work, target.mode)) {
    remove_work_file(target.work);
    return TARGET_WRITE_FAILED;
  }
  WorkFileEnding ending = target.force
                              ? keep_work_file_replacing(target.work, target.host)
                              : keep_work_file_as_new(target.work, target.host, target.mode);
  switch (ending) {
    case WORK_FILE_KEPT:
      return TARGET_KEPT;
    case WORK_FILE_NAME_TAKEN:
      return TARGET_TAKEN;
    case WORK_FILE_DISPLACED:
      return TARGET_DISPLACED;
    default:
      return TARGET_NOT_PLACED;
  }
}

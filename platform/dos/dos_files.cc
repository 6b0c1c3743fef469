// The host's file services on DOS paths: each path resolved by dos_paths, the
// stream opened or the entry changed through the host calls, and the listing cache
// told of every entry the tool adds or removes.
#include "platform/dos/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/dos/dos_paths.h"
#include "platform/dos/dos_view.h"
#include "platform/dos/host_path_files.h"
#include "platform/host/host_calls.h"

namespace {

// Opens the file that `dos_path` names. A file not found in a directory that cannot
// be listed is not known to be missing: the open fails with the listing's errno
// rather than ENOENT, so that nobody takes an unreadable library for a new one.
int open_resolved(const char* dos_path, Lookup lookup, int flags, unsigned mode,
                  std::string& host) {
  int unlisted = 0;
  if (!resolve_dos_path(dos_path, host, &unlisted, lookup)) {
    errno = NAMES_NO_FILE;
    return -1;
  }
  int fd = host_open(host.c_str(), flags, mode);
  if (fd < 0 && errno == ENOENT && unlisted != 0) errno = unlisted;
  return fd;
}

// A host path inside the working directory, relative to it: the same file, which the
// host then reaches in one or two steps of its walk rather than one per component of
// the absolute path (a file is opened, and looked at again at the write-out, by it).
void shorten_to_working(DosView& view, std::string& host) {
  const std::string& working = current_place(view.drives).working;
  size_t length = working.size();
  if (length < 2 || host.size() <= length + 1 || host[length] != '/' ||
      host.compare(0, length, working) != 0)
    return;
  host.erase(0, length + 1);
}

}  // namespace

FoundFile find_file_to_read(const char* dos_path, bool as_listed) {
  FoundFile file;
  file.names_file = resolve_dos_path(dos_path, file.host, &file.unlisted_error,
                                     as_listed ? Lookup::AS_LISTED : Lookup::FOR_READING);
  if (file.names_file) shorten_to_working(dos_view(), file.host);
  return file;
}

Stream* stream_open_found(const FoundFile& file) {
  if (!file.names_file) {
    errno = NAMES_NO_FILE;
    return nullptr;
  }
  Stream* stream = open_read_at(file.host);
  if (stream == nullptr && errno == ENOENT && file.unlisted_error != 0) errno = file.unlisted_error;
  return stream;
}

Stream* stream_open_read(const char* dos_path) {
  return stream_open_found(find_file_to_read(dos_path, false));
}

Stream* stream_open_library(const char* dos_path, std::string& host) {
  std::string named;
  int fd = open_resolved(dos_path, Lookup::FOR_READING, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0, named);
  if (fd < 0) return nullptr;
  struct stat status;
  if (host_fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    host_close(fd);
    errno = NAMES_NO_FILE;
    return nullptr;
  }
  if (!final_target_at(named, host)) host = named;
  return stream_over_file(fd, status, named);
}

bool new_file_host_path(const char* dos_path, std::string& host) {
  std::string named;
  if (!resolve_dos_path(dos_path, named, nullptr, Lookup::FOR_WRITING)) {
    errno = NAMES_NO_FILE;
    return false;
  }
  return final_target_at(named, host);
}

Stream* stream_open_write(const char* dos_path) {
  std::string host;
  int fd = open_resolved(dos_path, Lookup::FOR_WRITING, O_WRONLY | O_CREAT | O_TRUNC, 0666, host);
  if (fd < 0) return nullptr;
  note_entry_added(dos_view().listings, host);
  return stream_over_descriptor(fd, true);
}

int remove_file(const char* dos_path) {
  std::string host;
  if (!resolve_dos_path(dos_path, host)) {
    errno = NAMES_NO_FILE;
    return -1;
  }
  return remove_at(host);
}

int rename_file(const char* from, const char* to) {
  std::string host_from, host_to;
  if (!resolve_dos_path(from, host_from) ||
      !resolve_dos_path(to, host_to, nullptr, Lookup::FOR_WRITING)) {
    errno = NAMES_NO_FILE;
    return -1;
  }
  return rename_at(host_from, host_to);
}

int file_exists(const char* dos_path) {
  std::string host;
  return resolve_dos_path(dos_path, host) ? exists_at(host) : 0;
}

int file_mode(const char* dos_path, unsigned* mode) {
  std::string host;
  if (!resolve_dos_path(dos_path, host)) {
    errno = NAMES_NO_FILE;
    return -1;
  }
  return mode_at(host, mode);
}

unsigned new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

int stream_is_file(const Stream* stream, const char* dos_path) {
  std::string host;
  if (!resolve_dos_path(dos_path, host)) return 0;
  FileIdentity open_file = stream_identity(stream);
  struct stat named;
  return open_file.known && host_stat(host.c_str(), &named) == 0 &&
                 open_file.device == named.st_dev && open_file.inode == named.st_ino
             ? 1
             : 0;
}

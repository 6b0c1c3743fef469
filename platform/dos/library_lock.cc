// The library lock: flock on the library file, or on its directory while the library
// does not exist yet.
#include "platform/dos/library_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/dos/dos_paths.h"
#include "platform/host/host_calls.h"

namespace {

std::string directory_of(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : host.substr(0, slash);
}

// What the name of a library holds once its lock is taken: what was locked, another
// file or none (the lock is then taken again), or what cannot be told, since the host
// cannot say (taking the lock again would ask it again, without end).
enum class Held { SAME, CHANGED, UNKNOWN };

// Whether `fd`, just locked, is still the file that `host` names.
Held still_named(int fd, const std::string& host) {
  struct stat held, named;
  if (host_fstat(fd, &held) != 0) return Held::UNKNOWN;
  if (host_stat(host.c_str(), &named) != 0) return errno == ENOENT ? Held::CHANGED : Held::UNKNOWN;
  return held.st_dev == named.st_dev && held.st_ino == named.st_ino ? Held::SAME : Held::CHANGED;
}

Held still_missing(const std::string& host) {
  struct stat named;
  if (host_stat(host.c_str(), &named) == 0) return Held::CHANGED;
  return errno == ENOENT ? Held::SAME : Held::UNKNOWN;
}

}  // namespace

bool LibraryLock::acquire(const char* dos_path) {
  release();
  std::string host;
  if (!resolve_dos_path(dos_path, host)) return false;
  for (;;) {
    // Never blocking: a FIFO would wait for a writer here. What is no regular file is
    // no library, and opening it as one reports that.
    int fd = host_open(host.c_str(), O_RDONLY | O_NONBLOCK, 0);
    bool is_file = fd >= 0;
    struct stat status;
    if (is_file && (host_fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))) {
      host_close(fd);
      return false;
    }
    if (!is_file) {
      if (errno != ENOENT) return false;
      fd = host_open(directory_of(host).c_str(), O_RDONLY | O_DIRECTORY, 0);
      if (fd < 0) return false;
    }
    if (host_flock(fd, LOCK_EX) != 0) {
      host_close(fd);
      return false;
    }
    Held held = is_file ? still_named(fd, host) : still_missing(host);
    if (held == Held::SAME) {
      fd_ = fd;
      return true;
    }
    host_close(fd);
    if (held == Held::UNKNOWN) return false;
    // Replaced or created meanwhile: lock what the name holds now.
  }
}

void LibraryLock::release() {
  if (fd_ >= 0) host_close(fd_);
  fd_ = -1;
}

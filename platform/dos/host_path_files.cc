// The file services on exact host paths, and the DOS-path services' common core: each
// host call passes the fault seam, and the listing cache hears of every entry the tool
// adds or removes.
#include "platform/dos/host_path_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>

#include "platform/dos/dos_view.h"
#include "platform/host/host_calls.h"

namespace {

// The most symbolic links followed from one name, as the host's own limit.
constexpr int MAX_LINKS = 40;

// 1 when `host` itself names the file of `identity`, 0 when it names another file or
// none, -1 when the host cannot tell, twice over.
int identity_at(const std::string& host, const FileIdentity& identity) {
  // An identity that was never taken matches no file, so this answers 0 without asking the host.
  if (!identity.known) return 0;
  struct stat named;
  // The second lstat runs only when the first fails, so one passing error is absorbed; errno below
  // is then the second call's. ENOENT and ENOTDIR both prove that no file has the name.
  if (host_lstat(host.c_str(), &named) != 0 && host_lstat(host.c_str(), &named) != 0)
    return errno == ENOENT || errno == ENOTDIR ? 0 : -1;
  // Both numbers must agree, since an inode number is unique only within its device.
  return named.st_dev == identity.device && named.st_ino == identity.inode ? 1 : 0;
}

}  // namespace

Stream* open_read_at(const std::string& host) {
  // Without blocking: a FIFO would wait here for a writer, and it is refused anyway;
  // a terminal never becomes the run's controlling one by being named.
  int fd = host_open(host.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return nullptr;
  struct stat status;
  int error = 0;
  // The check is made on the open descriptor, not the name, so the file judged is the very one
  // that will be read even if the name changes hands meanwhile.
  if (host_fstat(fd, &status) != 0)
    error = errno;
  else if (S_ISDIR(status.st_mode))
    error = EISDIR;
  else if (!S_ISREG(status.st_mode))
    error = ENODEV;
  if (error != 0) {
    host_close(fd);
    // Set after the close, which may itself change errno.
    errno = error;
    return nullptr;
  }
  return stream_over_file(fd, status, host);
}

Stream* create_exclusive_at(const std::string& host, unsigned mode) {
  int fd = host_open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
  if (fd < 0) return nullptr;
  note_entry_added(dos_view().listings, host);
  return stream_over_descriptor(fd, true);
}

int remove_unless_locked_at(const std::string& host) {
  // A symbolic link makes this open fail, as does a file the user may not read; fd is then
  // negative, the lock test is skipped and the removal is still tried. O_NONBLOCK keeps a FIFO
  // from waiting for a writer.
  int fd = host_open(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK, 0);
  if (fd >= 0 && host_flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    host_close(fd);
    errno = EBUSY;
    return -1;
  }
  int result = remove_at(host) == 0 || errno == ENOENT ? 0 : -1;
  int saved = errno;
  // Closing gives up the lock, so it comes after the unlink; errno is carried across it for the
  // caller.
  if (fd >= 0) host_close(fd);
  errno = saved;
  return result;
}

int remove_at(const std::string& host) {
  if (host_unlink(host.c_str()) != 0) return -1;
  note_entry_removed(dos_view().listings, host);
  return 0;
}

int rename_at(const std::string& from, const std::string& to) {
  if (host_rename(from.c_str(), to.c_str()) != 0) return -1;
  note_entry_removed(dos_view().listings, from);
  note_entry_added(dos_view().listings, to);
  return 0;
}

int rename_new_at(const std::string& from, const std::string& to) {
  if (host_rename_no_replace(from.c_str(), to.c_str()) != 0) return -1;
  note_entry_removed(dos_view().listings, from);
  note_entry_added(dos_view().listings, to);
  return 0;
}

int exists_at(const std::string& host) {
  struct stat status;
  return host_lstat(host.c_str(), &status) == 0 ? 1 : 0;
}

int entry_kind_at(const std::string& host, EntryKind* kind, unsigned* mode) {
  struct stat status;
  if (host_lstat(host.c_str(), &status) != 0) {
    *kind = ENTRY_MISSING;
    // Only ENOENT counts as a free name: for "file/below", where "file" is a regular file, ENOTDIR
    // gives -1. The kind reads ENTRY_MISSING then too, so the result must be checked first.
    return errno == ENOENT ? 0 : -1;
  }
  *kind = S_ISREG(status.st_mode)   ? ENTRY_REGULAR
          : S_ISDIR(status.st_mode) ? ENTRY_DIRECTORY
          : S_ISLNK(status.st_mode) ? ENTRY_LINK
                                    : ENTRY_OTHER;
  *mode = status.st_mode & 07777;
  return 0;
}

int mode_at(const std::string& host, unsigned* mode) {
  struct stat status;
  if (host_stat(host.c_str(), &status) != 0) return -1;
  *mode = status.st_mode & 07777;
  return 0;
}

int stream_is_file_at(const Stream* stream, const std::string& host) {
  FileIdentity open_file = stream_identity(stream);
  struct stat named;
  return open_file.known && host_stat(host.c_str(), &named) == 0 &&
                 open_file.device == named.st_dev && open_file.inode == named.st_ino
             ? 1
             : 0;
}

std::string directory_part(const std::string& host) {
  size_t slash = host.rfind('/');
  // The slash is kept so that a name can be appended directly: "sub/a" gives "sub/", and "/a"
  // gives "/".
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

int sync_directory_at(const std::string& host) {
  std::string directory = directory_part(host);
  // A bare name lies in the working directory, and an empty path cannot be opened.
  if (directory.empty()) directory = ".";
  int fd = host_open(directory.c_str(), O_RDONLY | O_DIRECTORY, 0);
  if (fd < 0) return -1;
  int result = host_fsync(fd);
  host_close(fd);
  return result == 0 ? 0 : -1;
}

int has_identity_at(const std::string& host, const FileIdentity& identity) {
  return identity_at(host, identity) == 1 ? 1 : 0;
}

int remove_own_at(const std::string& host, const FileIdentity& identity) {
  // Only a definite 0 stops the removal; the -1 of a host that cannot tell goes on to remove_at.
  if (!identity.known || identity_at(host, identity) == 0) return -1;
  return remove_at(host);
}

int names_at(const std::string& dir, std::vector<std::string>& names) {
  return host_list_directory(dir.empty() ? "." : dir.c_str(), names);
}

bool final_target_at(const std::string& host, std::string& target) {
  target = host;
  // The bound is inclusive: a chain of 40 links is resolved by the 41st look, and one more link
  // ends in ELOOP.
  for (int links = 0; links <= MAX_LINKS; ++links) {
    struct stat status;
    if (host_lstat(target.c_str(), &status) != 0) return errno == ENOENT;  // a new file
    if (!S_ISLNK(status.st_mode)) return true;
    char link[PATH_MAX];
    // readlink adds no terminator, so one byte is held back for it.
    ssize_t length = host_readlink(target.c_str(), link, sizeof link - 1);
    if (length < 0) return false;
    link[length] = '\0';
    // Any ".." stays in the text: "libs/back" holding "../near" becomes "libs/../near", and if
    // that holds "libs/app.ilf", the next round gives "libs/../libs/app.ilf".
    target = link[0] == '/' ? std::string(link) : directory_part(target) + link;
  }
  errno = ELOOP;
  return false;
}

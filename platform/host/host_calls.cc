// The host's file-system calls behind the fault seam, and the table that says which
// file system they go to.
#include "platform/host/host_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "platform/host/faults.h"

namespace {

// O_CLOEXEC is added to every open, so that a program the process starts does not inherit the
// descriptor. `mode` matters only when the flags create a file.
int posix_open(const char* path, int flags, unsigned mode) {
  return open(path, flags | O_CLOEXEC, static_cast<mode_t>(mode));
}

// Plain dup would give a descriptor without the close-on-exec flag. The 0 asks for the lowest free
// number.
int posix_dup(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

int posix_list(const char* path, std::vector<std::string>& names) {
  DIR* dir = opendir(path);
  if (dir == nullptr) return -1;
  // readdir returns null both at the end and on an error, and only errno tells them apart, so it
  // has to be 0 before the loop.
  errno = 0;
  while (const struct dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  // Kept aside because closedir may overwrite errno. On an error the names read so far stay in
  // `names`.
  int error = errno;
  closedir(dir);
  errno = error;
  return error == 0 ? 0 : -1;
}

int posix_start_writeback(int fd, off_t offset, off_t count) {
#ifdef __linux__
  // This only starts the writing of the data; it does not flush the file's metadata or the disk's
  // cache, so it cannot stand in for fsync.
  return sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
#else
  (void)fd, (void)offset, (void)count;
  errno = ENOSYS;
  return -1;
#endif
}

// Looking for `to` first and renaming afterwards would leave a gap in which another process could
// create it, so there is no such fallback: without the call this fails with ENOSYS.
int posix_rename_no_replace(const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  return renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE);
#else
  (void)from, (void)to;
  errno = ENOSYS;
  return -1;
#endif
}

// In the order of FileSystem's fields.
constexpr FileSystem POSIX = {
    posix_open,
    read,
    pread,
    write,
    lseek,
    fstat,
    stat,
    lstat,
    readlink,
    access,
    fchmod,
    fsync,
    close,
    ::rename,
    unlink,
    flock,
    posix_dup,
    posix_list,
    getcwd,
    posix_start_writeback,
    posix_rename_no_replace,
    ::writev,
};

// The file system in use: the host's, or a test's own.
const FileSystem* current = &POSIX;

// Fails like the host call would when the fault seam says so.
bool injected(FaultKind kind) {
  int error = fault_before(kind);
  if (error == 0) return false;
  errno = error;
  return true;
}

}  // namespace

const FileSystem& host_file_system() { return POSIX; }

// Only the pointer is kept, so the object must outlive its use. It is a plain variable, so switch
// it only while no other thread makes host calls.
void use_file_system(const FileSystem* file_system) {
  current = file_system != nullptr ? file_system : &POSIX;
}

int host_open(const char* path, int flags, unsigned mode) {
  // The seam is asked outside the loop, so an open that is interrupted and repeated counts as one
  // call, and the N of a fault setting does not shift with signals. The other repeating calls
  // below do the same.
  if (injected(FAULT_OPEN)) return -1;
  int fd;
  do fd = current->open(path, flags, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

ssize_t host_read(int fd, void* data, size_t count) {
  if (injected(FAULT_READ)) return -1;
  ssize_t n;
  // A short count, or 0 at the end of the file, is passed on as it is; only an interruption is
  // repeated here.
  do n = current->read(fd, data, count);
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t host_pread(int fd, void* data, size_t count, int64_t offset) {
  // Counted together with host_read: after two reads, the first pread is call 3 of the read kind.
  if (injected(FAULT_READ)) return -1;
  ssize_t n;
  do n = current->pread(fd, data, count, static_cast<off_t>(offset));
  while (n < 0 && errno == EINTR);
  return n;
}

ssize_t host_write(int fd, const void* data, size_t count) {
  if (injected(FAULT_WRITE)) return -1;
  ssize_t n;
  do n = current->write(fd, data, count);
  while (n < 0 && errno == EINTR);
  return n;
}

// Counts as one write call however many pieces it has. The result may be short and end in the
// middle of a piece, so a caller that goes on must work out where.
ssize_t host_writev(int fd, const struct iovec* pieces, int count) {
  if (injected(FAULT_WRITE)) return -1;
  ssize_t n;
  do n = current->writev(fd, pieces, count);
  while (n < 0 && errno == EINTR);
  return n;
}

int64_t host_seek(int fd, int64_t offset, int whence) {
  if (injected(FAULT_SEEK)) return -1;
  return current->lseek(fd, static_cast<off_t>(offset), whence);
}

int host_fstat(int fd, struct stat* status) {
  if (injected(FAULT_STATUS)) return -1;
  return current->fstat(fd, status);
}

int host_stat(const char* path, struct stat* status) {
  if (injected(FAULT_STATUS)) return -1;
  return current->stat(path, status);
}

int host_lstat(const char* path, struct stat* status) {
  if (injected(FAULT_STATUS)) return -1;
  return current->lstat(path, status);
}

// readlink adds no terminating null, and a result equal to `size` may mean that the target was
// cut.
ssize_t host_readlink(const char* path, char* buffer, size_t size) {
  if (injected(FAULT_STATUS)) return -1;
  return current->readlink(path, buffer, size);
}

int host_access(const char* path, int mode) {
  if (injected(FAULT_STATUS)) return -1;
  return current->access(path, mode);
}

int host_fchmod(int fd, unsigned mode) {
  if (injected(FAULT_MODE)) return -1;
  return current->fchmod(fd, static_cast<mode_t>(mode));
}

int host_fsync(int fd) {
  if (injected(FAULT_FLUSH)) return -1;
  return current->fsync(fd);
}

int host_close(int fd) {
  // Uses fault_before rather than injected(), because the descriptor must be closed even when the
  // call is to fail. The chosen errno is set after the close, which could otherwise overwrite it.
  int error = fault_before(FAULT_CLOSE);
  // The descriptor is gone after a close whatever it reports; an interrupted close
  // must not be made again, as the number may already be someone else's.
  int result = current->close(fd);
  if (error != 0) {
    errno = error;
    return -1;
  }
  // An interrupted close counts as success, since there is nothing left for the caller to close.
  return result != 0 && errno != EINTR ? -1 : 0;
}

int host_rename(const char* from, const char* to) {
  if (injected(FAULT_RENAME)) return -1;
  return current->rename(from, to);
}

int host_rename_no_replace(const char* from, const char* to) {
  if (injected(FAULT_RENAME)) return -1;
  return current->rename_no_replace(from, to);
}

int host_unlink(const char* path) {
  if (injected(FAULT_REMOVE)) return -1;
  return current->unlink(path);
}

int host_flock(int fd, int operation) {
  if (injected(FAULT_LOCK)) return -1;
  int result;
  // A blocking lock can wait long enough for a signal to interrupt it, and then waits again. With
  // LOCK_NB a lock held elsewhere gives EWOULDBLOCK, which ends the loop and reaches the caller.
  do result = current->flock(fd, operation);
  while (result != 0 && errno == EINTR);
  return result;
}

int host_dup(int fd) {
  if (injected(FAULT_LOCK)) return -1;
  return current->dup(fd);
}

int host_list_directory(const char* path, std::vector<std::string>& names) {
  // Cleared before the seam is asked, so an injected failure does not leave the names of an
  // earlier listing behind.
  names.clear();
  if (injected(FAULT_LIST)) return -1;
  if (current->list(path, names) != 0) return -1;
  names.erase(std::remove_if(names.begin(), names.end(),
                             [](const std::string& name) { return name == "." || name == ".."; }),
              names.end());
  return 0;
}

char* host_getcwd(char* buffer, size_t size) {
  if (injected(FAULT_CWD)) return nullptr;
  return current->getcwd(buffer, size);
}

int host_start_writeback(int fd, int64_t offset, int64_t count) {
  // Shares its count with host_fsync, so the N of a flush fault has to count both.
  if (injected(FAULT_FLUSH)) return -1;
  return current->start_writeback(fd, static_cast<off_t>(offset), static_cast<off_t>(count));
}

// Every call the tool makes of the host's file system, in one place: each passes the
// fault seam first (so that a test build can fail any of them), then goes to the
// file system in use, which is the host's own unless a test put one of its own in
// its place (the fuzz targets and many unit tests run on a file system in memory).
//
// The rest of platform/ calls these and never the host directly; nothing above
// platform/ calls them at all.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file system: the POSIX calls the tool needs, with their POSIX meaning and errno.
struct FileSystem {
  int (*open)(const char* path, int flags, unsigned mode);
  ssize_t (*read)(int fd, void* data, size_t count);
  ssize_t (*pread)(int fd, void* data, size_t count, off_t offset);
  ssize_t (*write)(int fd, const void* data, size_t count);
  off_t (*lseek)(int fd, off_t offset, int whence);
  int (*fstat)(int fd, struct stat* status);
  int (*stat)(const char* path, struct stat* status);
  int (*lstat)(const char* path, struct stat* status);
  ssize_t (*readlink)(const char* path, char* buffer, size_t size);
  int (*access)(const char* path, int mode);
  int (*fchmod)(int fd, mode_t mode);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*flock)(int fd, int operation);
  int (*dup)(int fd);  // a new descriptor of the same open file, closed on exec
  // The names in a directory in its own order, "." and ".." included as the host
  // gives them. 0, or -1 with errno.
  int (*list)(const char* path, std::vector<std::string>& names);
  char* (*getcwd)(char* buffer, size_t size);
  // Starts writing the `count` bytes at `offset` of the file out to stable storage,
  // without waiting for them. ENOSYS where the host has no such call.
  int (*start_writeback)(int fd, off_t offset, off_t count);
  // Gives `from` the name `to` only if no entry of that name exists: one step, EEXIST
  // when there is one. EINVAL or ENOSYS where the file system cannot do it.
  int (*rename_no_replace)(const char* from, const char* to);
  // Writes the pieces one after the other in one call, as write writes one piece.
  ssize_t (*writev)(int fd, const struct iovec* pieces, int count);
};

// The host's own file system.
const FileSystem& host_file_system();

// Makes `file_system` the one every call below goes to; null puts the host's back.
// For tests only: a run never changes it.
void use_file_system(const FileSystem* file_system);

// The calls. Each fails as the host call would (-1 or null, errno set) when the fault
// seam says so for its kind: open, read (and pread), write, seek, status (fstat, stat, lstat,
// readlink, access), mode, flush (fsync and start_writeback), close, rename (both kinds), remove,
// lock (flock and the lock's own descriptor), list, cwd. Interrupted calls are made again. A close
// that the seam fails still closes the descriptor, as the host's close does when it reports an
// error.
int host_open(const char* path, int flags, unsigned mode);
ssize_t host_read(int fd, void* data, size_t count);
ssize_t host_pread(int fd, void* data, size_t count, int64_t offset);
ssize_t host_write(int fd, const void* data, size_t count);
ssize_t host_writev(int fd, const struct iovec* pieces, int count);
int64_t host_seek(int fd, int64_t offset, int whence);
int host_fstat(int fd, struct stat* status);
int host_stat(const char* path, struct stat* status);
int host_lstat(const char* path, struct stat* status);
ssize_t host_readlink(const char* path, char* buffer, size_t size);
int host_access(const char* path, int mode);
int host_fchmod(int fd, unsigned mode);
int host_fsync(int fd);
int host_close(int fd);
int host_rename(const char* from, const char* to);
int host_rename_no_replace(const char* from, const char* to);
int host_unlink(const char* path);
int host_flock(int fd, int operation);
int host_dup(int fd);
// The names in a directory in its own order, without "." and "..".
int host_list_directory(const char* path, std::vector<std::string>& names);
char* host_getcwd(char* buffer, size_t size);
int host_start_writeback(int fd, int64_t offset, int64_t count);

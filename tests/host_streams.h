// Streams over host files for the tests of the host room, which knows no DOS path:
// each file opened by its host path through the host calls, as the file services
// open the file that a DOS path names.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/host/host_calls.h"
#include "platform/host/streams.h"

// The file `path` opened for reading, its status known as the file services know it.
inline Stream* open_host_read(const char* path) {
  int fd = host_open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0);
  if (fd < 0) return nullptr;
  struct stat status;
  if (host_fstat(fd, &status) != 0) {
    host_close(fd);
    return nullptr;
  }
  return stream_over_file(fd, status, path);
}

// The file `path` opened for writing, created or emptied.
inline Stream* open_host_write(const char* path) {
  int fd = host_open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  return fd >= 0 ? stream_over_descriptor(fd, true) : nullptr;
}

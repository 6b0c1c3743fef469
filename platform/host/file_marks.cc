// The marks of files read: taken from the status that opening a file reads anyway,
// and compared with the status the host gives now.
#include "platform/host/file_marks.h"

#include <sys/stat.h>

#include "platform/host/host_calls.h"

namespace {

// A status does not hold the path it was asked by, so `host` stays empty here and stream_file_mark
// fills it in.
FileMark mark_of(const struct stat& status) {
  FileMark mark;
  mark.device = status.st_dev;
  mark.inode = status.st_ino;
  mark.size = status.st_size;
  mark.modified_seconds = status.st_mtim.tv_sec;
  mark.modified_nanoseconds = status.st_mtim.tv_nsec;
  mark.changed_seconds = status.st_ctim.tv_sec;
  mark.changed_nanoseconds = status.st_ctim.tv_nsec;
  mark.mode = status.st_mode;
  mark.known = true;
  return mark;
}

// Leaves out `host` and `known`: the fresh mark that file_still_marked passes has no path. The
// change time matters because a program can put a modification time back, but doing so moves the
// change time.
bool same_state(const FileMark& a, const FileMark& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified_seconds == b.modified_seconds &&
         a.modified_nanoseconds == b.modified_nanoseconds &&
         a.changed_seconds == b.changed_seconds && a.changed_nanoseconds == b.changed_nanoseconds &&
         a.mode == b.mode;
}

}  // namespace

FileMark stream_file_mark(const Stream* stream) {
  const struct stat* status = stream_opened_status(stream);
  if (status == nullptr) return FileMark{};
  FileMark mark = mark_of(*status);
  mark.host = stream_opened_path(stream);
  return mark;
}

bool file_still_marked(const FileMark& mark) {
  struct stat status;
  // `known` is tested first, so a default mark with its empty path costs no host call. A status
  // that fails, by the seam too, counts as a changed file.
  if (!mark.known || host_stat(mark.host.c_str(), &status) != 0) return false;
  return same_state(mark_of(status), mark);
}

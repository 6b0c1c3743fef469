// How a library is never lost, from the work file's name to the end of the
// replacement. Read from top to bottom, this is the whole story:
//
// 1. The work file has a name of its own, ltmpNNNN.$$$ in the working directory,
//    from the process number. Process ids go past 65535, so another live run may
//    come to the same name: a name that a live run holds locked is left alone.
// 2. It is created exclusively, never through a symbolic link, for its owner only,
//    and locked until the replacement is done; the interrupt clean-up knows its host
//    path from this moment on, so no signal leaves it behind.
// 3. The new library is written into it front to back (by the archive's writer).
// 4. It gets the library's permission bits and is flushed to stable storage before
//    anything else happens; a failure there is a write error, and the run fails.
// 5. Only when the run counted no diagnostic does it take the library's place, with
//    the signals held off: the name must still hold the very file this run wrote,
//    and the host's rename replaces the library in one step, so that the library's
//    name holds the old library or the complete new one at every moment. Across file
//    systems a flushed copy beside the library is renamed over it instead. The
//    directory entry is flushed afterwards.
// 6. On every other path the work file is removed, and the run says the library was
//    not altered.
#include "rewrite/work_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/dos_paths.h"
#include "platform/faults.h"
#include "platform/host_clock.h"
#include "platform/signals.h"

namespace {

constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t COPY_BUFFER_SIZE = 1024;
constexpr long COUNTER_VALUES = 0x10000;

// The owner-only bits of the work file while it is written.
constexpr unsigned WORK_FILE_MODE = 0600;

// temp_name's result.
char work_name[14];

// The host path of the run's work file, for the interrupt clean-up: the one piece of
// a run that a signal handler must reach, so it cannot travel with the run's value.
// Set before the file is created, cleared once the replacement or removal is done.
char interrupt_work_path[PATH_MAX];
volatile sig_atomic_t interrupt_work_armed = 0;

// The counter in four lower-case hexadecimal digits, padded with '0'.
void four_hex_digits(uint16_t value, char out[5]) {
  char digits[17];
  number_text(digits, value, 16);
  size_t length = strlen(digits);
  memset(out, '0', 4 - length);
  memcpy(out + 4 - length, digits, length + 1);
}

// Copies the rest of `in` into the new file `copy_path` with the permission bits of
// `src`, and flushes it to stable storage. 0 or -1; on failure the copy is removed.
int write_copy(Stream* in, const char* src, const char* copy_path) {
  Stream* out = stream_open_write_nofollow(copy_path);
  if (out == nullptr) {
    remove_file(copy_path);
    return -1;
  }
  unsigned mode = 0;
  bool ok = file_mode(src, &mode) == 0 && stream_set_mode(out, mode) == 0;
  char buffer[COPY_BUFFER_SIZE];
  while (ok) {
    size_t n = stream_read(in, buffer, sizeof buffer);
    if (stream_error(in) != 0)
      ok = false;
    else if (n == 0)
      break;
    else if (stream_write(out, buffer, n) != n)
      ok = false;
  }
  if (ok && stream_sync(out) != 0) ok = false;
  if (stream_close(out) != 0) ok = false;
  if (!ok) remove_file(copy_path);
  return ok ? 0 : -1;
}

// The interrupt clean-up takes the work file from here on.
bool arm_interrupt_cleanup(const std::string& host) {
  if (host.size() >= sizeof interrupt_work_path) return false;
  memcpy(interrupt_work_path, host.c_str(), host.size() + 1);
  interrupt_work_armed = 1;
  return true;
}

// The run's hold on its work file ends: the lock is given up, and the interrupt
// clean-up no longer removes anything.
void release_work_file(WorkFile& work) {
  interrupt_work_armed = 0;
  work.identity = FileIdentity{};
  release_lock(work.lock);
  work.lock = -1;
}

// Creates and locks the file under the work name, which is free. False, with errno
// set, when that fails or another run locked it first.
bool create_locked(WorkFile& work) {
  std::string host;
  if (!resolve_dos_path(work.path, host) || !arm_interrupt_cleanup(host)) {
    errno = ENAMETOOLONG;
    return false;
  }
  work.stream = stream_create_exclusive(work.path, WORK_FILE_MODE, host);
  if (work.stream == nullptr) {
    interrupt_work_armed = 0;
    return false;
  }
  work.lock = stream_try_lock(work.stream);
  // A host that cannot lock at all leaves the run unlocked; only another run's lock
  // makes the file not this run's.
  if (work.lock < 0 && errno == EWOULDBLOCK) {
    stream_close(work.stream);
    work.stream = nullptr;
    interrupt_work_armed = 0;
    errno = EBUSY;
    return false;
  }
  work.identity = stream_identity(work.stream);
  if (!work.identity.known) {
    // A work file whose identity is unknown could not be told from another file put
    // in its place later: it is removed at once, while it is certainly this run's.
    int error = errno;
    stream_close(work.stream);
    work.stream = nullptr;
    remove_file(work.path);
    release_work_file(work);
    errno = error;
    return false;
  }
  return true;
}

// Gives the work file the permission bits the library will have, flushes it to
// stable storage and closes it. False when any of it failed. The bits of a library
// that exists but cannot be asked for them are not guessed: a private library must
// not come back readable by all.
bool close_work_stream(WorkFile& work, const char* library_path) {
  unsigned mode = 0;
  bool ok = true;
  if (file_mode(library_path, &mode) != 0) {
    ok = errno == ENOENT;
    mode = new_file_mode();
  }
  ok = stream_set_mode(work.stream, mode) == 0 && ok;
  ok = stream_sync(work.stream) == 0 && ok;
  ok = stream_close(work.stream) == 0 && ok;
  work.stream = nullptr;
  return ok;
}

// Lets the work file take the library's place. Interrupts wait until it is done, so
// that the library is always either the old one or the complete new one. A work path
// that no longer names the file this run wrote is not renamed, nor removed: the file
// there is not this run's.
void replace_library(WorkFile& work, const char* library_path, Diagnostics& diagnostics) {
  test_hook("before-replace");
  hold_interrupts();
  bool own = path_has_identity(work.path, work.identity) != 0;
  bool replaced = own && replace_file(work.unique_names, work.path, library_path) == 0;
  if (!replaced) {
    report(diagnostics, MSG_CANNOT_REPLACE, library_path);
    if (own) remove_file(work.path);
    report(diagnostics, MSG_NOT_ALTERED, nullptr);
  }
  release_work_file(work);
  release_interrupts();
  if (replaced) test_hook("after-replace");
}

// The failed run's end: its work file goes, the library stays as it was.
void abandon_work_file(WorkFile& work, Diagnostics& diagnostics) {
  if (path_has_identity(work.path, work.identity)) remove_file(work.path);
  release_work_file(work);
  report(diagnostics, MSG_NOT_ALTERED, nullptr);
}

}  // namespace

char* number_text(char* out, uint16_t value, int base) {
  out[0] = '\0';
  if (base < 2 || base > 36) return out;
  char reversed[17];
  size_t n = 0;
  do {
    reversed[n++] = DIGITS[value % base];
    value = static_cast<uint16_t>(value / base);
  } while (value != 0);
  for (size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  out[n] = '\0';
  return out;
}

const char* temp_name(const char* base) {
  copy_max(work_name, base, 4);
  char digits[17];
  strcat(work_name, number_text(digits, process_number(), 16));
  strcat(work_name, ".$$$");
  return work_name;
}

char* make_unique(UniqueNames& names, char* path) {
  if (!names.started) {
    names.started = true;
    names.counter = process_number();
  }
  char name[NAME_BUFFER_SIZE];
  compose_name_into(name, COMPOSE_NAME_ALONE, path);
  size_t length = strlen(name);
  char* digits = name + (length >= 4 ? length - 4 : 0);
  char candidate[NAME_BUFFER_SIZE];
  ++names.counter;
  // Every number once at most: a directory that holds all of them must not hang the run.
  for (long tries = 0; tries < COUNTER_VALUES; ++tries) {
    --names.counter;
    four_hex_digits(names.counter, digits);
    compose_name_into(candidate, COMPOSE_RENAMED, path, {name});
    if (file_exists(candidate)) continue;
    if (create_new_file(candidate) == 0) return strcpy(path, candidate);
    if (errno != EEXIST) return nullptr;
    // Another run made that name since the existence test: try the next number.
  }
  return nullptr;
}

int copy_over(UniqueNames& names, const char* src, const char* dst) {
  Stream* in = stream_open_read(src);
  if (in == nullptr) return -1;
  char copy_path[NAME_BUFFER_SIZE];
  compose_name_into(copy_path, COMPOSE_BESIDE, dst, {COPY_FILE_TEMPLATE});
  // Without a file of our own there is nothing safe to write into: the bare template
  // name may be someone else's file.
  int result = make_unique(names, copy_path) != nullptr ? write_copy(in, src, copy_path) : -1;
  stream_close(in);
  if (result != 0) return -1;
  if (rename_file(copy_path, dst) != 0) {
    remove_file(copy_path);
    return -1;
  }
  // The new file is in place; a failed flush of the directory cannot undo that.
  sync_directory_of(dst);
  return 0;
}

int replace_file(UniqueNames& names, const char* src, const char* dst) {
  if (strcmp(src, dst) == 0) return 0;
  if (rename_file(src, dst) == 0) {
    sync_directory_of(dst);  // as in copy_over: the replacement has happened
    return 0;
  }
  if (copy_over(names, src, dst) != 0) return -1;
  remove_file(src);
  return 0;
}

bool create_work_file(WorkFile& work, Diagnostics& diagnostics) {
  copy_max(work.path, temp_name(WORK_FILE_BASE), NAME_BUFFER_SIZE - 1);
  release_work_file(work);
  if (remove_unless_locked(work.path) != 0 || !create_locked(work)) {
    report(diagnostics, MSG_CANNOT_OPEN, work.path);
    return false;
  }
  return true;
}

void finish_work_file(WorkFile& work, const char* library_path, Diagnostics& diagnostics) {
  if (!close_work_stream(work, library_path)) report(diagnostics, MSG_WRITE_ERROR, work.path);
  if (diagnostics.error_count == 0)
    replace_library(work, library_path, diagnostics);
  else
    abandon_work_file(work, diagnostics);
}

void interrupt_cleanup(int) {
  set_interrupt_callback(nullptr);
  if (interrupt_work_armed) remove_host_file_at_once(interrupt_work_path);
  write_at_once(MSG_INTERRUPT);
  end_process_at_once(1);
}

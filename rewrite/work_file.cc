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

#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exact_files.h"
#include "platform/faults.h"
#include "platform/host_clock.h"
#include "platform/signals.h"

namespace {

constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t COPY_BUFFER_SIZE = 1024;
constexpr long COUNTER_VALUES = 0x10000;

// The owner-only bits of the work file and of a unique copy while they are written.
constexpr unsigned WORK_FILE_MODE = 0600;
constexpr unsigned UNIQUE_FILE_MODE = 0600;

// temp_name's result.
char work_name[14];

// The host path of the run's work file, for the interrupt clean-up: the one piece of
// a run that a signal handler must reach, so it cannot travel with the run's value.
// Set once the file is created, cleared once the replacement or removal is done.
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

// The name of a unique copy file: "fcpy" and four lower-case hexadecimal digits.
bool is_copy_file_name(const std::string& name) {
  if (name.size() != 8 || name.compare(0, 4, "fcpy") != 0) return false;
  for (size_t i = 4; i < 8; ++i)
    if (!isdigit(static_cast<unsigned char>(name[i])) && (name[i] < 'a' || name[i] > 'f'))
      return false;
  return true;
}

// Removes the unique copy files in `dir` that no live run holds: only a run killed
// while it copied leaves one, and nothing else ever will remove it.
void remove_leftover_copies(const std::string& dir) {
  std::vector<std::string> names;
  if (names_at(dir, names) != 0) return;
  for (const std::string& name : names)
    if (is_copy_file_name(name)) remove_unless_locked_at(dir + name);
}

// Creates a unique file from the template `path` as make_unique does and keeps it
// open for writing; null when none can be made.
Stream* create_unique(UniqueNames& names, std::string& path) {
  if (!names.started) {
    names.started = true;
    names.counter = process_number();
  }
  size_t name_start = path.rfind('/') + 1;  // npos + 1 is 0: a bare name
  size_t dot = path.rfind('.');
  size_t name_end = dot != std::string::npos && dot >= name_start ? dot : path.size();
  if (name_end - name_start < 4) return nullptr;
  std::string candidate = path;
  ++names.counter;
  // Every number once at most: a directory that holds all of them must not hang the run.
  for (long tries = 0; tries < COUNTER_VALUES; ++tries) {
    --names.counter;
    char digits[5];
    four_hex_digits(names.counter, digits);
    candidate.replace(name_end - 4, 4, digits);
    if (exists_at(candidate)) continue;
    Stream* stream = create_exclusive_at(candidate, UNIQUE_FILE_MODE);
    if (stream != nullptr) {
      path = candidate;
      return stream;
    }
    if (errno != EEXIST) return nullptr;
    // Another run made that name since the existence test: try the next number.
  }
  return nullptr;
}

// Copies the rest of `in` into `out`, a new unique file, with the permission bits of
// `src`, and flushes it to stable storage. False on any failure.
bool write_copy(Stream* in, const std::string& src, Stream* out) {
  unsigned mode = 0;
  bool ok = mode_at(src, &mode) == 0 && stream_set_mode(out, mode) == 0;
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
  return ok && stream_sync(out) == 0;
}

// The interrupt clean-up takes the work file from here on; `host` fits the path.
void arm_interrupt_cleanup(const std::string& host) {
  memcpy(interrupt_work_path, host.c_str(), host.size() + 1);
  interrupt_work_armed = 1;
}

// The run's hold on its work file ends: the lock is given up, and the interrupt
// clean-up no longer removes anything.
void release_work_file(WorkFile& work) {
  interrupt_work_armed = 0;
  work.identity = FileIdentity{};
  release_lock(work.lock);
  work.lock = -1;
}

// Creates the file under the work name exclusively and arms the interrupt clean-up
// for it, with the signals held between the two: a signal never finds the clean-up
// armed for a name whose file another run made. Null, with errno set, when the file
// cannot be made.
Stream* create_armed(const std::string& host) {
  if (host.size() >= sizeof interrupt_work_path) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  hold_interrupts();
  Stream* stream = create_exclusive_at(host, WORK_FILE_MODE);
  int error = errno;
  if (stream != nullptr) arm_interrupt_cleanup(host);
  release_interrupts();
  errno = error;
  return stream;
}

// Creates and locks the file under the work name, which is free. False, with errno
// set, when that fails or another run locked it first.
bool create_locked(WorkFile& work) {
  work.stream = create_armed(work.host);
  if (work.stream == nullptr) return false;
  stream_write_behind(work.stream);  // flushed before it takes the library's place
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
    remove_at(work.host);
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
bool close_work_stream(WorkFile& work, const std::string& library_host) {
  unsigned mode = 0;
  bool ok = true;
  if (mode_at(library_host, &mode) != 0) {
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
// there is not this run's. One that the host cannot tell is not renamed either, but
// removed as the run's own.
void replace_library(WorkFile& work, const char* library_path, const std::string& library_host,
                     Diagnostics& diagnostics) {
  test_hook("before-replace");
  hold_interrupts();
  bool own = has_identity_at(work.host, work.identity) != 0;
  bool replaced = own && replace_file(work.unique_names, work.host, library_host) == 0;
  if (!replaced) {
    report(diagnostics, MSG_CANNOT_REPLACE, library_path);
    remove_own_at(work.host, work.identity);
    report(diagnostics, MSG_NOT_ALTERED, nullptr);
  }
  release_work_file(work);
  release_interrupts();
  if (replaced) test_hook("after-replace");
}

// The failed run's end: its work file goes, the library stays as it was.
void abandon_work_file(WorkFile& work, Diagnostics& diagnostics) {
  remove_own_at(work.host, work.identity);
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

bool make_unique(UniqueNames& names, std::string& path) {
  Stream* made = create_unique(names, path);
  if (made == nullptr) return false;
  stream_close(made);
  return true;
}

int copy_over(UniqueNames& names, const std::string& src, const std::string& dst) {
  Stream* in = open_read_at(src);
  if (in == nullptr) return -1;
  std::string directory = directory_part(dst);
  remove_leftover_copies(directory);
  std::string copy_path = directory + COPY_FILE_TEMPLATE;
  // Without a file of our own there is nothing safe to write into: the bare template
  // name may be someone else's file.
  Stream* out = create_unique(names, copy_path);
  // Held while it is written, so that no other run takes it for a leftover.
  int lock = out != nullptr ? stream_try_lock(out) : -1;
  bool ok = out != nullptr && (lock >= 0 || errno != EWOULDBLOCK) && write_copy(in, src, out);
  if (out != nullptr && stream_close(out) != 0) ok = false;
  stream_close(in);
  ok = ok && rename_at(copy_path, dst) == 0;
  if (!ok && out != nullptr) remove_at(copy_path);
  release_lock(lock);
  if (!ok) return -1;
  // The new file is in place; a failed flush of the directory cannot undo that.
  sync_directory_at(dst);
  return 0;
}

int replace_file(UniqueNames& names, const std::string& src, const std::string& dst) {
  if (src == dst) return 0;
  if (rename_at(src, dst) == 0) {
    sync_directory_at(dst);  // as in copy_over: the replacement has happened
    return 0;
  }
  if (copy_over(names, src, dst) != 0) return -1;
  remove_at(src);
  return 0;
}

bool create_work_file(WorkFile& work, Diagnostics& diagnostics) {
  copy_max(work.path, temp_name(WORK_FILE_BASE), NAME_BUFFER_SIZE - 1);
  work.host = work.path;  // in the working directory, under exactly this name
  release_work_file(work);
  if (remove_unless_locked_at(work.host) != 0 || !create_locked(work)) {
    report(diagnostics, MSG_CANNOT_OPEN, work.path);
    return false;
  }
  return true;
}

void finish_work_file(WorkFile& work, const char* library_path, const std::string& library_host,
                      Diagnostics& diagnostics) {
  if (!close_work_stream(work, library_host)) report(diagnostics, MSG_WRITE_ERROR, work.path);
  if (diagnostics.error_count == 0)
    replace_library(work, library_path, library_host, diagnostics);
  else
    abandon_work_file(work, diagnostics);
}

void interrupt_cleanup(int) {
  set_interrupt_callback(nullptr);
  if (interrupt_work_armed) remove_host_file_at_once(interrupt_work_path);
  write_at_once(MSG_INTERRUPT);
  end_process_at_once(1);
}

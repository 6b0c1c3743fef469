// How a file is never lost nor left half written, from a work file's name to its
// ending. Read from top to bottom, this is the whole story:
//
// 1. A work file has a name of its own: varc's is ltmpNNNN.$$$ in the working
//    directory, from the process number; varcdump's lie beside the file they become.
//    Process ids go past 65535, so another live run may come to the same name: a
//    name that a live run holds locked is left alone.
// 2. It is created exclusively, never through a symbolic link, for its owner only,
//    and locked until its ending; the interrupt clean-up knows its host path from
//    this moment on (the registry below), so no signal leaves it behind.
// 3. The file is written into it front to back (by the caller).
// 4. It gets its permission bits and is flushed to stable storage before anything
//    else happens; a failure there is a write error.
// 5. It ends in one of two ways, with the signals held off, and only while the name
//    still holds the very file this run wrote: it replaces its target in one step
//    (varc's library, across file systems through a flushed copy beside it), or it
//    takes a new name in one step that refuses a name that is taken (where the file
//    system cannot, by a claim of the name). The directory entry is flushed after.
// 6. On every other path it is removed.
#include "rewrite/work_file.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/host_path_files.h"
#include "platform/host/faults.h"
#include "platform/host/host_clock.h"
#include "platform/host/signals.h"

namespace {

constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t COPY_BUFFER_SIZE = 1024;
constexpr long COUNTER_VALUES = 0x10000;

// The owner-only bits of a work file and of a unique copy while they are written.
constexpr unsigned WORK_FILE_MODE = 0600;
constexpr unsigned UNIQUE_FILE_MODE = 0600;

// temp_name's result.
char work_name[14];

// The registry of the work files that exist, for the interrupt clean-up: the one piece
// of a run that a signal handler must reach, so it cannot travel with the run's value.
// A slot's path is written only while its flag is 0 and the signals are held, and the
// handler reads only the paths of slots whose flag is 1. A run has one work file at a
// time; the slots to spare cost nothing.
constexpr int REGISTRY_SLOTS = 4;
char registered_path[REGISTRY_SLOTS][PATH_MAX];
volatile sig_atomic_t registered[REGISTRY_SLOTS] = {};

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
    bool read_ok = stream_error(in) == 0;
    if (read_ok && n == 0) break;
    ok = read_ok && stream_write(out, buffer, n) == n;
  }
  return ok && stream_sync(out) == 0;
}

// Creates the file `host` exclusively, for its owner only, and registers it for the
// interrupt clean-up, with the signals held between the two: a signal never finds a
// registration for a name whose file another run made. Null, with errno set, when the
// file cannot be made (ENAMETOOLONG for a path the registry cannot hold).
Stream* create_registered(const std::string& host, int& slot) {
  if (host.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return nullptr;
  }
  hold_interrupts();
  int free_slot = 0;
  while (free_slot < REGISTRY_SLOTS && registered[free_slot]) ++free_slot;
  Stream* stream = nullptr;
  int error = EMFILE;
  if (free_slot < REGISTRY_SLOTS) {
    stream = create_exclusive_at(host, WORK_FILE_MODE);
    error = errno;
  }
  if (stream != nullptr) {
    memcpy(registered_path[free_slot], host.c_str(), host.size() + 1);
    std::atomic_signal_fence(std::memory_order_release);  // the path before the flag
    registered[free_slot] = 1;
    slot = free_slot;
  }
  release_interrupts();
  errno = error;
  return stream;
}

// The run's hold on its work file ends: the interrupt clean-up no longer removes it,
// and the lock is given up.
void release_work_file(WorkFile& work) {
  if (work.slot >= 0) registered[work.slot] = 0;
  work.slot = -1;
  work.identity = FileIdentity{};
  release_lock(work.lock);
  work.lock = -1;
}

// Creates, registers and locks the work file `host`, which is free. False, with errno
// set, when that fails or another run locked it first (EBUSY).
bool create_locked(WorkFile& work, const std::string& host) {
  work.host = host;
  work.stream = create_registered(host, work.slot);
  if (work.stream == nullptr) return false;
  stream_write_behind(work.stream);  // flushed before it takes its name
  work.lock = stream_try_lock(work.stream);
  // A host that cannot lock at all leaves the run unlocked; only another run's lock
  // makes the file not this run's.
  if (work.lock < 0 && errno == EWOULDBLOCK) {
    stream_close(work.stream);
    work.stream = nullptr;
    release_work_file(work);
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

// The name part of varcdump's work files: four characters of the prefix, the number
// in four hexadecimal digits, ".$$$".
std::string work_name_beside(const char* prefix, uint16_t number) {
  char digits[5];
  four_hex_digits(number, digits);
  return std::string(prefix).substr(0, 4) + digits + ".$$$";
}

// Renames the work file over `target` in one step, while its name still holds this
// run's file; `through_copy`: as replace_file does, through a flushed copy beside the
// target when the rename fails (which then flushes the directory itself). The signals
// are held by the caller.
WorkFileEnding rename_over(WorkFile& work, const std::string& target, bool through_copy) {
  if (!has_identity_at(work.host, work.identity)) return WORK_FILE_DISPLACED;
  bool replaced = through_copy ? replace_file(work.unique_names, work.host, target) == 0
                               : rename_at(work.host, target) == 0;
  return replaced ? WORK_FILE_KEPT : WORK_FILE_NOT_RENAMED;
}

// Renames the work file over the claim on the target's name, both still this run's
// files.
WorkFileEnding rename_over_claim(const WorkFile& work, const std::string& target,
                                 const FileIdentity& claimed) {
  if (!has_identity_at(target, claimed) || !has_identity_at(work.host, work.identity))
    return WORK_FILE_DISPLACED;
  return rename_at(work.host, target) == 0 ? WORK_FILE_KEPT : WORK_FILE_NOT_RENAMED;
}

// Claims the target's name by creating it exclusively and renames the work file over
// the claim: for a file system that cannot rename only onto a free name. A claim whose
// identity cannot be known is removed at once, while it is certainly this run's. The
// signals are held by the caller, so that the claim never stays without the file
// unless the run is killed outright between the two steps.
WorkFileEnding claim_and_rename(const WorkFile& work, const std::string& target, unsigned mode) {
  Stream* claim = create_exclusive_at(target, mode);
  if (claim == nullptr) return errno == EEXIST ? WORK_FILE_NAME_TAKEN : WORK_FILE_NOT_CLAIMED;
  FileIdentity claimed = stream_identity(claim);
  int error = errno;
  stream_close(claim);
  WorkFileEnding ending =
      claimed.known ? rename_over_claim(work, target, claimed) : WORK_FILE_NOT_CLAIMED;
  if (ending == WORK_FILE_KEPT) return ending;
  if (ending != WORK_FILE_NOT_CLAIMED) error = errno;
  if (claimed.known)
    remove_own_at(target, claimed);
  else
    remove_at(target);
  errno = error;
  return ending;
}

// Renames the work file to `target` in one step that refuses a name that is taken;
// where the file system has no such step, by a claim. The signals are held by the
// caller.
WorkFileEnding rename_to_new(WorkFile& work, const std::string& target, unsigned mode) {
  if (!has_identity_at(work.host, work.identity)) return WORK_FILE_DISPLACED;
  if (rename_new_at(work.host, target) == 0) return WORK_FILE_KEPT;
  if (errno == EEXIST) return WORK_FILE_NAME_TAKEN;
  if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)
    return claim_and_rename(work, target, mode);
  return WORK_FILE_NOT_RENAMED;
}

// A work file that has taken its name, with the signals still held: it is the target
// now, no work file to clean up, and its directory is flushed.
void settle_kept_file(WorkFile& work, const std::string& target) {
  release_work_file(work);
  sync_directory_at(target);  // the file is in place; a failed flush cannot undo that
}

// Gives varc's work file the permission bits the library will have, flushes it to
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
  return finish_work_stream(work, mode) && ok;
}

// Lets varc's work file take the library's place. Interrupts wait until it is done, so
// that the library is always either the old one or the complete new one. A work path
// that no longer names the file this run wrote is not renamed, nor removed: the file
// there is not this run's. One that the host cannot tell is not renamed either, but
// removed as the run's own.
void replace_library(WorkFile& work, const char* library_path, const std::string& library_host,
                     Diagnostics& diagnostics) {
  test_hook("before-replace");
  hold_interrupts();
  WorkFileEnding ending = rename_over(work, library_host, true);
  if (ending != WORK_FILE_KEPT) {
    report(diagnostics, MSG_CANNOT_REPLACE, library_path);
    remove_own_at(work.host, work.identity);
    report(diagnostics, MSG_NOT_ALTERED, nullptr);
  }
  release_work_file(work);
  release_interrupts();
  if (ending == WORK_FILE_KEPT) test_hook("after-replace");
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
  release_work_file(work);
  // In the working directory, under exactly this name.
  if (remove_unless_locked_at(work.path) != 0 || !create_locked(work, work.path)) {
    report(diagnostics, MSG_CANNOT_OPEN, work.path);
    return false;
  }
  return true;
}

bool create_work_file_beside(WorkFile& work, const std::string& target, const char* prefix) {
  std::string directory = directory_part(target);
  uint16_t number = process_number();
  // Every number once at most: a directory that holds all of them must not hang the run.
  for (long tries = 0; tries < COUNTER_VALUES; ++tries, --number) {
    std::string candidate = directory + work_name_beside(prefix, number);
    if (candidate.size() >= PATH_MAX) {
      errno = ENAMETOOLONG;
      return false;
    }
    if (candidate == target || exists_at(candidate)) continue;
    if (create_locked(work, candidate)) return true;
    // Another run made or took that name since the existence test: try the next number.
    if (errno != EEXIST && errno != EBUSY) return false;
  }
  errno = EEXIST;
  return false;
}

bool finish_work_stream(WorkFile& work, unsigned mode) {
  // Each step is taken whatever became of the one before; errno tells of the first
  // that failed.
  bool ok = stream_set_mode(work.stream, mode) == 0;
  int error = errno;
  if (stream_sync(work.stream) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (stream_close(work.stream) != 0 && ok) {
    ok = false;
    error = errno;
  }
  work.stream = nullptr;
  errno = error;
  return ok;
}

WorkFileEnding keep_work_file_replacing(WorkFile& work, const std::string& target) {
  test_hook("before-replace");
  hold_interrupts();
  WorkFileEnding ending = rename_over(work, target, false);
  if (ending == WORK_FILE_KEPT) settle_kept_file(work, target);
  release_interrupts();
  if (ending != WORK_FILE_KEPT) remove_work_file(work);
  return ending;
}

WorkFileEnding keep_work_file_as_new(WorkFile& work, const std::string& target, unsigned mode) {
  test_hook("before-claim");
  hold_interrupts();
  WorkFileEnding ending = rename_to_new(work, target, mode);
  if (ending == WORK_FILE_KEPT) settle_kept_file(work, target);
  release_interrupts();
  if (ending != WORK_FILE_KEPT) remove_work_file(work);
  return ending;
}

void remove_work_file(WorkFile& work) {
  int error = errno;
  hold_interrupts();
  if (work.stream != nullptr) stream_close(work.stream);
  work.stream = nullptr;
  remove_own_at(work.host, work.identity);
  release_work_file(work);
  release_interrupts();
  errno = error;
}

void finish_work_file(WorkFile& work, const char* library_path, const std::string& library_host,
                      Diagnostics& diagnostics) {
  if (!close_work_stream(work, library_host)) report(diagnostics, MSG_WRITE_ERROR, work.path);
  if (diagnostics.error_count == 0) {
    replace_library(work, library_path, library_host, diagnostics);
  } else {
    // The failed run's end: its work file goes, the library stays as it was.
    remove_work_file(work);
    report(diagnostics, MSG_NOT_ALTERED, nullptr);
  }
}

void remove_work_files_in_signal_handler() {
  for (int slot = 0; slot < REGISTRY_SLOTS; ++slot)
    if (registered[slot]) remove_host_file_in_signal_handler(registered_path[slot]);
}

void interrupt_cleanup(int) {
  set_interrupt_callback(nullptr);
  remove_work_files_in_signal_handler();
  write_in_signal_handler(MSG_INTERRUPT);
  end_process_in_signal_handler(1);
}

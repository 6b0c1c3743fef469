// The salvage's files from the work file's name to the rename, in the order a run
// meets them: the name and the exclusive creation, the library written front to back
// (header, directory, data), the finish (permission bits, flush, close), the rename to
// the new name in one step that refuses a name that is taken (or, on a file system
// that cannot, a claim of the name and the rename over it), and the removal on every
// failure path. The interrupt clean-up knows the work file's host path while it exists.
#include "dump/salvage_writer.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "dump/library_file.h"
#include "dump/member_copy.h"
#include "platform/dos_paths.h"
#include "platform/exact_files.h"
#include "platform/faults.h"
#include "platform/host_clock.h"
#include "platform/signals.h"

namespace {

// The work file is for its owner only until it gets the new library's bits.
constexpr unsigned WORK_FILE_MODE = 0600;
constexpr long WORK_NAME_TRIES = 0x10000;

// The host path of the work file, for the interrupt clean-up: the one piece of a run
// that a signal handler must reach, so it cannot travel with the run. Set and cleared
// with the signals held.
char interrupt_work_path[PATH_MAX];
volatile sig_atomic_t interrupt_work_armed = 0;

struct WorkFile {
  std::string host;
  Stream* stream = nullptr;
  FileIdentity identity;
};

// Takes the work file just made as this run's, by its identity. One whose identity the
// host cannot tell could not be told from a file put in its place later: it is
// removed at once, while it is certainly this run's.
bool know_work_file(const std::string& host, WorkFile& work) {
  work.host = host;
  work.identity = stream_identity(work.stream);
  if (work.identity.known) return true;
  int error = errno;
  hold_interrupts();
  stream_close(work.stream);
  work.stream = nullptr;
  remove_at(work.host);
  interrupt_work_armed = 0;
  release_interrupts();
  errno = error;
  return false;
}

// Creates the work file in `directory` (a host directory with its '/', or "") under
// the first free name, and arms the clean-up for it, with the signals held so that no
// interrupt comes between the two. False with errno set when none can be made.
bool create_work_file(const std::string& directory, WorkFile& work) {
  uint16_t counter = process_number();
  for (long tries = 0; tries < WORK_NAME_TRIES; ++tries, --counter) {
    char name[16];
    snprintf(name, sizeof name, "%s%04x.$$$", SALVAGE_WORK_PREFIX, counter);
    std::string candidate = directory + name;
    if (candidate.size() >= sizeof interrupt_work_path) break;
    if (exists_at(candidate)) continue;
    hold_interrupts();
    work.stream = create_exclusive_at(candidate, WORK_FILE_MODE);
    if (work.stream != nullptr) {
      memcpy(interrupt_work_path, candidate.c_str(), candidate.size() + 1);
      interrupt_work_armed = 1;
    }
    release_interrupts();
    if (work.stream != nullptr) return know_work_file(candidate, work);
    if (errno != EEXIST) return false;
  }
  errno = EEXIST;
  return false;
}

// Writes the header, the directory with the new offsets and then each member's data.
CopyResult write_library(const DumpInput& input, const SalvagePlan& plan, Stream* out) {
  unsigned char header[HEADER_SIZE];
  encode_header({LIBRARY_MAGIC, static_cast<uint16_t>(plan.order.size())}, header);
  stream_write(out, header, sizeof header);
  int64_t position = static_cast<int64_t>(entry_position(plan.order.size()));
  for (uint32_t index : plan.order) {
    DirEntry entry = input.layout.entries[index];
    memset(entry.name, 0, sizeof entry.name);
    memcpy(entry.name, plan.entries[index].name.data(), plan.entries[index].name.size());
    entry.offset = static_cast<int32_t>(position);
    position += entry.size;
    unsigned char bytes[DIR_ENTRY_SIZE];
    encode_entry(entry, bytes);
    stream_write(out, bytes, sizeof bytes);
  }
  if (stream_error(out) != 0) return COPY_WRITE_FAILED;
  for (uint32_t index : plan.order) {
    const DirEntry& entry = input.layout.entries[index];
    CopyResult copied = copy_member_bytes(*input.file, entry.offset, entry.size, out);
    if (copied != COPY_DONE) return copied;
  }
  return COPY_DONE;
}

// Gives the work file its bits, flushes it to stable storage and closes it.
bool finish_work_file(WorkFile& work, unsigned mode) {
  bool ok = stream_set_mode(work.stream, mode) == 0 && stream_sync(work.stream) == 0;
  int error = errno;
  if (stream_close(work.stream) != 0 && ok) {
    ok = false;
    error = errno;
  }
  work.stream = nullptr;
  errno = error;
  return ok;
}

// The work file goes, if it is still the one this run made, and the clean-up with it.
void remove_work_file(WorkFile& work) {
  int error = errno;
  hold_interrupts();
  if (work.stream != nullptr) stream_close(work.stream);
  work.stream = nullptr;
  remove_own_at(work.host, work.identity);
  interrupt_work_armed = 0;
  release_interrupts();
  errno = error;
}

// Renames the work file over the claim on the new name, both still this run's files.
// False with `problem` when it cannot.
bool rename_over_claim(const WorkFile& work, const std::string& path, const std::string& host,
                       const FileIdentity& claimed, std::string& problem) {
  std::string failure = "cannot rename the new library into place as " + path + ": ";
  if (!has_identity_at(host, claimed) || !has_identity_at(work.host, work.identity)) {
    problem = failure + "another program changed its files";
    return false;
  }
  if (rename_at(work.host, host) != 0) {
    problem = failure + reason_text(errno);
    return false;
  }
  return true;
}

// Claims the new name by creating it exclusively and renames the work file over the
// claim: for a file system that cannot rename only onto a free name. A claim whose
// identity cannot be known is removed at once, while it is certainly this run's. The
// signals are held by the caller, so that the claim never stays without the library
// unless the run is killed outright between the two steps.
bool claim_and_rename(const WorkFile& work, const std::string& path, const std::string& host,
                      unsigned mode, std::string& problem) {
  Stream* claim = create_exclusive_at(host, mode);
  if (claim == nullptr) {
    problem = errno == EEXIST ? path + " exists: a salvage never overwrites a file"
                              : "cannot create " + path + ": " + reason_text(errno);
    return false;
  }
  FileIdentity claimed = stream_identity(claim);
  if (!claimed.known) problem = "cannot create " + path + ": " + reason_text(errno);
  stream_close(claim);
  bool placed = claimed.known && rename_over_claim(work, path, host, claimed, problem);
  if (placed) return true;
  if (claimed.known)
    remove_own_at(host, claimed);
  else
    remove_at(host);
  return false;
}

// Renames the work file to the new name in one step that refuses a name that is
// taken, with the signals held; where the file system has no such step, by a claim.
bool put_in_place(WorkFile& work, const std::string& path, const std::string& host, unsigned mode,
                  std::string& problem) {
  test_hook("before-claim");
  hold_interrupts();
  bool placed = false;
  if (!has_identity_at(work.host, work.identity)) {
    problem = "cannot rename the new library into place as " + path +
              ": another program changed its files";
  } else if (rename_new_at(work.host, host) == 0) {
    placed = true;
  } else if (errno == EEXIST) {
    problem = path + " exists: a salvage never overwrites a file";
  } else if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
    placed = claim_and_rename(work, path, host, mode, problem);
  } else {
    problem = "cannot rename the new library into place as " + path + ": " + reason_text(errno);
  }
  if (placed) {
    interrupt_work_armed = 0;
    sync_directory_at(host);  // the library is in place; a failed flush cannot undo that
  }
  release_interrupts();
  if (!placed) remove_work_file(work);
  return placed;
}

}  // namespace

void salvage_interrupted(int) {
  if (interrupt_work_armed) remove_host_file_at_once(interrupt_work_path);
  write_at_once("varcdump: interrupted\n");
  end_process_at_once(1);
}

bool salvage_host_path(const std::string& path, std::string& host) {
  return resolve_dos_path(path.c_str(), host, nullptr, Lookup::FOR_WRITING);
}

bool write_salvaged_library(const DumpInput& input, const SalvagePlan& plan,
                            const std::string& path, unsigned mode, std::string& problem) {
  std::string host;
  if (!salvage_host_path(path, host)) {
    problem = "cannot create " + path + ": " + reason_text(NAMES_NO_FILE);
    return false;
  }
  WorkFile work;
  if (!create_work_file(directory_part(host), work)) {
    problem = "cannot create " + path + ": " + reason_text(errno);
    return false;
  }
  CopyResult written = write_library(input, plan, work.stream);
  if (written == COPY_READ_FAILED) {
    problem = read_error_text(*input.file);
  } else if (written == COPY_WRITE_FAILED || !finish_work_file(work, mode)) {
    problem = "write error on " + path + ": " + reason_text(errno);
  } else {
    return put_in_place(work, path, host, mode, problem);
  }
  remove_work_file(work);
  return false;
}

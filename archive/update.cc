// Member intake and the `u` command.
#include "archive/update.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "archive/directory.h"
#include "archive/intake_measure.h"
#include "archive/intake_queue.h"
#include "archive/writer.h"
#include "common/diagnostics.h"
#include "common/library_format.h"
#include "common/text_copy.h"
#include "compiler/encoder.h"
#include "filenames/compose_name.h"
#include "filenames/find_files.h"
#include "filenames/full_path.h"
#include "platform/dos/library_lock.h"
#include "platform/host/faults.h"
#include "platform/host/host_clock.h"
#include "platform/host/worker_threads.h"
#include "rewrite/work_file.h"

namespace {

// The largest time SOURCE_DATE_EPOCH may give: a member's time is a signed 32-bit
// number of seconds.
constexpr int64_t MAX_EPOCH = 2147483647;

// The most threads VARC_JOBS may ask for.
constexpr int MAX_JOBS = 256;

// Reads SOURCE_DATE_EPOCH into the run's intake time, once; a value that is not a
// time is reported.
void read_source_date_epoch(Run& run) {
  IntakeTime& intake = run.intake;
  intake.epoch_read = true;
  const char* text = getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return;
  int64_t value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9' && value <= MAX_EPOCH; ++p) value = value * 10 + (*p - '0');
  if (*p != '\0' || value > MAX_EPOCH) {
    report(run.diagnostics, MSG_INVALID_EPOCH, text);
    return;
  }
  intake.epoch_given = true;
  intake.epoch = static_cast<int32_t>(value);
}

int32_t intake_time(const Run& run) {
  return run.intake.epoch_given ? run.intake.epoch : host_time();
}

// The number of threads that take files in: VARC_JOBS when it is set and not empty,
// else one per processor the process may run on (two under `taskset -c 0-1`). A value
// that is not a number from 1 to MAX_JOBS is reported, and the run, which then alters
// nothing, takes its files in one by one.
int intake_jobs(Run& run) {
  const char* text = getenv("VARC_JOBS");
  if (text == nullptr || *text == '\0') return usable_processors();
  int value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9' && value <= MAX_JOBS; ++p) value = value * 10 + (*p - '0');
  if (*p != '\0' || value < 1 || value > MAX_JOBS) {
    report(run.diagnostics, MSG_INVALID_JOBS, text);
    return 1;
  }
  return value;
}

// Enters a file that was measured: the classification's refusal, the limit of the
// format, and add_member, which takes what the measuring buffered.
void enter_measured(Run& run, const char* path, MeasuredFile& measured) {
  int32_t time = intake_time(run);
  uint16_t type = static_cast<uint16_t>(measured.first_byte < 0 ? 0 : measured.first_byte);
  Intake intake = classify(measured.first_byte);
  if (intake == Intake::REFUSED) report(run.diagnostics, MSG_INVALID_TYPE, path);
  if (intake == Intake::COMPILED) type = 0;
  if (measured.size > MAX_LIBRARY_SIZE) {
    report(run.diagnostics, MSG_FILE_TOO_LARGE, path);
    return;
  }
  Member* member = add_member(run, path, type, time, static_cast<int32_t>(measured.size), 1, 0);
  if (member == nullptr) return;
  member->buffered = measured.buffered;
  measured.buffered = nullptr;
}

// The part of taking in a file that follows its opening, in the order of the
// arguments: once any diagnostic has been counted, a file is opened (so that each
// one that cannot be is reported) but neither measured nor entered.
void enter_opened(Run& run, const char* path, bool opened, MeasuredFile& measured) {
  if (!opened) {
    report(run.diagnostics, MSG_CANNOT_OPEN, path);
    return;
  }
  if (!run.intake.epoch_read) read_source_date_epoch(run);
  if (run.diagnostics.error_count != 0) return;
  bool read_error = measured.read_error;
  enter_measured(run, path, measured);
  if (read_error) report(run.diagnostics, MSG_READ_ERROR, path);
}

// Takes a job back from the queue and enters its file; false when none was left.
bool enter_next_job(Run& run, IntakeQueue& queue) {
  IntakeJob* job = take_next_job(queue);
  if (job == nullptr) return false;
  enter_opened(run, job->path, job->opened, job->measured);
  free_intake_job(job);
  return true;
}

// Enters every file handed over to the queue so far, so that what the run reports
// next comes after them.
void enter_handed_over(Run& run) {
  if (run.intake_queue != nullptr)
    while (enter_next_job(run, *run.intake_queue)) continue;
}

// Where the file of `path` lies, unless its path names no file (it was cut to fit):
// that one is never looked for, and fails to open as on an invalid drive.
FoundFile file_to_read(const char* path, bool found, bool names_no_file) {
  return names_no_file ? FoundFile{} : find_file_to_read(path, found);
}

// Takes in one file where it stands: run as a worker runs a job, then entered.
void take_in_now(Run& run, const char* path, bool found, bool names_no_file) {
  IntakeJob job;
  job.found = file_to_read(path, found, names_no_file);
  job.seed = seed_of_path(path);
  job.measure = run.diagnostics.error_count == 0;
  run_intake_job(job, run.buffered_room, run.work.identity);
  enter_opened(run, path, job.opened, job.measured);
  free_buffered_member(job.measured.buffered);
}

// Takes in one file by its absolute path; `found` when a directory search of this
// run has just found it (Lookup::AS_LISTED); `names_no_file` when its path names no
// file. With a queue, the file is looked up now and handed over, and entered in its
// turn.
void take_in(Run& run, const char* path, bool found, bool names_no_file) {
  IntakeQueue* queue = run.intake_queue;
  if (queue == nullptr) {
    take_in_now(run, path, found, names_no_file);
    return;
  }
  while (queue_is_full(*queue)) enter_next_job(run, *queue);
  IntakeJob* job = new (std::nothrow) IntakeJob;
  char* copy = job != nullptr ? text_copy(path) : nullptr;
  if (copy == nullptr) {
    // No room for one more job: this file waits for those before it.
    delete job;
    enter_handed_over(run);
    take_in_now(run, path, found, names_no_file);
    return;
  }
  job->path = copy;
  job->found = file_to_read(path, found, names_no_file);
  job->seed = seed_of_path(path);
  job->measure = run.diagnostics.error_count == 0;
  hand_over(*queue, job);
}

}  // namespace

void take_in_file(Run& run, const char* path, bool names_no_file) {
  take_in(run, path, false, names_no_file);
}

namespace {

// Takes in each of the names a search found, then frees them.
void take_in_found(Run& run, const char* dir, char** names) {
  for (char** name = names; *name != nullptr; ++name) {
    bool no_file = false;
    const char* path =
        full_path(compose_name(COMPOSE_IN_DIRECTORY, *name, {dir}, &no_file), &no_file);
    take_in(run, path, true, no_file);
    free(*name);
  }
}

// A pattern without wildcards matches the few entries whose DOS names it spells:
// this many are taken in one search, which a count would only make again.
constexpr int FEW_MATCHES = 8;

bool has_wildcards(const char* pattern) { return strpbrk(pattern, "*?") != nullptr; }

// Takes in the matches of one search from the `skip`-th on, as many as a count finds
// (at most 32,000); returns that count: 0 when there were none, -1 when the directory
// is missing or cannot be read (at the count, or when the names are collected), or
// when `cut`: the argument was cut to fit, and its search names no directory. A name
// without wildcards is searched for once: its few matches are the count, the same
// names that a count and a second search would give.
int take_in_matches(Run& run, const char* dir, const char* pattern, int skip, bool cut) {
  if (skip == 0 && !has_wildcards(pattern)) {
    char* few[FEW_MATCHES + 1];
    int found = find_files(few, 0, FEW_MATCHES, dir, FIND_PATTERN, pattern, cut);
    if (found > 0 && found < FEW_MATCHES) {
      take_in_found(run, dir, few);
      return found;
    }
    if (found < 0) return found;
    // None (or no room for the first name's copy), or more than a few: counted as ever.
    for (char** name = few; *name != nullptr; ++name) free(*name);
  }
  int count = find_files(nullptr, skip, INT16_MAX, dir, FIND_PATTERN, pattern, cut);
  if (count <= 0) return count;
  char** names = static_cast<char**>(calloc(static_cast<size_t>(count) + 1, sizeof *names));
  if (names == nullptr) return 0;
  if (find_files(names, skip, count, dir, FIND_PATTERN, pattern) < 0) {
    free(names);
    return -1;
  }
  take_in_found(run, dir, names);
  free(names);
  return count;
}

// An argument that matched nothing. A name without wildcards names one file: it is
// taken in by its own path, found even where its directory cannot be listed, and a
// name that no file answers to is reported as the file that cannot be opened (a typo
// must not pass as success). A pattern stays silent when its directory was read and
// holds no match, and is reported the same way when the directory cannot be read.
void take_in_unmatched(Run& run, const char* dir, const char* pattern, bool search_failed,
                       bool cut) {
  bool no_file = cut;
  const char* path =
      full_path(compose_name(COMPOSE_IN_DIRECTORY, pattern, {dir}, &no_file), &no_file);
  if (!has_wildcards(pattern)) {
    take_in_file(run, path, no_file);
  } else if (search_failed) {
    enter_handed_over(run);
    report(run.diagnostics, MSG_CANNOT_OPEN, path);
  }
}

}  // namespace

void expand_argument(Run& run, const char* argument) {
  // An argument past 79 characters is cut: its directory and pattern name no file. A
  // host path under a mapping counts as the DOS path it is.
  bool cut = false;
  std::string dos = dos_form_of(argument, &cut);
  // Copies of compose_name's results, which its next call overwrites; they fit its
  // buffer's size.
  char dir[NAME_BUFFER_SIZE], pattern[NAME_BUFFER_SIZE];
  copy_max(dir, compose_name(COMPOSE_DIRECTORY, dos.c_str(), {}, &cut), NAME_BUFFER_SIZE - 1);
  copy_max(pattern, compose_name(COMPOSE_MEMBER_NAME, dos.c_str(), {}, &cut), NAME_BUFFER_SIZE - 1);
  // A count stops at 32,000 names; a pattern that matches more is taken in by the
  // next 32,000 after those, and so on, so that no match is left out unsaid.
  int skip = 0, count;
  while ((count = take_in_matches(run, dir, pattern, skip, cut)) >= FIND_COUNT_LIMIT) skip += count;
  if (count < 0 || (skip == 0 && count == 0)) take_in_unmatched(run, dir, pattern, count < 0, cut);
}

namespace {

// Takes in every argument, through `queue` when more than one thread may: the queue
// stays the run's, for the write-out, until stop_taking_in.
void take_in_through(Run& run, char** names, IntakeQueue& queue) {
  int jobs = intake_jobs(run);
  if (jobs > 1) {
    start_intake_queue(queue, jobs, run.buffered_room, run.work.identity);
    run.intake_queue = &queue;
  }
  for (char** name = names; *name != nullptr; ++name) expand_argument(run, *name);
  enter_handed_over(run);
}

void stop_taking_in(Run& run, IntakeQueue& queue) {
  run.intake_queue = nullptr;
  stop_intake_queue(queue);
}

}  // namespace

void take_in_arguments(Run& run, char** names) {
  IntakeQueue queue;
  take_in_through(run, names, queue);
  stop_taking_in(run, queue);
}

void update_command(Run& run, const char* library_path, char** names) {
  if (!create_work_file(run.work, run.diagnostics)) return;
  LibraryLock lock;
  if (!run.library_names_no_file) lock.acquire(library_path);
  std::string library_host;
  Stream* library = open_library(run, library_path, library_host);
  if (library != nullptr) {
    load_directory(run, library_path, library);
  } else if (errno != ENOENT || !new_file_host_path(library_path, library_host)) {
    // Only a library that does not exist is a new one. One that exists but cannot be
    // read (or is no regular file) must not be replaced by a library of the new files
    // alone.
    report(run.diagnostics, MSG_CANNOT_OPEN, library_path);
  }
  // The queue's threads check and produce the members' files for the write-out too.
  IntakeQueue queue;
  take_in_through(run, names, queue);
  test_hook("after-intake");
  finish_rewrite(run, library_path, library_host, library);
  stop_taking_in(run, queue);
}

// Member intake and the `u` command.
#include "archive/update.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "archive/directory.h"
#include "archive/writer.h"
#include "common/diagnostics.h"
#include "common/library_format.h"
#include "common/text_copy.h"
#include "compiler/encoder.h"
#include "filenames/compose_name.h"
#include "filenames/dir_search.h"
#include "filenames/full_path.h"
#include "platform/faults.h"
#include "platform/host_clock.h"
#include "platform/library_lock.h"
#include "platform/stream_copy.h"
#include "rewrite/work_file.h"

namespace {

// A file's member, by its first byte.
enum class Intake { REFUSED, STORED, COMPILED };

Intake classify(int first_byte) {
  switch (first_byte) {
    case 0x11:
    case 0x13:
    case 0x15:
      return Intake::REFUSED;
    case TYPE_BINARY_FORM_14:
    case TYPE_BINARY_FORM_16:
    case TYPE_STORED_COMPILED:
      return Intake::STORED;
    default:  // any other byte, the library's own 0xFE included, and no byte at all
      return Intake::COMPILED;
  }
}

// The largest time SOURCE_DATE_EPOCH may give: a member's time is a signed 32-bit
// number of seconds.
constexpr int64_t MAX_EPOCH = 2147483647;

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

// Measures and enters one file that has been opened and rewound.
void enter_file(Run& run, const char* path, Stream* file, int first_byte) {
  int32_t time = intake_time(run);
  uint16_t type = static_cast<uint16_t>(first_byte < 0 ? 0 : first_byte);
  int64_t size = 0;
  switch (classify(first_byte)) {
    case Intake::REFUSED:
      report(run.diagnostics, MSG_INVALID_TYPE, path);
      break;
    case Intake::STORED:
      size = file_length(file);
      break;
    case Intake::COMPILED:
      type = 0;
      size = compile_source(file, nullptr, 0);
      break;
  }
  if (size > MAX_LIBRARY_SIZE) {
    report(run.diagnostics, MSG_FILE_TOO_LARGE, path);
    return;
  }
  add_member(run, path, type, time, static_cast<int32_t>(size), 1, 0);
}

}  // namespace

void take_in_file(Run& run, const char* path) {
  Stream* file = stream_open_read(path);
  if (file == nullptr) {
    report(run.diagnostics, MSG_CANNOT_OPEN, path);
    return;
  }
  if (!run.intake.epoch_read) read_source_date_epoch(run);
  if (run.diagnostics.error_count == 0) {
    unsigned char byte;
    int first_byte = stream_read(file, &byte, 1) == 1 ? byte : -1;
    stream_seek(file, 0);
    enter_file(run, path, file, first_byte);
  }
  if (stream_error(file)) report(run.diagnostics, MSG_READ_ERROR, path);
  stream_close(file);
}

namespace {

// Takes in the matches of one search from the `skip`-th on, as many as a count finds
// (at most 32,000); returns that count: 0 when there were none, -1 when the directory
// is missing or cannot be read (at the count, or when the names are collected).
int take_in_matches(Run& run, const char* dir, const char* pattern, int skip) {
  int count = find_files(nullptr, skip, INT16_MAX, dir, FIND_PATTERN, pattern);
  if (count <= 0) return count;
  char** names = static_cast<char**>(calloc(static_cast<size_t>(count) + 1, sizeof *names));
  if (names == nullptr) return 0;
  if (find_files(names, skip, count, dir, FIND_PATTERN, pattern) < 0) {
    free(names);
    return -1;
  }
  for (char** name = names; *name != nullptr; ++name) {
    take_in_file(run, full_path(compose_name(COMPOSE_IN_DIRECTORY, *name, {dir})));
    free(*name);
  }
  free(names);
  return count;
}

bool has_wildcards(const char* pattern) { return strpbrk(pattern, "*?") != nullptr; }

// An argument that matched nothing. A name without wildcards names one file: it is
// taken in by its own path, found even where its directory cannot be listed, and a
// name that no file answers to is reported as the file that cannot be opened (a typo
// must not pass as success). A pattern stays silent when its directory was read and
// holds no match, and is reported the same way when the directory cannot be read.
void take_in_unmatched(Run& run, const char* dir, const char* pattern, bool search_failed) {
  const char* path = full_path(compose_name(COMPOSE_IN_DIRECTORY, pattern, {dir}));
  if (!has_wildcards(pattern))
    take_in_file(run, path);
  else if (search_failed)
    report(run.diagnostics, MSG_CANNOT_OPEN, path);
}

}  // namespace

void expand_argument(Run& run, const char* argument) {
  char* dir = text_copy(compose_name(COMPOSE_DIRECTORY, argument));
  char* pattern = text_copy(compose_name(COMPOSE_MEMBER_NAME, argument));
  // A count stops at 32,000 names; a pattern that matches more is taken in by the
  // next 32,000 after those, and so on, so that no match is left out unsaid.
  if (dir != nullptr && pattern != nullptr) {
    int skip = 0, count;
    while ((count = take_in_matches(run, dir, pattern, skip)) >= FIND_COUNT_LIMIT) skip += count;
    if (count < 0 || (skip == 0 && count == 0)) take_in_unmatched(run, dir, pattern, count < 0);
  }
  free(dir);
  free(pattern);
}

void update_command(Run& run, const char* library_path, char** names) {
  if (!create_work_file(run.work, run.diagnostics)) return;
  LibraryLock lock;
  lock.acquire(library_path);
  std::string library_host;
  Stream* library = stream_open_library(library_path, library_host);
  if (library != nullptr) {
    load_directory(run, library_path, library);
  } else if (errno != ENOENT || !new_file_host_path(library_path, library_host)) {
    // Only a library that does not exist is a new one. One that exists but cannot be
    // read (or is no regular file) must not be replaced by a library of the new files
    // alone.
    report(run.diagnostics, MSG_CANNOT_OPEN, library_path);
  }
  for (char** name = names; *name != nullptr; ++name) expand_argument(run, *name);
  test_hook("after-intake");
  finish_rewrite(run, library_path, library_host, library);
}

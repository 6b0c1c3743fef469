// Member intake and the `u` command.
#include "archive/update.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "archive/directory.h"
#include "archive/streams.h"
#include "archive/writer.h"
#include "common/text_copy.h"
#include "compiler/encoder.h"
#include "driver/report.h"
#include "filenames/compose_name.h"
#include "filenames/dir_search.h"
#include "filenames/full_path.h"
#include "filenames/work_files.h"
#include "platform/faults.h"
#include "platform/host_clock.h"
#include "platform/library_lock.h"

namespace {

// A file's member, by its first byte.
enum class Intake { REFUSED, STORED, COMPILED };

Intake classify(int first_byte) {
  switch (first_byte) {
    case 0x11:
    case 0x13:
    case 0x15:
      return Intake::REFUSED;
    case 0x14:
    case 0x16:
    case 0x7E:
      return Intake::STORED;
    default:  // any other byte, the library's own 0xFE included, and no byte at all
      return Intake::COMPILED;
  }
}

constexpr int64_t MEMBER_LIMIT = 2147483647;

// The time every member taken in by this run carries: the clock at its intake, or,
// for reproducible libraries, SOURCE_DATE_EPOCH, read once at the first intake.
bool epoch_read = false;
bool epoch_given = false;
int32_t epoch_value = 0;

void read_source_date_epoch() {
  epoch_read = true;
  const char* text = getenv("SOURCE_DATE_EPOCH");
  if (text == nullptr || *text == '\0') return;
  int64_t value = 0;
  const char* p = text;
  for (; *p >= '0' && *p <= '9' && value <= MEMBER_LIMIT; ++p) value = value * 10 + (*p - '0');
  if (*p != '\0' || value > MEMBER_LIMIT) {
    report(MSG_INVALID_EPOCH, text);
    return;
  }
  epoch_given = true;
  epoch_value = static_cast<int32_t>(value);
}

int32_t intake_time() { return epoch_given ? epoch_value : host_time(); }

// Measures and enters one file that has been opened and rewound.
void enter_file(const char* path, Stream* file, int first_byte) {
  int32_t time = intake_time();
  uint16_t type = static_cast<uint16_t>(first_byte < 0 ? 0 : first_byte);
  int64_t size = 0;
  switch (classify(first_byte)) {
    case Intake::REFUSED:
      report(MSG_INVALID_TYPE, path);
      break;
    case Intake::STORED:
      size = file_length(file);
      break;
    case Intake::COMPILED:
      type = 0;
      size = compile_source(file, nullptr, 0);
      break;
  }
  if (size > MEMBER_LIMIT) {
    report(MSG_FILE_TOO_LARGE, path);
    return;
  }
  add_member(path, type, time, static_cast<int32_t>(size), 1, 0);
}

}  // namespace

void forget_source_date_epoch() {
  epoch_read = false;
  epoch_given = false;
  epoch_value = 0;
}

void take_in_file(const char* path) {
  Stream* file = stream_open_read(path);
  if (file == nullptr) {
    report(MSG_CANNOT_OPEN, path);
    return;
  }
  if (!epoch_read) read_source_date_epoch();
  if (error_count == 0) {
    unsigned char byte;
    int first_byte = stream_read(file, &byte, 1) == 1 ? byte : -1;
    stream_seek(file, 0);
    enter_file(path, file, first_byte);
  }
  if (stream_error(file)) report(MSG_READ_ERROR, path);
  stream_close(file);
}

namespace {

// Takes in the matches of one search from the `skip`-th on, as many as a count finds
// (at most 32,000); returns that count, 0 or less when there were none.
int take_in_matches(const char* dir, const char* pattern, int skip) {
  int count = find_files(nullptr, skip, 32767, dir, 3, pattern);
  if (count <= 0) return count;
  char** names = static_cast<char**>(calloc(static_cast<size_t>(count) + 1, sizeof *names));
  if (names == nullptr) return 0;
  find_files(names, skip, count, dir, 3, pattern);
  for (char** name = names; *name != nullptr; ++name) {
    take_in_file(full_path(compose_name(32, *name, {dir})));
    free(*name);
  }
  free(names);
  return count;
}

}  // namespace

void expand_argument(const char* argument) {
  char* dir = text_copy(compose_name(68, argument));
  char* pattern = text_copy(compose_name(16, argument));
  // A count stops at 32,000 names; a pattern that matches more is taken in by the
  // next 32,000 after those, and so on, so that no match is left out unsaid.
  if (dir != nullptr && pattern != nullptr) {
    int skip = 0, count;
    while ((count = take_in_matches(dir, pattern, skip)) >= FIND_COUNT_LIMIT) skip += count;
  }
  free(dir);
  free(pattern);
}

void update_command(const char* library_path, char** names) {
  char work_path[NAME_BUFFER_SIZE];
  copy_max(work_path, temp_name("ltmp"), NAME_BUFFER_SIZE - 1);
  Stream* work = stream_create_work(work_path);
  if (work == nullptr) {
    report(MSG_CANNOT_OPEN, work_path);
    return;
  }
  LibraryLock lock;
  lock.acquire(library_path);
  Stream* library = stream_open_read(library_path);
  if (library != nullptr) {
    load_directory(library_path, library);
  } else if (errno != ENOENT) {
    // Only a library that does not exist is a new one. One that exists but cannot be
    // read must not be replaced by a library of the new files alone.
    report(MSG_CANNOT_OPEN, library_path);
  }
  for (char** name = names; *name != nullptr; ++name) expand_argument(*name);
  test_hook("after-intake");
  finish_rewrite(library_path, library, work, work_path);
}

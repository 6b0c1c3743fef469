// Work-file names, unique files, and the replacement of a library by its work file.
//
// The host's rename replaces its target in one step, so nothing here ever removes the
// target first: the target names the old file until the new one takes its place.
#include "filenames/work_files.h"

#include <cerrno>
#include <cstring>

#include "filenames/compose_name.h"
#include "platform/dos_files.h"
#include "platform/host_clock.h"

namespace {

constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr size_t COPY_BUFFER_SIZE = 1024;
constexpr long COUNTER_VALUES = 0x10000;

char work_name[14];
UniqueNames run_unique_names;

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

char* make_unique(char* path) { return make_unique_with(run_unique_names, path); }

char* make_unique_with(UniqueNames& names, char* path) {
  if (!names.started) {
    names.started = true;
    names.counter = process_number();
  }
  char name[NAME_BUFFER_SIZE];
  compose_name_into(name, 21, path);
  size_t length = strlen(name);
  char* digits = name + (length >= 4 ? length - 4 : 0);
  char candidate[NAME_BUFFER_SIZE];
  ++names.counter;
  // Every number once at most: a directory that holds all of them must not hang the run.
  for (long tries = 0; tries < COUNTER_VALUES; ++tries) {
    --names.counter;
    four_hex_digits(names.counter, digits);
    compose_name_into(candidate, 128, path, {name});
    if (file_exists(candidate)) continue;
    if (create_new_file(candidate) == 0) return strcpy(path, candidate);
    if (errno != EEXIST) return nullptr;
    // Another run made that name since the existence test: try the next number.
  }
  return nullptr;
}

int copy_over(const char* src, const char* dst) {
  Stream* in = stream_open_read(src);
  if (in == nullptr) return -1;
  char copy_path[NAME_BUFFER_SIZE];
  compose_name_into(copy_path, 132, dst, {"fcpyXXXX"});
  // Without a file of our own there is nothing safe to write into: the bare template
  // name may be someone else's file.
  int result = make_unique(copy_path) != nullptr ? write_copy(in, src, copy_path) : -1;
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

int replace_file(const char* src, const char* dst) {
  if (strcmp(src, dst) == 0) return 0;
  if (rename_file(src, dst) == 0) {
    sync_directory_of(dst);  // as in copy_over: the replacement has happened
    return 0;
  }
  if (copy_over(src, dst) != 0) return -1;
  remove_file(src);
  return 0;
}

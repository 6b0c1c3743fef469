// The library writer, the rewrite cycle and the `d` command.
#include "archive/writer.h"

#include <cstdlib>

#include "archive/directory.h"
#include "archive/library_format.h"
#include "archive/listing.h"
#include "archive/streams.h"
#include "compiler/encoder.h"
#include "driver/interrupt.h"
#include "driver/report.h"
#include "filenames/compose_name.h"
#include "filenames/work_files.h"
#include "platform/faults.h"
#include "platform/library_lock.h"

namespace {

// The file the library has to be at most: its positions are signed 32-bit numbers.
constexpr int64_t LIBRARY_LIMIT = 2147483647;

// The length the new library would have, reckoned in 64 bits.
int64_t data_size(const Member* member) {
  if (member == nullptr) return 0;
  return data_size(member->left) + member->entry.size + data_size(member->right);
}

void write_header(Stream* work) {
  unsigned char header[HEADER_SIZE];
  encode_header(LibraryHeader{LIBRARY_MAGIC, member_tree.member_count}, header);
  stream_write(work, header, sizeof header);
}

// Produces a member's data from its file: compiled for a text source, else copied.
void write_from_file(Stream* work, Member* member) {
  list_member(member);
  Stream* source = stream_open_read(member->source_path);
  if (source == nullptr) {
    report(MSG_CANNOT_OPEN, member->source_path);
    return;
  }
  if (error_count == 0) {
    int64_t produced = member->entry.type == 0
                           ? compile_source(source, work, seed_of_path(member->source_path))
                           : copy_file(source, work);
    if (produced != member->entry.size) report(MSG_SYNC_ERROR, member->source_path);
  }
  if (stream_error(source)) report(MSG_READ_ERROR, member->source_path);
  stream_close(source);
}

// Copies a loaded member's data from the old library. An offset that cannot be
// reached (negative, from a damaged directory) is a read error on the library.
void write_from_library(Stream* old, Stream* work, const Member* member) {
  if (stream_seek(old, member->old_offset) != 0) {
    stream_mark_error(old);
    return;
  }
  copy_bytes(old, work, member->entry.size);
}

// Closes the work file after flushing it to stable storage, with the permission bits
// the library will have. False when any of it failed.
bool close_work_file(Stream* work, const char* library_path) {
  unsigned mode;
  if (file_mode(library_path, &mode) != 0) mode = new_file_mode();
  bool ok = stream_set_mode(work, mode) == 0;
  ok = stream_sync(work) == 0 && ok;
  return stream_close(work) == 0 && ok;
}

// Lets the work file take the library's place. Interrupts wait until it is done, so
// that the library is always either the old one or the complete new one. A work path
// that no longer names the file this run wrote is not renamed, nor removed: the file
// there is not this run's.
void replace_library(const char* library_path, const char* work_path) {
  test_hook("before-replace");
  hold_interrupts();
  bool own = work_file_in_place(work_path) != 0;
  bool replaced = own && replace_file(work_path, library_path) == 0;
  if (!replaced) {
    report(MSG_CANNOT_REPLACE, library_path);
    if (own) remove_file(work_path);
    report(MSG_NOT_ALTERED, nullptr);
  }
  release_work_file();
  release_interrupts();
  if (replaced) test_hook("after-replace");
}

}  // namespace

uint16_t seed_of_path(const char* source_path) {
  uint16_t seed = 0;
  for (const char* p = source_path; *p != '\0'; ++p)
    seed = static_cast<uint16_t>(seed + static_cast<signed char>(*p));
  return seed;
}

void write_library(Stream* old, Stream* work) {
  int32_t count = member_tree.member_count;
  int64_t length = HEADER_SIZE + int64_t{DIR_ENTRY_SIZE} * count + data_size(member_tree.root);
  if (length > LIBRARY_LIMIT) report(MSG_LIBRARY_TOO_LARGE, nullptr);
  if (error_count == 0) write_header(work);
  int32_t position = HEADER_SIZE + DIR_ENTRY_SIZE * count;
  write_directory(work, &member_tree.root, position);
  write_member_data(old, work, &member_tree.root);
  while (member_tree.root != nullptr) {
    Member* member = member_tree.root;
    tree_remove(member, &member_tree.root, compare_members);
    --member_tree.member_count;
    free_member(member);
  }
}

void write_directory(Stream* work, Member* const* link, int32_t& position) {
  Member* member = *link;
  if (member == nullptr) return;
  write_directory(work, &member->left, position);
  member->entry.offset = position;
  // Offsets are reckoned in 32 bits; a damaged size must wrap, not overflow.
  position = static_cast<int32_t>(static_cast<uint32_t>(position) +
                                  static_cast<uint32_t>(member->entry.size));
  if (error_count == 0) {
    unsigned char bytes[DIR_ENTRY_SIZE];
    encode_entry(member->entry, bytes);
    stream_write(work, bytes, sizeof bytes);
  }
  write_directory(work, &member->right, position);
}

void write_member_data(Stream* old, Stream* work, Member* const* link) {
  Member* member = *link;
  if (member == nullptr) return;
  write_member_data(old, work, &member->left);
  if (member->from_file)
    write_from_file(work, member);
  else
    write_from_library(old, work, member);
  write_member_data(old, work, &member->right);
}

void delete_members(char** names) {
  Member key{};
  for (char** name = names; *name != nullptr; ++name) {
    member_name_of(*name, key.entry.name);
    Member* found = tree_find(&key, member_tree.root, compare_members);
    if (found == nullptr) {
      report(MSG_NOT_IN_LIBRARY, key.entry.name);
      continue;
    }
    if (error_count != 0) continue;
    tree_remove(found, &member_tree.root, compare_members);
    --member_tree.member_count;
    free_member(found);
  }
}

void finish_rewrite(const char* library_path, Stream* library, Stream* work,
                    const char* work_path) {
  write_library(library, work);
  if (library != nullptr) {
    if (stream_error(library)) report(MSG_READ_ERROR, library_path);
    stream_close(library);
  }
  if (!close_work_file(work, library_path)) report(MSG_WRITE_ERROR, work_path);
  if (error_count == 0) {
    replace_library(library_path, work_path);
  } else {
    if (work_file_in_place(work_path)) remove_file(work_path);
    release_work_file();
    report(MSG_NOT_ALTERED, nullptr);
  }
}

void delete_command(const char* library_path, char** names) {
  LibraryLock lock;
  lock.acquire(library_path);
  Stream* library = stream_open_read(library_path);
  if (library == nullptr) {
    report(MSG_CANNOT_OPEN, library_path);
    return;
  }
  char work_path[NAME_BUFFER_SIZE];
  copy_max(work_path, temp_name("ltmp"), NAME_BUFFER_SIZE - 1);
  Stream* work = stream_create_work(work_path);
  if (work == nullptr) {
    stream_close(library);
    report(MSG_CANNOT_OPEN, work_path);
    return;
  }
  load_directory(library_path, library);
  delete_members(names);
  finish_rewrite(library_path, library, work, work_path);
}

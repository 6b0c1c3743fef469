// The library writer, the rewrite cycle and the `d` command.
#include "archive/writer.h"

#include <cstdlib>

#include "archive/directory.h"
#include "archive/kept_member.h"
#include "archive/listing.h"
#include "common/diagnostics.h"
#include "common/library_format.h"
#include "compiler/encoder.h"
#include "platform/file_marks.h"
#include "platform/library_lock.h"
#include "platform/stream_copy.h"
#include "rewrite/work_file.h"

namespace {

// The length the new library would have, reckoned in 64 bits.
int64_t data_size(const Member* member) {
  if (member == nullptr) return 0;
  return data_size(member->left) + member->entry.size + data_size(member->right);
}

void write_header(const Run& run, Stream* work) {
  unsigned char header[HEADER_SIZE];
  encode_header(LibraryHeader{LIBRARY_MAGIC, run.members.member_count}, header);
  stream_write(work, header, sizeof header);
}

// Writes a member that the intake kept, when its file is still the one it was made
// of; true when that was so. What the file would give now is what it gave then, so
// there is nothing to open and nothing that could differ from the size recorded.
bool write_kept(Run& run, Stream* work, Member* member) {
  KeptMember* kept = member->kept;
  member->kept = nullptr;
  bool unchanged = kept != nullptr && file_still_marked(kept->mark);
  if (unchanged && run.diagnostics.error_count == 0)
    stream_write(work, kept->bytes.data, kept->bytes.size);
  free_kept_member(kept);
  return unchanged;
}

// Produces a member's data from its file: compiled for a text source, else copied.
// A member kept from the intake is written from memory while its file is unchanged.
void write_from_file(Run& run, Stream* work, Member* member) {
  list_member(run, member);
  if (write_kept(run, work, member)) return;
  Stream* source = stream_open_read(member->source_path);
  if (source == nullptr) {
    report(run.diagnostics, MSG_CANNOT_OPEN, member->source_path);
    return;
  }
  if (run.diagnostics.error_count == 0) {
    int64_t produced = member->entry.type == 0
                           ? compile_source(source, work, seed_of_path(member->source_path))
                           : copy_file(source, work);
    if (produced != member->entry.size)
      report(run.diagnostics, MSG_SYNC_ERROR, member->source_path);
  }
  if (stream_error(source)) report(run.diagnostics, MSG_READ_ERROR, member->source_path);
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

}  // namespace

uint16_t seed_of_path(const char* source_path) {
  uint16_t seed = 0;
  for (const char* p = source_path; *p != '\0'; ++p)
    seed = static_cast<uint16_t>(seed + static_cast<signed char>(*p));
  return seed;
}

void write_library(Run& run, Stream* old, Stream* work) {
  int32_t count = run.members.member_count;
  int64_t length = static_cast<int64_t>(entry_position(count)) + data_size(run.members.root);
  if (length > MAX_LIBRARY_SIZE) report(run.diagnostics, MSG_LIBRARY_TOO_LARGE, nullptr);
  if (run.diagnostics.error_count == 0) write_header(run, work);
  int32_t position = static_cast<int32_t>(entry_position(count));
  write_directory(run, work, &run.members.root, position);
  write_member_data(run, old, work, &run.members.root);
  discard_members(run.members);
}

void write_directory(Run& run, Stream* work, Member* const* link, int32_t& position) {
  Member* member = *link;
  if (member == nullptr) return;
  write_directory(run, work, &member->left, position);
  member->entry.offset = position;
  // Offsets are reckoned in 32 bits; a damaged size must wrap, not overflow.
  position = static_cast<int32_t>(static_cast<uint32_t>(position) +
                                  static_cast<uint32_t>(member->entry.size));
  if (run.diagnostics.error_count == 0) {
    unsigned char bytes[DIR_ENTRY_SIZE];
    encode_entry(member->entry, bytes);
    stream_write(work, bytes, sizeof bytes);
  }
  write_directory(run, work, &member->right, position);
}

void write_member_data(Run& run, Stream* old, Stream* work, Member* const* link) {
  Member* member = *link;
  if (member == nullptr) return;
  write_member_data(run, old, work, &member->left);
  if (member->from_file)
    write_from_file(run, work, member);
  else
    write_from_library(old, work, member);
  write_member_data(run, old, work, &member->right);
}

void delete_members(Run& run, char** names) {
  Member key{};
  for (char** name = names; *name != nullptr; ++name) {
    member_name_of(*name, key.entry.name);
    Member* found = tree_find(&key, run.members.root, compare_members);
    if (found == nullptr) {
      report(run.diagnostics, MSG_NOT_IN_LIBRARY, key.entry.name);
      continue;
    }
    if (run.diagnostics.error_count != 0) continue;
    drop_member(run.members, found);
  }
}

void finish_rewrite(Run& run, const char* library_path, const std::string& library_host,
                    Stream* library) {
  write_library(run, library, run.work.stream);
  if (library != nullptr) {
    if (stream_error(library)) report(run.diagnostics, MSG_READ_ERROR, library_path);
    stream_close(library);
  }
  finish_work_file(run.work, library_path, library_host, run.diagnostics);
}

void delete_command(Run& run, const char* library_path, char** names) {
  LibraryLock lock;
  lock.acquire(library_path);
  std::string library_host;
  Stream* library = stream_open_library(library_path, library_host);
  if (library == nullptr) {
    report(run.diagnostics, MSG_CANNOT_OPEN, library_path);
    return;
  }
  if (!create_work_file(run.work, run.diagnostics)) {
    stream_close(library);
    return;
  }
  load_directory(run, library_path, library);
  delete_members(run, names);
  finish_rewrite(run, library_path, library_host, library);
}

// The `t` and `x` commands. Each opens the library for reading, loads its directory
// and then lists or extracts; neither changes the library. Extraction moves member
// data through copy_bytes, 512 bytes at a time.
#include "archive/read_commands.h"

#include "archive/directory.h"
#include "archive/listing.h"
#include "archive/streams.h"
#include "driver/report.h"

namespace {

// Copies one member's data to the file named by `argument`; reports a failed open or
// close of that file, and then a read error on the library.
void extract_one(const Member& member, const char* argument, const char* library_path,
                 Stream* library) {
  // Emptying the output file must never empty the library being read.
  Stream* out = stream_is_file(library, argument) ? nullptr : stream_open_write(argument);
  if (out == nullptr) {
    report(MSG_CANNOT_OPEN, argument);
    return;
  }
  // Data that cannot be reached (a damaged, negative offset) is a read error on the
  // library, not an empty member.
  if (member.old_offset < 0 || stream_seek(library, member.old_offset) != 0)
    stream_mark_error(library);
  else
    copy_bytes(library, out, member.entry.size);
  if (stream_close(out) != 0)
    report(MSG_WRITE_ERROR, argument);
  else if (stream_error(library))
    report(MSG_READ_ERROR, library_path);
}

}  // namespace

void table_command(const char* library_path, char** names) {
  Stream* library = stream_open_read(library_path);
  if (library == nullptr) {
    report(MSG_CANNOT_OPEN, library_path);
    return;
  }
  load_directory(library_path, library);
  if (stream_error(library)) report(MSG_READ_ERROR, library_path);
  stream_close(library);
  if (error_count != 0) return;
  if (names[0] == nullptr)
    list_all(&member_tree.root);
  else
    list_named(names);
}

void extract_command(const char* library_path, char** names) {
  Stream* library = stream_open_read(library_path);
  if (library == nullptr) {
    report(MSG_CANNOT_OPEN, library_path);
    return;
  }
  load_directory(library_path, library);
  extract_members(library_path, library, names);
  stream_close(library);
}

void extract_members(const char* library_path, Stream* library, char** names) {
  Member key = {};
  for (char** name = names; *name != nullptr; ++name) {
    member_name_of(*name, key.entry.name);
    const Member* found = tree_find(&key, member_tree.root, compare_members);
    if (found == nullptr) {
      report(MSG_NOT_IN_LIBRARY, key.entry.name);
      continue;
    }
    if (error_count != 0) continue;
    extract_one(*found, *name, library_path, library);
  }
}

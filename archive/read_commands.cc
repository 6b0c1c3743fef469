// The `t` and `x` commands. Each opens the library for reading, loads its directory
// and then lists or extracts; neither changes the library. Extraction moves member
// data through copy_bytes, 512 bytes at a time.
#include "archive/read_commands.h"

#include <string>

#include "archive/directory.h"
#include "archive/listing_line.h"
#include "common/diagnostics.h"
#include "platform/host/stream_copy.h"

namespace {

// Copies one member's data to the file named by `argument`; reports a failed open or
// close of that file, and then a read error on the library.
void extract_one(Run& run, const Member& member, const char* argument, const char* library_path,
                 Stream* library) {
  // Emptying the output file must never empty the library being read.
  Stream* out = stream_is_file(library, argument) ? nullptr : stream_open_write(argument);
  if (out == nullptr) {
    report(run.diagnostics, MSG_CANNOT_OPEN, argument);
    return;
  }
  // Data that cannot be reached (a damaged, negative offset) is a read error on the
  // library, not an empty member.
  if (member.old_offset < 0 || stream_seek(library, member.old_offset) != 0)
    stream_mark_error(library);
  else
    copy_bytes(library, out, member.entry.size);
  if (stream_close(out) != 0)
    report(run.diagnostics, MSG_WRITE_ERROR, argument);
  else if (stream_error(library))
    report(run.diagnostics, MSG_READ_ERROR, library_path);
}

// Opens the run's library for reading and loads its directory into the run's member
// tree, the one way in of `t` and `x`. The stream, or null after reporting that the
// library cannot be opened; whether loading met a read error is the stream's to tell.
Stream* open_and_load(Run& run, const char* library_path) {
  std::string library_host;
  Stream* library = open_library(run, library_path, library_host);
  if (library == nullptr) {
    report(run.diagnostics, MSG_CANNOT_OPEN, library_path);
    return nullptr;
  }
  load_directory(run, library_path, library);
  return library;
}

}  // namespace

void table_command(Run& run, const char* library_path, char** names) {
  Stream* library = open_and_load(run, library_path);
  if (library == nullptr) return;
  if (stream_error(library)) report(run.diagnostics, MSG_READ_ERROR, library_path);
  stream_close(library);
  if (run.diagnostics.error_count != 0) return;
  if (names[0] == nullptr)
    list_all(run, &run.members.root);
  else
    list_named(run, names);
}

void extract_command(Run& run, const char* library_path, char** names) {
  Stream* library = open_and_load(run, library_path);
  if (library == nullptr) return;
  extract_members(run, library_path, library, names);
  stream_close(library);
}

void extract_members(Run& run, const char* library_path, Stream* library, char** names) {
  Member key = {};
  for (char** name = names; *name != nullptr; ++name) {
    member_name_of(*name, key.entry.name);
    const Member* found = tree_find(&key, run.members.root, compare_members);
    if (found == nullptr) {
      report(run.diagnostics, MSG_NOT_IN_LIBRARY, key.entry.name);
      continue;
    }
    if (run.diagnostics.error_count != 0) continue;
    extract_one(run, *found, *name, library_path, library);
  }
}

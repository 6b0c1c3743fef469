// Loading a library's directory and entering members into the member tree.
#include "archive/directory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/chars.h"
#include "common/diagnostics.h"
#include "common/text_copy.h"
#include "filenames/compose_name.h"
#include "platform/dos/dos_paths.h"

namespace {

// The member of the fresh member's name, or null. A library's directory is stored
// in name order, so while it loads each name is greater than every one before it:
// compared with the greatest member first, such a name needs no search.
Member* member_named_like(const MemberTree& tree, const Member* fresh) {
  const Member* greatest = tree.root;
  if (greatest == nullptr) return nullptr;
  while (greatest->right != nullptr) greatest = greatest->right;
  if (compare_members(fresh, greatest) > 0) return nullptr;
  return tree_find(fresh, tree.root, compare_members);
}

// Drops a loaded member of the new member's name, or refuses the new one (null after
// the report). Returns the new member otherwise.
Member* make_room_for(Run& run, Member* fresh, const char* path) {
  MemberTree& tree = run.members;
  Member* existing = member_named_like(tree, fresh);
  if (existing != nullptr && existing->from_file == 1) {
    report(run.diagnostics, MSG_DUPLICATE_NAME, fresh->entry.name);
    free(fresh);
    return nullptr;
  }
  if (existing != nullptr) {
    tree_remove(existing, &tree.root, compare_members);
    --tree.member_count;
    free_member(existing);
  } else if (tree.member_count >= MAX_MEMBERS) {
    report(run.diagnostics, MSG_TOO_MANY_MEMBERS, path);
    free(fresh);
    return nullptr;
  }
  return fresh;
}

// True when compose_name with the flag word 16 gives `path` back as it is: no drive
// or directory, at most 8 characters before its last '.' and 3 after it. Every name
// stored in a library is of this kind, and loading one reduces each of them.
bool is_plain_name(const char* path) {
  const char* dot = nullptr;
  const char* p = path;
  for (; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\' || *p == ':' || p - path > 12) return false;
    if (*p == '.') dot = p;
  }
  if (dot == nullptr) return p - path <= 8;
  return dot - path <= 8 && p - dot - 1 <= 3;
}

}  // namespace

char* member_name_of(const char* path, char out[MEMBER_NAME_SIZE]) {
  if (is_plain_name(path)) {
    copy_max(out, path, MEMBER_NAME_SIZE - 1);
  } else {
    char composed[NAME_BUFFER_SIZE];
    compose_name_into(composed, COMPOSE_MEMBER_NAME, path);
    copy_max(out, composed, MEMBER_NAME_SIZE - 1);
  }
  for (char* p = out; *p != '\0'; ++p) *p = static_cast<char>(char_lower(char_of(*p)));
  return out;
}

Member* add_member(Run& run, const char* path, uint16_t type, int32_t time, int32_t size,
                   uint16_t from_file, int32_t old_offset) {
  Member* fresh = static_cast<Member*>(calloc(1, sizeof(Member)));
  if (fresh == nullptr) {
    report(run.diagnostics, MSG_NO_MEMORY, nullptr);
    return nullptr;
  }
  member_name_of(path, fresh->entry.name);
  fresh->entry.type = type;
  if (make_room_for(run, fresh, path) == nullptr) return nullptr;
  fresh->from_file = from_file;
  fresh->old_offset = old_offset;
  fresh->entry.size = size;
  fresh->entry.time = time;
  fresh->source_path = text_copy(path);
  if (fresh->source_path == nullptr) {
    free(fresh);
    report(run.diagnostics, MSG_NO_MEMORY, nullptr);
    return nullptr;
  }
  tree_insert(fresh, &run.members.root, compare_members);
  ++run.members.member_count;
  return fresh;
}

Stream* open_library(const Run& run, const char* library_path, std::string& host) {
  if (run.library_names_no_file) {
    errno = NAMES_NO_FILE;
    return nullptr;
  }
  return stream_open_library(library_path, host);
}

void load_directory(Run& run, const char* library_path, Stream* stream) {
  unsigned char bytes[DIR_ENTRY_SIZE];
  if (stream_read(stream, bytes, 2) != 2) return;
  if (decode_word(bytes) != LIBRARY_MAGIC) {
    report(run.diagnostics, MSG_INVALID_FORMAT, library_path);
    return;
  }
  if (stream_read(stream, bytes, 2) != 2) return;
  unsigned count = decode_word(bytes);
  for (unsigned i = 0; i < count; ++i) {
    if (stream_read(stream, bytes, DIR_ENTRY_SIZE) != DIR_ENTRY_SIZE) return;
    DirEntry entry = decode_entry(bytes);
    // The stored name up to its first NUL, and never more than its 14 bytes.
    char stored[MEMBER_NAME_SIZE + 1];
    memcpy(stored, entry.name, MEMBER_NAME_SIZE);
    stored[MEMBER_NAME_SIZE] = '\0';
    add_member(run, stored, entry.type, entry.time, entry.size, 0, entry.offset);
  }
}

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
#include "platform/host/large_blocks.h"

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
    drop_member(tree, existing);
  } else if (tree.member_count >= MAX_MEMBERS) {
    report(run.diagnostics, MSG_TOO_MANY_MEMBERS, path);
    free(fresh);
    return nullptr;
  }
  return fresh;
}

// What a character of a name asks of the reduction in copy_plain_name, and the
// character it becomes: most stay as they are; A to Z are lowered; the last '.' is
// remembered; the terminator ends the name, and a drive or directory separator ends
// the plain way.
enum NameCharacter : unsigned char { KEEP, LOWER, DOT, END, SEPARATOR };

struct NameCharacters {
  NameCharacter kind[256];
  unsigned char lowered[256];
  constexpr NameCharacters() : kind(), lowered() {
    for (int c = 0; c < 256; ++c) lowered[c] = static_cast<unsigned char>(c);
    for (int c = 'A'; c <= 'Z'; ++c) {
      kind[c] = LOWER;
      lowered[c] = static_cast<unsigned char>(char_lower(static_cast<int16_t>(c)));
    }
    kind[static_cast<unsigned char>('.')] = DOT;
    kind[0] = END;
    for (unsigned char c : {'/', '\\', ':'}) kind[c] = SEPARATOR;
  }
};
constexpr NameCharacters NAME_CHARACTERS;

// Sets `out` to `path` with A to Z turned into a to z, when compose_name with the flag
// word 16 gives `path` back as it is: no drive or directory, at most 8 characters
// before its last '.' and 3 after it. Every name stored in a library is of this kind,
// and loading one reduces each of them, in this one scan. `lowered` tells whether a
// letter was lowered. False otherwise, with `out` spoilt.
bool copy_plain_name(const char* path, char out[MEMBER_NAME_SIZE], bool& lowered) {
  int dot = -1;
  lowered = false;
  for (int length = 0; length < MEMBER_NAME_SIZE; ++length) {
    unsigned char c = static_cast<unsigned char>(path[length]);
    NameCharacter kind = NAME_CHARACTERS.kind[c];
    out[length] = static_cast<char>(NAME_CHARACTERS.lowered[c]);
    if (kind == KEEP) continue;
    if (kind == LOWER) {
      lowered = true;
    } else if (kind == DOT) {
      dot = length;
    } else if (kind == END) {
      return dot < 0 ? length <= 8 : dot <= 8 && length - dot - 1 <= 3;
    } else {
      return false;
    }
  }
  return false;
}

}  // namespace

char* member_name_of(const char* path, char out[MEMBER_NAME_SIZE]) {
  bool lowered = false;
  if (copy_plain_name(path, out, lowered)) return out;
  // The scan may have left characters that the reduced name does not cover; the bytes
  // after a member name's terminator are NUL, as the library stores them.
  memset(out, 0, MEMBER_NAME_SIZE);
  char composed[NAME_BUFFER_SIZE];
  compose_name_into(composed, COMPOSE_MEMBER_NAME, path);
  copy_max(out, composed, MEMBER_NAME_SIZE - 1);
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

namespace {

// The stored name of an entry up to its first NUL, and never more than its 14 bytes.
constexpr int STORED_NAME_SIZE = MEMBER_NAME_SIZE + 1;

void stored_name_of(const DirEntry& entry, char stored[STORED_NAME_SIZE]) {
  memcpy(stored, entry.name, MEMBER_NAME_SIZE);
  stored[MEMBER_NAME_SIZE] = '\0';
}

// Entries read from the library at a time by the loading in one pass.
constexpr unsigned ENTRIES_PER_READ = 256;

// The block for `count` loaded members: their records, which are all filled, then
// room for the stored name of each, which only a name that is not already a member
// name (capitals, a directory) takes up; the rest of that room is never touched. Null
// without memory.
Member* new_member_block(unsigned count) {
  return static_cast<Member*>(
      allocate_large_block(count * (sizeof(Member) + STORED_NAME_SIZE), count * sizeof(Member)));
}

// Makes record `index` of the block a loaded member of `entry`, as add_member would:
// the reduced name, the entry's values, and the stored name as its source path.
void fill_loaded(Member* block, unsigned count, unsigned index, const DirEntry& entry) {
  Member& member = block[index];
  member = Member{};
  member.in_block = 1;
  char stored[STORED_NAME_SIZE];
  stored_name_of(entry, stored);
  bool lowered = false;
  bool plain = copy_plain_name(stored, member.entry.name, lowered);
  if (!plain) member_name_of(stored, member.entry.name);
  member.entry.type = entry.type;
  member.entry.time = entry.time;
  member.entry.size = entry.size;
  member.old_offset = entry.offset;
  if (plain && !lowered) {  // the stored name is its member name
    member.source_path = member.entry.name;
    return;
  }
  char* room = reinterpret_cast<char*>(block + count) + index * STORED_NAME_SIZE;
  memcpy(room, stored, STORED_NAME_SIZE);
  member.source_path = room;
}

// Reads up to `count` entries into the block; returns how many were complete. The
// stream is read as the entry-by-entry loading reads it, only in longer pieces.
unsigned read_entries(Stream* stream, unsigned count, Member* block) {
  unsigned char bytes[ENTRIES_PER_READ * DIR_ENTRY_SIZE];
  unsigned loaded = 0;
  while (loaded < count) {
    unsigned wanted = count - loaded < ENTRIES_PER_READ ? count - loaded : ENTRIES_PER_READ;
    unsigned got =
        static_cast<unsigned>(stream_read(stream, bytes, wanted * DIR_ENTRY_SIZE) / DIR_ENTRY_SIZE);
    for (unsigned i = 0; i < got; ++i)
      fill_loaded(block, count, loaded + i, decode_entry(bytes + i * DIR_ENTRY_SIZE));
    loaded += got;
    if (got < wanted) break;
  }
  return loaded;
}

// Links `count` members in ascending name order, from `first` on, into a tree of the
// least height, and sets every balance; `height` is set to its height.
Member* build_balanced(Member* first, unsigned count, int& height) {
  if (count == 0) {
    height = 0;
    return nullptr;
  }
  unsigned smaller = (count - 1) / 2;
  Member* middle = first + smaller;
  int left_height = 0, right_height = 0;
  middle->left = build_balanced(first, smaller, left_height);
  middle->right = build_balanced(middle + 1, count - 1 - smaller, right_height);
  middle->balance = static_cast<int16_t>(right_height - left_height);
  height = 1 + (left_height > right_height ? left_height : right_height);
  return middle;
}

// Enters the `loaded` members of the block into the empty tree. As long as the names
// ascend, which they do in every library this tool writes, the tree is built at once;
// from where they stop ascending (an entry out of order, a name that repeats), each is
// entered as add_member enters a loaded member: a later entry of a name replaces the
// earlier one.
void enter_block(MemberTree& tree, Member* block, unsigned loaded) {
  unsigned ascending = loaded == 0 ? 0 : 1;
  while (ascending < loaded && compare_members(&block[ascending - 1], &block[ascending]) < 0)
    ++ascending;
  int height = 0;
  tree.root = build_balanced(block, ascending, height);
  tree.member_count = tree.block_members = static_cast<uint16_t>(ascending);
  for (unsigned i = ascending; i < loaded; ++i) {
    Member* existing = tree_find(&block[i], tree.root, compare_members);
    if (existing != nullptr) drop_member(tree, existing);
    tree_insert(&block[i], &tree.root, compare_members);
    ++tree.member_count;
    ++tree.block_members;
  }
}

// Reads the header: false when nothing is to be loaded (a short file, silently; a wrong
// magic word, reported), else true with the count of entries.
bool read_header(Run& run, const char* library_path, Stream* stream, unsigned& count) {
  unsigned char bytes[HEADER_SIZE];
  if (stream_read(stream, bytes, 2) != 2) return false;
  if (decode_word(bytes) != LIBRARY_MAGIC) {
    report(run.diagnostics, MSG_INVALID_FORMAT, library_path);
    return false;
  }
  if (stream_read(stream, bytes, 2) != 2) return false;
  count = decode_word(bytes);
  return true;
}

void enter_one_by_one(Run& run, Stream* stream, unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    unsigned char bytes[DIR_ENTRY_SIZE];
    if (stream_read(stream, bytes, DIR_ENTRY_SIZE) != DIR_ENTRY_SIZE) return;
    DirEntry entry = decode_entry(bytes);
    char stored[STORED_NAME_SIZE];
    stored_name_of(entry, stored);
    add_member(run, stored, entry.type, entry.time, entry.size, 0, entry.offset);
  }
}

}  // namespace

Stream* open_library(const Run& run, const char* library_path, std::string& host) {
  if (run.library_names_no_file) {
    errno = NAMES_NO_FILE;
    return nullptr;
  }
  return stream_open_library(library_path, host);
}

void load_directory(Run& run, const char* library_path, Stream* stream) {
  unsigned count = 0;
  if (!read_header(run, library_path, stream, count) || count == 0) return;
  // One pass needs an empty tree to build and room for the block; without them the
  // entries go in one by one, which gives the same directory.
  MemberTree& tree = run.members;
  Member* block = nullptr;
  if (tree.root == nullptr && tree.block == nullptr) block = new_member_block(count);
  if (block == nullptr) {
    enter_one_by_one(run, stream, count);
    return;
  }
  tree.block = block;
  enter_block(tree, block, read_entries(stream, count, block));
}

void load_directory_by_insertion(Run& run, const char* library_path, Stream* stream) {
  unsigned count = 0;
  if (read_header(run, library_path, stream, count)) enter_one_by_one(run, stream, count);
}

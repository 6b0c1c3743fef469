// A library file as varcdump reads it: the whole file in memory, and what a reader
// makes of it, the header and every complete directory entry in directory order.
// Nothing here judges the library; verify and the listings do that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/library_format.h"

// The bytes of a library file.
struct LibraryView {
  const unsigned char* bytes = nullptr;
  size_t size = 0;
};

struct LibraryLayout {
  size_t file_size = 0;
  bool has_magic = false;  // the file holds the two bytes of the magic word
  uint16_t magic = 0;
  bool has_count = false;  // and the two of the count
  uint16_t count = 0;
  std::vector<DirEntry> entries;  // the complete entries, at most `count`
};

// The header and the complete entries of `library`, read the way varc loads them.
LibraryLayout read_layout(const LibraryView& library);

// The position of entry `index` in the file.
constexpr size_t entry_position(size_t index) { return HEADER_SIZE + DIR_ENTRY_SIZE * index; }

// The entry's stored name: its bytes up to the first NUL, all 14 when there is none.
std::string stored_name(const DirEntry& entry);

// The member name that varc takes the entry for (member_name_of of the stored name).
std::string reduced_name(const DirEntry& entry);

// True when the entry's data lies within a file of `file_size` bytes.
bool data_inside(const DirEntry& entry, size_t file_size);

// The member name that varc looks up for the command-line name `argument`.
std::string member_name_for(const char* argument);

// The index of the entry that varc finds for the command-line name `argument`: the
// last one whose reduced name is the argument's reduced name (a later entry of the
// same name replaces an earlier one as the directory is loaded); -1 for none.
int find_member(const LibraryLayout& layout, const char* argument);

// The library path of the command-line argument: ".ilf" appended when its last
// component has no '.', as varc does; otherwise as given.
std::string library_path_of(const char* argument);

// Reads the whole file at `path` into `bytes`. False with `problem` (a diagnostic
// without the tool's name, such as "cannot open app.ilf") when it cannot.
bool read_library_file(const std::string& path, std::vector<unsigned char>& bytes,
                       std::string& problem);

// What a reader makes of a library file's header and directory: the magic word, the
// count and every complete directory entry in directory order, read the way varc
// loads them. Only the header and the directory are read; members' data stays in
// the file until a mode needs it. Nothing here judges the library; the check and the
// listings do that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/library_format.h"
#include "dump/library/library_file.h"

struct LibraryLayout {
  size_t file_size = 0;
  bool has_magic = false;  // the file holds the two bytes of the magic word
  uint16_t magic = 0;
  bool has_count = false;  // and the two of the count
  uint16_t count = 0;
  std::vector<DirEntry> entries;  // the complete entries, at most `count`
};

// Reads the header and the complete entries of `file` into `layout`. False when a
// read fails (the file's read_problem says why).
bool read_layout(LibraryFile& file, LibraryLayout& layout);

// The entry's stored name: its bytes up to the first NUL, all 14 when there is none.
std::string stored_name(const DirEntry& entry);

// The member name that varc takes the entry for (member_name_of of the stored name).
std::string reduced_name(const DirEntry& entry);

// True when the entry's data lies within a file of `file_size` bytes.
bool data_inside(const DirEntry& entry, size_t file_size);

// The member name that varc looks up for the command-line name `argument`.
std::string member_name_for(const char* argument);

// The library path of the command-line argument: ".ilf" appended when its last
// component has no '.', as varc does; otherwise as given.
std::string library_path_of(const char* argument);

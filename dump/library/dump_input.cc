// The input of a run, made once before the mode runs.
#include "dump/library/dump_input.h"

bool make_dump_input(LibraryFile& file, DumpInput& input) {
  input.library_path = file.name;
  input.file = &file;
  if (!read_layout(file, input.layout)) return false;
  input.index = index_members(input.layout);
  return true;
}

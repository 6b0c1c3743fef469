// The input of a run, made once before the mode runs, and what every JSON document
// says of it first.
#include "dump/library/dump_input.h"

#include "dump/output/json_list.h"
#include "dump/output/text_escapes.h"

bool make_dump_input(LibraryFile& file, DumpInput& input) {
  input.library_path = file.name;
  input.standard_input = file.standard_input;
  input.file = &file;
  if (!read_layout(file, input.layout)) return false;
  input.index = index_members(input.layout);
  return true;
}

std::string json_opening(const DumpInput& input) {
  std::string library = input.standard_input ? std::string("\"library\": null")
                                             : json_bytes_member("library", input.library_path);
  return "{\n  \"format\": " + std::to_string(JSON_FORMAT) + ",\n  " + library +
         ",\n  \"input\": " + (input.standard_input ? "\"standard input\"" : "\"file\"");
}

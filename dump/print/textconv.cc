// The text of a library: the directory lines, then for each member a heading and its
// source or its dump. A member that cannot be shown as source is dumped instead, with
// the reason in a line of its own; a file that is no library is dumped whole.
#include "dump/print/textconv.h"

#include <cinttypes>
#include <cstdio>

#include "dump/library/member_types.h"
#include "dump/output/text_escapes.h"
#include "dump/output/utc_time.h"
#include "dump/print/hex_dump.h"
#include "dump/print/member_source.h"

namespace {

// Where the text goes: the standard output, until a write fails there.
TextSink output_sink(DumpOutput& output) {
  return [&output](const std::string& piece) {
    put_text(output.out, piece);
    return !output_failed(output);
  };
}

std::string directory_line(const IndexedMember& member, const DirEntry& entry) {
  char utc[UTC_TEXT_LENGTH + 1];
  char line[160];
  snprintf(line, sizeof line, "%-13s  0x%04x  %-22s  %10" PRId32 "  %s\n",
           printable_text(member.name).c_str(), entry.type, type_meaning(entry.type), entry.size,
           format_utc_text(entry.time, utc));
  return line;
}

std::string heading(const IndexedMember& member, const DirEntry& entry) {
  return "\n== " + printable_text(member.name) + ": " + type_meaning(entry.type) + ", " +
         std::to_string(entry.size) + " bytes\n";
}

// A compiled member's source text; false with `why` when it has none.
bool print_source_text(const DumpInput& input, const IndexedMember& indexed, bool& read,
                       std::string& why, DumpOutput& output) {
  CompiledMember member;
  MemberProblem problem;
  read = true;
  if (!open_compiled_member(input, {indexed.name, static_cast<int>(indexed.entry)}, member,
                            problem)) {
    read = input.file->read_problem.empty();
    why = problem.text;
    return false;
  }
  SourceCheck checked = check_member_source(input, member, why);
  if (checked != SOURCE_PRINTS) {
    read = checked != SOURCE_READ_ERROR;
    return false;
  }
  read = write_member_source(input, member, output_sink(output));
  return true;
}

// One member's part of the text. False when the file cannot be read.
bool print_member(const DumpInput& input, const IndexedMember& member, DumpOutput& output) {
  const DirEntry& entry = input.layout.entries[member.entry];
  put_text(output.out, heading(member, entry));
  if (is_compiled_type(entry.type)) {
    bool read = true;
    std::string why;
    if (print_source_text(input, member, read, why, output) || !read) return read;
    put_text(output.out, "(not shown as source: " + why + ")\n");
  }
  if (!data_inside(entry, input.layout.file_size)) {
    put_text(output.out, "(its data lies outside the library file)\n");
    return true;
  }
  return write_hex_dump(*input.file, entry.offset, entry.size, output_sink(output));
}

bool print_library(const DumpInput& input, DumpOutput& output) {
  const LibraryLayout& layout = input.layout;
  std::string count = counted(input.index.members.size(), "member");
  if (layout.entries.size() < layout.count) {
    count += " (the directory is cut short: " + std::to_string(layout.entries.size()) + " of " +
             std::to_string(layout.count) + " entries are in the file)";
  }
  put_text(output.out, count + "\n");
  for (const IndexedMember& member : input.index.members)
    put_text(output.out, directory_line(member, layout.entries[member.entry]));
  for (const IndexedMember& member : input.index.members) {
    if (output_failed(output)) return true;
    if (!print_member(input, member, output)) return false;
  }
  return true;
}

// A file that is not a library, or too short to say: its size and all its bytes.
bool print_other_file(const DumpInput& input, DumpOutput& output) {
  put_text(output.out, "not a library: " + counted(input.layout.file_size, "byte") + "\n");
  return write_hex_dump(*input.file, 0, static_cast<int64_t>(input.layout.file_size),
                        output_sink(output));
}

}  // namespace

int print_textconv(const DumpInput& input, DumpOutput& output) {
  bool library = input.layout.has_magic && input.layout.magic == LIBRARY_MAGIC;
  bool read = library ? print_library(input, output) : print_other_file(input, output);
  if (read) return 0;
  add_error(output, read_error_text(*input.file));
  return 1;
}

// The print mode: the choice of members, then each member's bytes or text handed to
// the standard output as it is read.
#include "dump/print/member_print.h"

#include "dump/library/member_types.h"
#include "dump/output/text_escapes.h"
#include "dump/print/member_source.h"

namespace {

// How one member went: printed, refused with a diagnostic, or the file unreadable.
enum Printed { PRINTED, REFUSED, UNREADABLE };

// The entries asked for, in the order asked (a name asked for twice is printed
// twice, as cat prints a file twice), or every member in name order; -1 for a name
// that is not in the library.
std::vector<MemberChoice> chosen(const DumpInput& input, const std::vector<std::string>& names) {
  std::vector<MemberChoice> choices;
  if (names.empty()) {
    for (const IndexedMember& member : input.index.members)
      choices.push_back({std::string(member.name), static_cast<int>(member.entry)});
    return choices;
  }
  for (const std::string& name : names)
    choices.push_back({name, find_member(input.index, name.c_str())});
  return choices;
}

Printed print_bytes(const DumpInput& input, const DirEntry& entry, DumpOutput& output) {
  std::string name = reduced_name(entry);
  if (!data_inside(entry, input.layout.file_size)) {
    add_error(output, printable_text(name) + ": its data lies outside the library file");
    return REFUSED;
  }
  RangeReader reader;
  start_range(reader, *input.file, entry.offset, entry.size);
  while (!output_failed(output) && refill_range(reader))
    put_text(output.out, reinterpret_cast<const char*>(reader.piece.data()), reader.piece.size());
  return reader.failed ? UNREADABLE : PRINTED;
}

Printed print_source(const DumpInput& input, const MemberChoice& choice, DumpOutput& output) {
  CompiledMember member;
  MemberProblem problem;
  if (!open_compiled_member(input, choice, member, problem)) {
    if (!input.file->read_problem.empty()) return UNREADABLE;
    add_error(output, problem.text);
    return REFUSED;
  }
  std::string why;
  SourceCheck checked = check_member_source(input, member, why);
  if (checked == SOURCE_READ_ERROR) return UNREADABLE;
  if (checked == SOURCE_REFUSED) {
    add_error(output, why);
    return REFUSED;
  }
  bool read = write_member_source(input, member, [&](const std::string& piece) {
    put_text(output.out, piece);
    return !output_failed(output);
  });
  return read ? PRINTED : UNREADABLE;
}

Printed print_one(const DumpInput& input, const MemberChoice& choice, bool as_source,
                  DumpOutput& output) {
  if (choice.entry < 0) {
    add_error(output, printable_text(member_name_for(choice.argument.c_str())) + " not in library");
    return REFUSED;
  }
  const DirEntry& entry = input.layout.entries[choice.entry];
  if (as_source && is_compiled_type(entry.type)) return print_source(input, choice, output);
  return print_bytes(input, entry, output);
}

}  // namespace

int print_members(const DumpInput& input, const PrintRequest& request, DumpOutput& output) {
  if (input.layout.has_magic && input.layout.magic != LIBRARY_MAGIC) {
    add_error(output, "invalid library format on " + input.library_path);
    return 1;
  }
  int status = 0;
  for (const MemberChoice& choice : chosen(input, request.members)) {
    if (output_failed(output)) return 1;
    Printed printed = print_one(input, choice, request.as_source, output);
    if (printed == UNREADABLE) {
      add_error(output, read_error_text(*input.file));
      return 1;
    }
    if (printed == REFUSED) status = 1;
  }
  return status;
}

// The source mode: the choice of members, the headings, and each member's text
// written to the standard output.
#include "dump/print/source_listing.h"

#include "dump/print/member_source.h"

namespace {

// "/* name */" and a continuation. The name shows only bytes that cannot end the
// comment or the line: printable ASCII other than '*', each other byte as '?'.
std::string heading(const std::string& name) {
  std::string shown;
  for (char c : name) shown += c >= ' ' && c < 0x7F && c != '*' ? c : '?';
  return "/* " + shown + " */\\\n";
}

// Prints one chosen member: 0, 1 after a diagnostic, -1 when the file cannot be read.
int print_one(const DumpInput& input, const MemberChoice& choice, bool headed, DumpOutput& output) {
  CompiledMember member;
  MemberProblem problem;
  if (!open_compiled_member(input, choice, member, problem)) {
    if (!input.file->read_problem.empty()) return -1;
    add_error(output, problem.text);
    return 1;
  }
  std::string why;
  SourceCheck checked = check_member_source(input, member, why);
  if (checked == SOURCE_READ_ERROR) return -1;
  if (checked == SOURCE_REFUSED) {
    add_error(output, why);
    return 1;
  }
  if (headed) put_text(output.out, heading(member.name));
  bool read = write_member_source(input, member, [&](const std::string& piece) {
    put_text(output.out, piece);
    return !output_failed(output);
  });
  return read ? 0 : -1;
}

}  // namespace

int print_sources(const DumpInput& input, const std::vector<std::string>& members,
                  DumpOutput& output) {
  int status = 0;
  bool headed = members.size() != 1;
  for (const MemberChoice& choice : chosen_members(input, members)) {
    if (output_failed(output)) return 1;
    int printed = print_one(input, choice, headed, output);
    if (printed < 0) {
      add_error(output, read_error_text(*input.file));
      return 1;
    }
    status |= printed;
  }
  return status;
}

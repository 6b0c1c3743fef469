// The source mode: lookup, decoding and printing of each member, and the headings.
#include "dump/source_listing.h"

#include "dump/compiled_member.h"
#include "dump/source_printer.h"
#include "dump/text_escapes.h"

namespace {

// "/* name */" and a continuation. The name shows only bytes that cannot end the
// comment or the line: printable ASCII other than '*', each other byte as '?'.
std::string heading(const std::string& name) {
  std::string shown;
  for (char c : name) shown += c >= ' ' && c < 0x7F && c != '*' ? c : '?';
  return "/* " + shown + " */\\\n";
}

}  // namespace

int print_sources(const DumpInput& input, const std::vector<std::string>& members,
                  DumpOutput& output) {
  int status = 0;
  for (const std::string& argument : members) {
    CompiledMember member;
    std::string problem;
    std::string text;
    SourceFault fault;
    if (!find_compiled_member(input, argument, member, problem)) {
      add_error(output, problem);
    } else if (!member.whole) {
      add_error(output, printable_text(member.name) + ": " + decode_problem(member));
    } else if (!print_source(member.tokens, text, fault)) {
      add_error(output, printable_text(member.name) +
                            ": cannot be printed as source without loss: " + fault.reason +
                            ", at offset " + std::to_string(fault.offset));
    } else {
      if (members.size() > 1) output.out += heading(member.name);
      output.out += text;
      continue;
    }
    status = 1;
  }
  return status;
}

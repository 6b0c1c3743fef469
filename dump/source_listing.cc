// The source mode: the choice of members, the two walks over each, the headings.
#include "dump/source_listing.h"

#include <utility>

#include "compiler/token_codes.h"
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

// Walks the member's tokens, one read ahead, and hands each to `visit` with whether
// a line end comes after it, while `visit` returns true. Returns how the walk ended:
// STEP_END, STEP_FAULT with `fault`, STEP_READ_ERROR, or STEP_TOKEN when `visit`
// stopped it.
template <typename Visit>
TokenStep walk_tokens(TokenReader& reader, MemberFault& fault, Visit visit) {
  DecodedToken token, next;
  TokenStep step = next_token(reader, token, fault);
  while (step == STEP_TOKEN) {
    TokenStep after = next_token(reader, next, fault);
    if (!visit(token, after == STEP_TOKEN && next.code == TOKEN_NEWLINE)) return STEP_TOKEN;
    std::swap(token, next);
    step = after;
  }
  return step;
}

// The first walk: whether the whole member decodes and prints. A fault of the token
// stream outranks one of the printing, so the walk goes on to the end either way.
// Returns 0 when it prints, 1 after a diagnostic, -1 when the file cannot be read.
int check_member(const DumpInput& input, const CompiledMember& member, DumpOutput& output) {
  TokenReader reader;
  if (!start_member_tokens(input, member, reader)) return -1;
  SourcePrinter printer;
  SourceFault print_fault;
  bool printable = true;
  MemberFault fault;
  TokenStep step = walk_tokens(reader, fault, [&](const DecodedToken& token, bool line_end) {
    printable = printable && print_next_token(printer, token, line_end, print_fault);
    printer.out.text.clear();
    return true;
  });
  std::string shown = printable_text(member.name);
  if (step == STEP_READ_ERROR) return -1;
  if (step == STEP_FAULT) {
    add_error(output, shown + ": " + fault_text(fault));
    return 1;
  }
  if (printable) return 0;
  add_error(output, shown + ": cannot be printed as source without loss: " + print_fault.reason +
                        ", at offset " + std::to_string(print_fault.offset));
  return 1;
}

// The second walk: the text, written as it is made. False when the file cannot be read.
bool print_member(const DumpInput& input, const CompiledMember& member, DumpOutput& output) {
  TokenReader reader;
  if (!start_member_tokens(input, member, reader)) return false;
  SourcePrinter printer;
  SourceFault print_fault;
  MemberFault fault;
  TokenStep step = walk_tokens(reader, fault, [&](const DecodedToken& token, bool line_end) {
    print_next_token(printer, token, line_end, print_fault);
    put_text(output.out, printer.out.text);
    printer.out.text.clear();
    return !output_failed(output);
  });
  if (step == STEP_READ_ERROR) return false;
  finish_source(printer);
  put_text(output.out, printer.out.text);
  return true;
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
  int checked = check_member(input, member, output);
  if (checked != 0) return checked;
  if (headed) put_text(output.out, heading(member.name));
  return print_member(input, member, output) ? 0 : -1;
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

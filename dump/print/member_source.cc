// The two walks over a member's tokens, one read ahead so that the printer knows
// whether a line end follows each token.
#include "dump/print/member_source.h"

#include <utility>

#include "compiler/token_codes.h"
#include "dump/output/text_escapes.h"
#include "dump/print/source_printer.h"

namespace {

// Walks the member's tokens, one read ahead, and hands each to `visit` with whether
// a line end comes after it, while `visit` returns true. Returns how the walk ended:
// STEP_END, STEP_FAULT with `fault`, STEP_READ_ERROR, or STEP_TOKEN when `visit`
// stopped it.
template <typename Visit>
TokenStep walk_tokens(TokenReader& reader, DecodeFault& fault, Visit visit) {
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

}  // namespace

SourceCheck check_member_source(const DumpInput& input, const CompiledMember& member,
                                std::string& why) {
  TokenReader reader;
  if (!start_member_tokens(input, member, reader)) return SOURCE_READ_ERROR;
  SourcePrinter printer;
  SourceFault print_fault;
  bool printable = true;
  DecodeFault fault;
  TokenStep step = walk_tokens(reader, fault, [&](const DecodedToken& token, bool line_end) {
    printable = printable && print_next_token(printer, token, line_end, print_fault);
    printer.out.text.clear();
    return true;
  });
  std::string shown = printable_text(member.name);
  if (step == STEP_READ_ERROR) return SOURCE_READ_ERROR;
  if (step == STEP_FAULT) {
    why = shown + ": " + stream_fault_text(fault);
    return SOURCE_REFUSED;
  }
  if (printable) return SOURCE_PRINTS;
  why = shown + ": cannot be printed as source without loss: " + print_fault.reason +
        ", at offset " + std::to_string(print_fault.offset);
  return SOURCE_REFUSED;
}

bool write_member_source(const DumpInput& input, const CompiledMember& member,
                         const TextSink& sink) {
  TokenReader reader;
  if (!start_member_tokens(input, member, reader)) return false;
  SourcePrinter printer;
  SourceFault print_fault;
  DecodeFault fault;
  TokenStep step = walk_tokens(reader, fault, [&](const DecodedToken& token, bool line_end) {
    print_next_token(printer, token, line_end, print_fault);
    bool going = sink(printer.out.text);
    printer.out.text.clear();
    return going;
  });
  if (step == STEP_READ_ERROR) return false;
  if (step == STEP_TOKEN) return true;  // the sink stopped it
  finish_source(printer);
  sink(printer.out.text);
  return true;
}

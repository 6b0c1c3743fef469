// A compiled member's source text, made a token at a time and handed on in pieces, so
// that --source, --extract --source and --textconv write the same text for a member
// to wherever it goes (the standard output, a file), and none holds a member whole.
// Each member is walked twice: once to learn that all of it prints, once to print it.
#pragma once

#include <functional>
#include <string>

#include "dump/tokens/compiled_member.h"

// Takes the next piece of a member's text; returns false to stop the printing (the
// place the text goes to has failed).
using TextSink = std::function<bool(const std::string& piece)>;

// How the first walk ended.
enum SourceCheck {
  SOURCE_PRINTS,      // all of the member prints
  SOURCE_REFUSED,     // it does not decode, or no text gives it back: `why` says which
  SOURCE_READ_ERROR,  // the file could not be read (its read_problem says why)
};

// The first walk: whether the whole member decodes and prints. `why` gets a
// diagnostic without the tool's name ("menu.prg: token stream: ..." or
// "menu.prg: cannot be printed as source without loss: ..."). A fault of the token
// stream outranks one of the printing, so the walk goes to the end either way.
SourceCheck check_member_source(const DumpInput& input, const CompiledMember& member,
                                std::string& why);

// The second walk, for a member that the first found to print: its text, piece by
// piece to `sink`, always ending with a line end. False when the file cannot be
// read; true also when the sink stopped it.
bool write_member_source(const DumpInput& input, const CompiledMember& member,
                         const TextSink& sink);

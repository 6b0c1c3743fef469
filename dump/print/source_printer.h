// Prints a compiled member's tokens as command-language text that compiles to exactly
// the same token stream: keywords as a word of their code, functions by name, names,
// numbers and strings spelled so that the lexical analyser reads them back unchanged,
// tokens separated so that they cannot run together, line ends where the member has
// them. A stream that no text can give (a name that is a keyword, a minus after no
// operand, a real that needs an exponent...) is refused, never printed differently.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "compiler/decoder.h"
#include "dump/print/source_layout.h"
#include "dump/tokens/token_spelling.h"

// Why a member cannot be printed: the first token that no text gives back, by its
// offset in the member.
struct SourceFault {
  size_t offset = 0;
  std::string reason;
};

// The printer between two tokens: the layout of the text so far and what the analyser
// will remember when it reads it again.
struct SourcePrinter {
  SourceText out;        // what has been printed and not yet taken away
  uint8_t previous = 0;  // the code of the token before; 0 is no operand end
  WordContext context = CONTEXT_COMMAND;
  std::string previous_text;    // the text of the token before; empty after a line end
  bool line_end_taken = false;  // a string took the line end that comes next with it
};

// Prints `token`, the next of a member's tokens (the end marker not among them);
// `line_end_follows` says whether the token after it is a line end. False with
// `fault` when no text gives the token back where it stands. The text goes to
// `printer.out.text`, which the caller may take away after each token.
bool print_next_token(SourcePrinter& printer, const DecodedToken& token, bool line_end_follows,
                      SourceFault& fault);

// Ends the text after the last token: a last line without a line end of its own is
// closed by a continuation, so the text always ends with a line end and yet gives no
// token more.
void finish_source(SourcePrinter& printer);

// Sets `text` to the source of `tokens` (a decoded member, end marker not among
// them) and returns true, or returns false with `fault` set. A last line without a
// line end of its own is closed by a continuation, so the text always ends with a
// line end and yet gives no token more.
bool print_source(const std::vector<DecodedToken>& tokens, std::string& text, SourceFault& fault);

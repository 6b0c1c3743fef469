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

// Why a member cannot be printed: the first token that no text gives back, by its
// offset in the member.
struct SourceFault {
  size_t offset = 0;
  std::string reason;
};

// Sets `text` to the source of `tokens` (a decoded member, end marker not among
// them) and returns true, or returns false with `fault` set. A last line without a
// line end of its own is closed by a continuation, so the text always ends with a
// line end and yet gives no token more. The keyword index must have been built.
bool print_source(const std::vector<DecodedToken>& tokens, std::string& text, SourceFault& fault);

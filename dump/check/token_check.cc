// The per-token checks of --check.
#include "dump/check/token_check.h"

#include <cmath>
#include <cstdint>

#include "compiler/token_codes.h"
#include "dump/tokens/token_spelling.h"

namespace {

// Sets the code and hands the text back, so that each faulty case is a single return; a null
// `code` means the caller wants the text alone.
std::string faulty(ProblemCode kind, ProblemCode* code, const std::string& text) {
  if (code != nullptr) *code = kind;
  return text;
}

}  // namespace

// On a good token `code` is left as it was, so a caller must go by the returned text.
std::string token_fault(const DecodedToken& token, ProblemCode* code) {
  switch (token.code) {
    case TOKEN_FUNCTION:
      if (function_word(token.function) != nullptr) return "";
      return faulty(PROBLEM_UNKNOWN_FUNCTION, code,
                    "unknown function number " + std::to_string(token.function));
    case TOKEN_NAME:
      // The qualifier is looked at just when the token says it has one.
      if (is_name_text(token.name) && (!token.qualified || is_name_text(token.qualifier)))
        return "";
      return faulty(PROBLEM_NAME_CHARACTERS, code, "a name with characters that no source gives");
    case TOKEN_INTEGER:
      // 16 bits can hold -32768, but the lowest good value is -32767.
      if (token.integer != INT16_MIN) return "";
      return faulty(PROBLEM_INTEGER_RANGE, code,
                    "the integer -32768, outside the range of integers");
    case TOKEN_REAL:
      // Refuses both infinities and every NaN.
      if (std::isfinite(token.real)) return "";
      return faulty(PROBLEM_REAL_NOT_FINITE, code, "a real that is not a finite number");
    default:
      if (token_kind(token.code) != KIND_UNKNOWN) return "";
      return faulty(PROBLEM_UNKNOWN_CODE, code,
                    "code " + std::to_string(token.code) + ", which stands for no token");
  }
}

// The per-token checks of verify.
#include "dump/token_check.h"

#include <cmath>
#include <cstdint>

#include "compiler/token_codes.h"
#include "dump/token_words.h"

// An empty result means that the token passed; otherwise the text names the fault.
std::string token_fault(const DecodedToken& token) {
  switch (token.code) {
    case TOKEN_FUNCTION:
      if (function_word(token.function) != nullptr) return "";
      return "unknown function number " + std::to_string(token.function);
    case TOKEN_NAME:
      // The qualifier counts only when the token has one.
      if (is_name_text(token.name) && (!token.qualified || is_name_text(token.qualifier)))
        return "";
      return "a name with characters that no source gives";
    case TOKEN_INTEGER:
      // -32767 still passes; only the value one below it is refused.
      return token.integer == INT16_MIN ? "the integer -32768, outside the range of integers" : "";
    case TOKEN_REAL:
      return std::isfinite(token.real) ? "" : "a real that is not a finite number";
    default:
      // Strings and tokens without values end up here, and only their code is checked.
      if (token_kind(token.code) != KIND_UNKNOWN) return "";
      return "code " + std::to_string(token.code) + ", which stands for no token";
  }
}

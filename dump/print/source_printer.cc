// The printer walks the member's tokens with the two things the analyser remembers
// between tokens: the code of the token before (which decides what a '-' or a '+'
// is) and, for the choice of words only, the statement context.
#include "dump/print/source_printer.h"

#include "common/chars.h"
#include "compiler/keywords.h"
#include "compiler/lexer.h"
#include "compiler/token_codes.h"
#include "dump/print/source_layout.h"
#include "dump/tokens/real_literal.h"
#include "dump/tokens/string_literal.h"
#include "dump/tokens/token_spelling.h"

namespace {

bool name_spelling(const DecodedToken& token, std::string& text, std::string& reason) {
  if (!is_name_text(token.name) || (token.qualified && !is_name_text(token.qualifier))) {
    reason = "a name that the analyser cannot give (lower case or other characters)";
    return false;
  }
  if (token.qualified) {
    text = token.name + "." + token.qualifier;
    return true;
  }
  // An unqualified name is looked up; a keyword's word would become the keyword.
  if (lookup_keyword(token.name.c_str()) != 0) {
    reason = "the name " + token.name + " is a keyword, and an unqualified name is looked up";
    return false;
  }
  text = token.name;
  return true;
}

// A number whose text begins with '-' reads as negative only after no operand end:
// after one, the '-' is a binary minus.
bool signed_number(const std::string& digits, uint8_t previous, std::string& text,
                   std::string& reason) {
  if (digits[0] == '-' && is_operand_end(previous)) {
    reason = "a negative number right after an operand, where '-' is a binary minus";
    return false;
  }
  text = digits;
  return true;
}

bool integer_spelling(int16_t value, uint8_t previous, std::string& text, std::string& reason) {
  if (value == INT16_MIN) {
    reason = "the integer -32768, whose text the analyser reads as a real";
    return false;
  }
  return signed_number(std::to_string(value), previous, text, reason);
}

bool real_token_spelling(double value, uint8_t previous, std::string& text, std::string& reason) {
  std::string digits;
  if (!real_spelling(value, digits)) {
    reason = "the real " + real_listing_text(value) + ", which no number of 20 characters gives";
    return false;
  }
  return signed_number(digits, previous, text, reason);
}

// '-' and '+' are what the token before makes of them.
bool sign_spelling(const DecodedToken& token, uint8_t previous, std::string& text,
                   std::string& reason) {
  bool binary = token.code == TOKEN_MINUS || token.code == TOKEN_PLUS;
  if (binary != is_operand_end(previous)) {
    reason = binary ? "a binary operator after no operand" : "a unary minus right after an operand";
    return false;
  }
  text = token.code == TOKEN_PLUS ? "+" : "-";
  return true;
}

bool function_spelling(uint8_t number, std::string& text, std::string& reason) {
  const char* word = function_word(number);
  if (word == nullptr) {
    reason = "function number " + std::to_string(number) + ", which no function has";
    return false;
  }
  text = word;
  return true;
}

// The spelling of one token other than a string or a line end, given the code of the
// token before it (0 at the start) and the statement context; false with `reason`
// when it has none.
bool token_spelling(const DecodedToken& token, uint8_t previous, WordContext context,
                    std::string& text, std::string& reason) {
  switch (token.code) {
    case TOKEN_NAME:
      return name_spelling(token, text, reason);
    case TOKEN_INTEGER:
      return integer_spelling(token.integer, previous, text, reason);
    case TOKEN_REAL:
      return real_token_spelling(token.real, previous, text, reason);
    case TOKEN_FUNCTION:
      return function_spelling(token.function, text, reason);
    case TOKEN_MINUS:
    case TOKEN_NEGATE:
    case TOKEN_PLUS:
      return sign_spelling(token, previous, text, reason);
    default:
      text = preferred_spelling(token.code, context);
      if (!text.empty()) return true;
      reason = "code " + std::to_string(token.code) + ", which no text gives";
      return false;
  }
}

// Characters that continue a name or a number.
bool is_word_char(char c) { return char_is_alnum(char_of(c)) || c == '#' || c == '_' || c == '.'; }

// True when `left` followed directly by `right` would read differently: names and
// numbers would run together, operator pairs form ("+=", "<>", "**"), "/*" opens a
// comment, and a unary minus before a digit would make a negative number.
bool must_separate(const std::string& left, uint8_t left_code, const std::string& right) {
  char x = left.back();
  char y = right.front();
  if (is_word_char(x) && is_word_char(y)) return true;
  if ((x == '+' || x == '-' || x == '<' || x == '>') && y == '=') return true;
  if (x == '<' && y == '>') return true;
  if ((x == '*' || x == '/') && y == '*') return true;
  return left_code == TOKEN_NEGATE && y >= '0' && y <= '9';
}

// The blanks that a reader expects: none inside brackets, before a comma, ';' or
// ':', between a name or function and its bracket, or after a unary minus.
bool wants_blank(uint8_t left, uint8_t right) {
  if (left == '(' || left == '[' || left == TOKEN_NEGATE) return false;
  if (right == ')' || right == ']' || right == ',' || right == ';' || right == ':') return false;
  return !((right == '(' || right == '[') && (left == TOKEN_NAME || left == TOKEN_FUNCTION));
}

void put_spelled(SourcePrinter& state, uint8_t code, const std::string& text) {
  bool blank =
      !state.previous_text.empty() && (wants_blank(state.previous, code) ||
                                       must_separate(state.previous_text, state.previous, text));
  put_token(state.out, text, blank);
  state.previous_text = text;
}

// A string in the first form that fits one piece: readable, else shortest with its
// closing quote, else unclosed, ended by the line end that follows it (then it takes
// that line end too) or by the end of its piece. False when none fits.
bool put_string(SourcePrinter& state, const std::string& text, bool line_end_follows,
                bool& took_line_end) {
  took_line_end = false;
  for (const std::string& body : {readable_string_body(text), shortest_string_body(text)}) {
    if (body.size() + 2 <= static_cast<size_t>(PIECE_LENGTH)) {
      put_spelled(state, TOKEN_STRING, "\"" + body + "\"");
      return true;
    }
  }
  std::string unclosed = "\"" + unclosed_string_body(text);
  if (unclosed.size() > static_cast<size_t>(PIECE_LENGTH)) return false;
  if (line_end_follows) {
    put_before_line_end(state.out, unclosed);
    took_line_end = true;
  } else {
    put_at_piece_end(state.out, unclosed);
  }
  state.previous_text = unclosed;
  return true;
}

bool fail(SourceFault& fault, size_t offset, const std::string& reason) {
  fault.offset = offset;
  fault.reason = reason;
  return false;
}

// Prints one token; sets `took_line_end` when a string took the line end after it.
bool print_token(SourcePrinter& state, const DecodedToken& token, bool line_end_follows,
                 bool& took_line_end, SourceFault& fault) {
  took_line_end = false;
  if (token.code == TOKEN_NEWLINE) {
    put_line_end(state.out);
    state.previous_text.clear();
    return true;
  }
  if (token.code == TOKEN_STRING) {
    if (!put_string(state, token.text, line_end_follows, took_line_end)) {
      return fail(fault, token.offset,
                  "a string of " + std::to_string(token.text.size()) +
                      " bytes, too long for one piece of a line");
    }
    if (took_line_end) state.previous_text.clear();
    return true;
  }
  std::string text, reason;
  if (!token_spelling(token, state.previous, state.context, text, reason)) {
    return fail(fault, token.offset, reason);
  }
  put_spelled(state, token.code, text);
  return true;
}

}  // namespace

bool print_next_token(SourcePrinter& printer, const DecodedToken& token, bool line_end_follows,
                      SourceFault& fault) {
  // The line end that a string took with it is printed already; the analyser still
  // passes it, so it counts as the token before the next.
  bool printed_before = printer.line_end_taken && token.code == TOKEN_NEWLINE;
  bool took_line_end = false;
  if (!printed_before && !print_token(printer, token, line_end_follows, took_line_end, fault)) {
    return false;
  }
  printer.line_end_taken = took_line_end;
  if (!took_line_end) {
    printer.previous = token.code;
    printer.context = context_after(printer.context, token.code);
  }
  return true;
}

void finish_source(SourcePrinter& printer) { finish_text(printer.out); }

bool print_source(const std::vector<DecodedToken>& tokens, std::string& text, SourceFault& fault) {
  SourcePrinter printer;
  for (size_t at = 0; at < tokens.size(); ++at) {
    bool line_end_follows = at + 1 < tokens.size() && tokens[at + 1].code == TOKEN_NEWLINE;
    if (!print_next_token(printer, tokens[at], line_end_follows, fault)) return false;
  }
  finish_source(printer);
  text = printer.out.text;
  return true;
}

// The token listing. The context rule only chooses the words that are shown; the
// codes are the member's own.
#include "dump/token_listing.h"

#include <cmath>
#include <cstdio>

#include "compiler/token_codes.h"
#include "dump/compiled_member.h"
#include "dump/real_text.h"
#include "dump/string_text.h"
#include "dump/text_escapes.h"

namespace {

// A keyword or symbol in context. The kind follows the spelling shown: the code 37
// is the symbol '%' in one statement and the word PERCENT in a PLOT statement.
TokenLine describe_spelled(uint8_t code, WordContext context) {
  std::string shown = preferred_spelling(code, context);
  const char* symbol = symbol_text(code);
  // The null test must come first: a code without a symbol has no text to compare, and is a
  // keyword.
  TokenLine line{symbol != nullptr && shown == symbol ? "symbol" : "keyword", shown};
  std::string others;
  for (const std::string& spelling : spellings_of(code)) {
    // The shown spelling is left out. If A, B and C all stand for the code and B is shown, the
    // value becomes B  (also A, C).
    if (spelling != shown) others += (others.empty() ? "" : ", ") + spelling;
  }
  if (!others.empty()) line.value += "  (also " + others + ")";
  return line;
}

std::string name_value(const DecodedToken& token) {
  std::string value = printable_text(token.name);
  return token.qualified ? value + "." + printable_text(token.qualifier) : value;
}

// The number is kept even when no word belongs to it, so an unknown function is still listed.
std::string function_value(uint8_t number) {
  const char* word = function_word(number);
  return std::to_string(number) + " " + (word != nullptr ? word : "(no such function)");
}

// Gives at least two digits: 65 becomes 0x41. The buffer has room for the prefix, five digits and
// the closing zero byte.
std::string hex_byte(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "0x%02x", value);
  return text;
}

std::string text_line(const DecodedToken& token, WordContext context) {
  TokenLine line = describe_token(token, context);
  char start[32];
  // The widths are minimums, so a larger offset pushes the columns right instead of being cut.
  // Even an offset of 20 digits makes 27 characters, which fit in the buffer.
  snprintf(start, sizeof start, "%6zu  %3u  ", token.offset, token.code);
  std::string text = start + line.kind;
  // Pads the kind to a column of nine: symbol gets three spaces, keyword two. The min keeps the
  // count from falling below one, so a longer kind is still set apart from its value. A token
  // without a value gets no trailing spaces.
  if (!line.value.empty())
    text += std::string(9 - std::min<size_t>(line.kind.size(), 8), ' ') + line.value;
  return text + "\n";
}

// The seed is read from data[1], so the member must hold at least two bytes.
std::string member_heading(const CompiledMember& member) {
  return printable_text(member.name) + ": " + std::to_string(member.size) + " bytes, seed byte " +
         hex_byte(member.data[1]) + ", " + counted(member.tokens.size(), "token") + "\n";
}

std::string text_tokens(const CompiledMember& member) {
  std::string text = member_heading(member);
  WordContext context = CONTEXT_COMMAND;
  for (const DecodedToken& token : member.tokens) {
    text += text_line(token, context);
    // The context moves on only after the line is made, so a code affects the words of the tokens
    // after it and not its own.
    context = context_after(context, token.code);
  }
  // The end marker is not among the tokens, so its line is made here. It is the last two bytes: in
  // a member of 4 bytes it lies at offset 2. A member that is not whole gets no such line.
  if (member.whole) {
    DecodedToken end;
    end.offset = member.size - 2;
    end.code = TOKEN_END;
    text += text_line(end, context);
  }
  return text;
}

// The values of one token as JSON members, after its offset, code and kind.
std::string json_values(const DecodedToken& token, WordContext context) {
  switch (token.code) {
    case TOKEN_STRING:
      return ", \"text\": " + json_string(token.text);
    case TOKEN_NAME:
      return ", \"name\": " + json_string(token.name) +
             (token.qualified ? ", \"qualifier\": " + json_string(token.qualifier) : "");
    case TOKEN_FUNCTION: {
      const char* word = function_word(token.function);
      return ", \"function\": " + std::to_string(token.function) +
             ", \"word\": " + (word != nullptr ? json_string(word) : "null");
    }
    case TOKEN_INTEGER:
      return ", \"value\": " + std::to_string(token.integer);
    case TOKEN_REAL: {
      // JSON has no number for infinity or NaN, so the value becomes null there and the text alone
      // carries it: infinity gives null and "inf".
      std::string text = real_listing_text(token.real);
      return ", \"value\": " + (std::isfinite(token.real) ? text : "null") +
             ", \"text\": " + json_string(text);
    }
    default:
      break;
  }
  std::string spelling = preferred_spelling(token.code, context);
  // A code without a spelling adds nothing after its kind.
  if (spelling.empty()) return "";
  std::string spellings;
  for (const std::string& each : spellings_of(token.code)) {
    spellings += (spellings.empty() ? "" : ", ") + json_string(each);
  }
  return ", \"word\": " + json_string(spelling) + ", \"spellings\": [" + spellings + "]";
}

std::string json_token(const DecodedToken& token, WordContext context) {
  return "{\"offset\": " + std::to_string(token.offset) +
         ", \"code\": " + std::to_string(token.code) + ", \"kind\": \"" +
         describe_token(token, context).kind + "\"" + json_values(token, context) + "}";
}

std::string json_member(const CompiledMember& member) {
  std::string json =
      "{\"name\": " + json_string(member.name) + ", \"index\": " + std::to_string(member.index) +
      ", \"size\": " + std::to_string(member.size) +
      ", \"seed\": " + std::to_string(member.data[1]) +
      ", \"problem\": " + (member.whole ? "null" : json_string(decode_problem(member))) +
      ", \"tokens\": [";
  WordContext context = CONTEXT_COMMAND;
  for (size_t i = 0; i < member.tokens.size(); ++i) {
    json += (i > 0 ? ",\n      " : "\n      ") + json_token(member.tokens[i], context);
    context = context_after(context, member.tokens[i].code);
  }
  // A comma is needed only when a token came before the marker.
  if (member.whole) {
    json += std::string(member.tokens.empty() ? "\n      " : ",\n      ") +
            "{\"offset\": " + std::to_string(member.size - 2) +
            ", \"code\": 243, \"kind\": \"end\"}";
  }
  return json + "\n    ]}";
}

std::string json_missing(const std::string& argument, const std::string& problem) {
  return "{\"name\": " + json_string(argument) + ", \"problem\": " + json_string(problem) + "}";
}

}  // namespace

TokenLine describe_token(const DecodedToken& token, WordContext context) {
  TokenKind kind = token_kind(token.code);
  switch (kind) {
    case KIND_SYMBOL:
    case KIND_KEYWORD:
      return describe_spelled(token.code, context);
    // Both show the same sign, so the kind alone tells them apart.
    case KIND_MINUS:
    case KIND_NEGATE:
      return {kind_name(kind), "-"};
    case KIND_STRING:
      return {kind_name(kind), "\"" + readable_string_body(token.text) + "\""};
    case KIND_FUNCTION:
      return {kind_name(kind), function_value(token.function)};
    case KIND_NAME:
      return {kind_name(kind), name_value(token)};
    case KIND_REAL:
      return {kind_name(kind), real_listing_text(token.real)};
    case KIND_INTEGER:
      return {kind_name(kind), std::to_string(token.integer)};
    default:
      return {kind_name(kind), ""};
  }
}

// A failure does not stop the loop, so the other members are still listed; the status is 1 if any
// was not found or not whole.
int list_tokens(const DumpInput& input, const std::vector<std::string>& members, bool json,
                DumpOutput& output) {
  int status = 0;
  std::vector<std::string> listed;
  for (const std::string& argument : members) {
    CompiledMember member;
    std::string problem;
    if (!find_compiled_member(input, argument, member, problem)) {
      add_error(output, problem);
      // Keeps a place in the array for this argument, in the order given.
      if (json) listed.push_back(json_missing(argument, problem));
      status = 1;
      continue;
    }
    // A member with a fault is reported and then still listed, with the tokens that it has.
    if (!member.whole) {
      add_error(output, printable_text(member.name) + ": " + decode_problem(member));
      status = 1;
    }
    if (json)
      listed.push_back(json_member(member));
    else
      output.out += text_tokens(member);
  }
  if (json) {
    output.out += "{\n  \"library\": " + json_string(input.library_path) + ",\n  \"members\": [";
    for (size_t i = 0; i < listed.size(); ++i)
      output.out += (i > 0 ? ",\n    " : "\n    ") + listed[i];
    // An empty list closes on the line that opened it, as [].
    output.out += listed.empty() ? "]\n}\n" : "\n  ]\n}\n";
  }
  return status;
}

// The token listing. The context rule only chooses the words that are shown; the
// codes are the member's own.
#include "dump/tokens/token_listing.h"

#include <cmath>
#include <cstdio>

#include "compiler/token_codes.h"
#include "dump/output/json_list.h"
#include "dump/output/text_escapes.h"
#include "dump/tokens/compiled_member.h"
#include "dump/tokens/real_literal.h"
#include "dump/tokens/string_literal.h"

namespace {

// A keyword or symbol in context. The kind follows the spelling shown: the code 37
// is the symbol '%' in one statement and the word PERCENT in a PLOT statement.
TokenLine spelled_line(uint8_t code, WordContext context) {
  std::string shown = preferred_spelling(code, context);
  const char* symbol = symbol_text(code);
  TokenLine line{symbol != nullptr && shown == symbol ? "symbol" : "keyword", shown};
  std::string others;
  for (const std::string& spelling : spellings_of(code)) {
    if (spelling != shown) others += (others.empty() ? "" : ", ") + spelling;
  }
  if (!others.empty()) line.value += "  (also " + others + ")";
  return line;
}

// What the listings show of a keyword or symbol, made once per code and context: a
// large member repeats the same few codes millions of times.
struct SpelledForms {
  bool made = false;
  TokenLine line;
  std::string json;  // the "word" and "spellings" members, empty for a code with none
};

std::string json_spelled(uint8_t code, WordContext context) {
  std::string spelling = preferred_spelling(code, context);
  if (spelling.empty()) return "";
  std::string spellings;
  for (const std::string& each : spellings_of(code)) {
    spellings += (spellings.empty() ? "" : ", ") + json_string(each);
  }
  return ", \"word\": " + json_string(spelling) + ", \"spellings\": [" + spellings + "]";
}

const SpelledForms& spelled_forms(uint8_t code, WordContext context) {
  static SpelledForms forms[3][256];
  SpelledForms& form = forms[context][code];
  if (!form.made) {
    form.line = spelled_line(code, context);
    form.json = json_spelled(code, context);
    form.made = true;
  }
  return form;
}

std::string name_value(const DecodedToken& token) {
  std::string value = printable_text(token.name);
  return token.qualified ? value + "." + printable_text(token.qualifier) : value;
}

std::string function_value(uint8_t number) {
  const char* word = function_word(number);
  return std::to_string(number) + " " + (word != nullptr ? word : "(no such function)");
}

std::string hex_byte(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "0x%02x", value);
  return text;
}

std::string text_line(const DecodedToken& token, WordContext context) {
  TokenLine line = describe_token(token, context);
  char start[32];
  snprintf(start, sizeof start, "%6zu  %3u  ", token.offset, token.code);
  std::string text = start + line.kind;
  if (!line.value.empty())
    text += std::string(9 - std::min<size_t>(line.kind.size(), 8), ' ') + line.value;
  return text + "\n";
}

std::string member_heading(const CompiledMember& member, const MemberSurvey& survey) {
  return printable_text(member.name) + ": " + std::to_string(member.size) + " bytes, seed byte " +
         hex_byte(member.seed) + ", " + counted(survey.tokens, "token") + "\n";
}

// The end marker as a token of the listing, after the last token of a whole member.
DecodedToken end_token(const CompiledMember& member) {
  DecodedToken end;
  end.offset = static_cast<size_t>(member.size) - 2;
  end.code = TOKEN_END;
  return end;
}

// The values of one token as JSON members, after its offset, code and kind.
std::string json_values(const DecodedToken& token, WordContext context) {
  switch (token.code) {
    case TOKEN_STRING:
      return ", " + json_bytes_member("text", token.text);
    case TOKEN_NAME:
      return ", " + json_bytes_member("name", token.name) +
             (token.qualified ? ", " + json_bytes_member("qualifier", token.qualifier) : "");
    case TOKEN_FUNCTION: {
      const char* word = function_word(token.function);
      return ", \"function\": " + std::to_string(token.function) +
             ", \"word\": " + (word != nullptr ? json_string(word) : "null");
    }
    case TOKEN_INTEGER:
      return ", \"value\": " + std::to_string(token.integer);
    case TOKEN_REAL: {
      std::string text = real_listing_text(token.real);
      return ", \"value\": " + (std::isfinite(token.real) ? text : "null") +
             ", \"text\": " + json_string(text);
    }
    default:
      break;
  }
  return spelled_forms(token.code, context).json;
}

// The kind that describe_token gives a token, without making its value's text.
std::string kind_of(const DecodedToken& token, WordContext context) {
  TokenKind kind = token_kind(token.code);
  if (kind == KIND_SYMBOL || kind == KIND_KEYWORD)
    return spelled_forms(token.code, context).line.kind;
  return kind_name(kind);
}

std::string json_token(const DecodedToken& token, WordContext context) {
  return "{\"offset\": " + std::to_string(token.offset) +
         ", \"token_code\": " + std::to_string(token.code) + ", \"kind\": \"" +
         kind_of(token, context) + "\"" + json_values(token, context) + "}";
}

std::string json_heading(const CompiledMember& member, const MemberSurvey& survey) {
  bool whole = survey.whole;
  return "{" + json_bytes_member("name", member.name) +
         ", \"index\": " + std::to_string(member.index) +
         ", \"size\": " + std::to_string(member.size) +
         ", \"seed\": " + std::to_string(member.seed) + ", \"code\": " +
         (whole ? "null" : "\"" + std::string(problem_code_name(fault_code(survey.fault))) + "\"") +
         ", \"problem\": " + (whole ? "null" : json_string(stream_fault_text(survey.fault))) +
         ", \"tokens\": ";
}

std::string json_missing(const std::string& argument, const MemberProblem& problem) {
  return "{" + json_bytes_member("name", argument) + ", \"code\": \"" +
         problem_code_name(problem.code) + "\", \"problem\": " + json_string(problem.text) + "}";
}

// Writes the tokens of one member, one line or one JSON item each, as they are read.
// False when the file cannot be read.
bool put_tokens(const DumpInput& input, const CompiledMember& member, bool json,
                DumpOutput& output) {
  TokenReader reader;
  if (!start_member_tokens(input, member, reader)) return false;
  JsonList list{"      ", "    "};
  WordContext context = CONTEXT_COMMAND;
  DecodedToken token;
  DecodeFault fault;
  TokenStep step;
  while (!output_failed(output) && (step = next_token(reader, token, fault)) == STEP_TOKEN) {
    if (json) {
      put_item(list, json_token(token, context), output);
    } else {
      put_text(output.out, text_line(token, context));
    }
    context = context_after(context, token.code);
  }
  if (output_failed(output)) return true;
  if (step == STEP_READ_ERROR) return false;
  if (step == STEP_END) {
    DecodedToken end = end_token(member);
    if (json) {
      put_item(list,
               "{\"offset\": " + std::to_string(end.offset) +
                   ", \"token_code\": 243, \"kind\": \"end\"}",
               output);
    } else {
      put_text(output.out, text_line(end, context));
    }
  }
  if (json) {
    end_list(list, output);
    put_text(output.out, "}");
  }
  return true;
}

// Lists one chosen member; 0, 1 for a member that is missing, not compiled or
// malformed, or -1 when the file cannot be read.
int list_member(const DumpInput& input, const MemberChoice& choice, bool json, JsonList& members,
                DumpOutput& output) {
  CompiledMember member;
  MemberProblem problem;
  if (!open_compiled_member(input, choice, member, problem)) {
    if (!input.file->read_problem.empty()) return -1;
    add_error(output, problem.text);
    if (json) put_item(members, json_missing(choice.argument, problem), output);
    return 1;
  }
  MemberSurvey survey;
  if (!survey_member(input, member, survey)) return -1;
  if (json) {
    put_item(members, json_heading(member, survey), output);
  } else {
    put_text(output.out, member_heading(member, survey));
  }
  if (!put_tokens(input, member, json, output)) return -1;
  if (survey.whole) return 0;
  add_error(output, printable_text(member.name) + ": " + stream_fault_text(survey.fault));
  return 1;
}

}  // namespace

TokenLine describe_token(const DecodedToken& token, WordContext context) {
  TokenKind kind = token_kind(token.code);
  switch (kind) {
    case KIND_SYMBOL:
    case KIND_KEYWORD:
      return spelled_forms(token.code, context).line;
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

int list_tokens(const DumpInput& input, const std::vector<std::string>& members, bool json,
                DumpOutput& output) {
  int status = 0;
  JsonList listed{"    ", "  "};
  if (json) put_text(output.out, json_opening(input) + ",\n  \"members\": ");
  for (const MemberChoice& choice : chosen_members(input, members)) {
    if (output_failed(output)) return 1;
    int listed_status = list_member(input, choice, json, listed, output);
    if (listed_status < 0) {
      add_error(output, read_error_text(*input.file));
      return 1;
    }
    status |= listed_status;
  }
  if (json) {
    end_list(listed, output);
    put_text(output.out, "\n}\n");
  }
  return status;
}

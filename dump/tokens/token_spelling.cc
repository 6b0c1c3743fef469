// Reverse lookups over the keyword tables, and the symbols of the lexical analyser.
// The tables are small (301 words), so a walk in table order is all it takes, and
// it makes "the first word in table order" the rule for synonyms.
#include "dump/tokens/token_spelling.h"

#include <iterator>

#include "common/chars.h"
#include "compiler/keywords.h"
#include "compiler/token_codes.h"

namespace {

constexpr uint8_t CODE_CALC = 255;
constexpr uint8_t CODE_PLOT = 133;

struct SymbolRow {
  uint8_t code;
  const char* text;
};

// Every symbol code and the text the analyser reads it from. The backslash token
// is written as the apostrophe, which gives it wherever it stands: a backslash
// before a line end would continue the line instead.
constexpr SymbolRow SYMBOLS[] = {
    {'$', "$"},
    {'%', "%"},
    {'&', "&"},
    {'(', "("},
    {')', ")"},
    {'*', "*"},
    {TOKEN_PLUS, "+"},
    {',', ","},
    {'/', "/"},
    {':', ":"},
    {';', ";"},
    {'<', "<"},
    {'=', "="},
    {'>', ">"},
    {'?', "?"},
    {'@', "@"},
    {'[', "["},
    {']', "]"},
    {'^', "^"},
    {TOKEN_STAR_STAR, "**"},
    {TOKEN_PLUS_EQUAL, "+="},
    {TOKEN_MINUS_EQUAL, "-="},
    {TOKEN_LEFT_BRACE, "{"},
    {TOKEN_RIGHT_BRACE, "}"},
    {TOKEN_BACKSLASH, "'"},
    {TOKEN_GREATER_EQUAL, ">="},
    {TOKEN_LESS_EQUAL, "<="},
    {TOKEN_NOT_EQUAL, "<>"},
};

constexpr const char* KIND_NAMES[] = {"newline", "symbol",   "minus", "negate",
                                      "string",  "function", "name",  "real",
                                      "integer", "keyword",  "end",   "unknown"};
static_assert(std::size(KIND_NAMES) == KIND_UNKNOWN + 1);

// The first word of `table` with code `code`; CONCEAL, of code 245, is a function
// word and never found here.
template <size_t N>
const char* word_in(const KeywordEntry (&table)[N], uint8_t code) {
  if (code == TOKEN_FUNCTION) return nullptr;
  for (const KeywordEntry& entry : table) {
    if (entry.code == code) return entry.word;
  }
  return nullptr;
}

template <size_t N>
void add_words(const KeywordEntry (&table)[N], uint8_t code, std::vector<std::string>& out) {
  if (code == TOKEN_FUNCTION) return;
  for (const KeywordEntry& entry : table) {
    if (entry.code == code) out.emplace_back(entry.word);
  }
}

const char* statement_word(uint8_t code, WordContext context) {
  if (context == CONTEXT_CALC) return word_in(calc_keywords, code);
  if (context == CONTEXT_PLOT) return word_in(plot_keywords, code);
  return nullptr;
}

}  // namespace

WordContext context_after(WordContext context, uint8_t code) {
  if (code == CODE_CALC || code == TOKEN_BACKSLASH) return CONTEXT_CALC;
  if (code == CODE_PLOT) return CONTEXT_PLOT;
  if (code == TOKEN_NEWLINE || code == ';') return CONTEXT_COMMAND;
  return context;
}

TokenKind token_kind(uint8_t code) {
  switch (code) {
    case TOKEN_NEWLINE:
      return KIND_NEWLINE;
    case TOKEN_NEGATE:
      return KIND_NEGATE;
    case TOKEN_MINUS:
      return KIND_MINUS;
    case TOKEN_STRING:
      return KIND_STRING;
    case TOKEN_FUNCTION:
      return KIND_FUNCTION;
    case TOKEN_NAME:
      return KIND_NAME;
    case TOKEN_REAL:
      return KIND_REAL;
    case TOKEN_INTEGER:
      return KIND_INTEGER;
    case TOKEN_END:
      return KIND_END;
    default:
      if (symbol_text(code) != nullptr) return KIND_SYMBOL;
      return keyword_word(code, CONTEXT_COMMAND) != nullptr ? KIND_KEYWORD : KIND_UNKNOWN;
  }
}

const char* kind_name(TokenKind kind) { return KIND_NAMES[kind]; }

const char* symbol_text(uint8_t code) {
  for (const SymbolRow& row : SYMBOLS) {
    if (row.code == code) return row.text;
  }
  return nullptr;
}

const char* keyword_word(uint8_t code, WordContext context) {
  const char* word = statement_word(code, context);
  if (word == nullptr) word = word_in(command_keywords, code);
  if (word == nullptr) word = word_in(calc_keywords, code);
  if (word == nullptr) word = word_in(plot_keywords, code);
  return word;
}

const char* function_word(uint8_t number) {
  if (number == 0) return "CONCEAL";
  for (const KeywordEntry& entry : function_names) {
    if (entry.subcode == number) return entry.word;
  }
  return nullptr;
}

std::vector<std::string> spellings_of(uint8_t code) {
  std::vector<std::string> spellings;
  if (const char* symbol = symbol_text(code)) spellings.emplace_back(symbol);
  add_words(command_keywords, code, spellings);
  add_words(calc_keywords, code, spellings);
  add_words(plot_keywords, code, spellings);
  return spellings;
}

bool is_name_text(const std::string& text) {
  if (text.empty() || text.size() > static_cast<size_t>(NAME_MAX_LENGTH)) return false;
  if (char_is_digit(text[0])) return false;
  for (char c : text) {
    if (!char_is_upper(c) && !char_is_digit(c) && c != '#' && c != '_') return false;
  }
  return true;
}

std::string preferred_spelling(uint8_t code, WordContext context) {
  if (const char* word = statement_word(code, context)) return word;
  if (const char* symbol = symbol_text(code)) return symbol;
  const char* word = keyword_word(code, CONTEXT_COMMAND);
  return word != nullptr ? word : "";
}

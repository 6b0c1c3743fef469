// What a token code of a compiled member stands for in the command language: its
// kind, and the words or symbols that give it. Codes are not unique (synonyms, and
// keywords whose codes equal punctuation), and the words of the CALC and PLOT
// statements reuse command codes; a reader tells them apart by the context rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Which table a code is first taken from: after CALC (255) or the backslash token
// (92) the CALC words, after PLOT (133) the PLOT words, until a line end or ';'.
enum WordContext { CONTEXT_COMMAND, CONTEXT_CALC, CONTEXT_PLOT };

// The context after a token of code `code`, given the context before it.
WordContext context_after(WordContext context, uint8_t code);

enum TokenKind {
  KIND_NEWLINE,
  KIND_SYMBOL,  // punctuation and operators, '+' and the backslash token included
  KIND_MINUS,   // a binary minus
  KIND_NEGATE,  // a unary minus
  KIND_STRING,
  KIND_FUNCTION,
  KIND_NAME,
  KIND_REAL,
  KIND_INTEGER,
  KIND_KEYWORD,
  KIND_END,
  KIND_UNKNOWN,  // a code that no source can give
};

TokenKind token_kind(uint8_t code);

// The kind as one lower-case word: "newline", "symbol", "keyword", ...
const char* kind_name(TokenKind kind);

// The text of a symbol code as the analyser reads it ("(", "**", "<>", and "'" for
// the backslash token), or null when the code is no symbol.
const char* symbol_text(uint8_t code);

// The first word, in table order, with the code `code` in the table that `context`
// selects, else in the command table, else in either statement table; null when no
// word has that code. 245 is the code of the functions: see function_word.
const char* keyword_word(uint8_t code, WordContext context);

// The name of built-in function number `number`, "CONCEAL" for 0 (the one word of
// code 245 outside the functions), or null for a number that no word has.
const char* function_word(uint8_t number);

// Every spelling of a code other than a function's, symbol first, then the words of
// the four tables in their order.
std::vector<std::string> spellings_of(uint8_t code);

// True for a text that the analyser gives as a name or qualifier: 1 to 8 of A to
// Z, digits, '#' and '_', not beginning with a digit. It upper-cases every name.
bool is_name_text(const std::string& text);

// The spelling that a listing shows for a code in `context`: the statement's word
// where the context has one, else the symbol, else the command word. Empty when the
// code has none.
std::string preferred_spelling(uint8_t code, WordContext context);

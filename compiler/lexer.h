// The lexical analyser of the command language: cuts a plain-text source into
// tokens, one per call of next_token. Keywords and built-in functions become their
// codes, operators one-byte codes, numbers a 16-bit integer or a double, strings and
// names stay text. It checks no syntax and reports nothing; every limit cuts
// silently, and the only way a source ends is TOKEN_END. For the encoder it also
// writes the tokens as the compiled stream holds them (scan_tokens).
#pragma once

#include <cstdint>

#include "compiler/token_codes.h"
#include "platform/dos/dos_files.h"

// The source is read in pieces of at most 254 characters, the rest of a line up to
// and including its line feed when that fits; the piece ends every token on it.
// Deliberate, not a limit to raise: where a long line is cut decides its tokens,
// and the same source must always give the same member.
constexpr int LINE_SIZE = 255;

// A number's text keeps its first 20 characters, a leading '-' included; the rest
// of its digits and dots are read and dropped.
constexpr int NUMBER_MAX_LENGTH = 20;

// The most bytes that one token takes in the compiled stream: a string's code, 256
// bytes of text and the NUL.
constexpr int TOKEN_BYTES_MAX = 1 + TEXT_MAX_LENGTH + 1;

// The current token: overwritten by each call of next_token. Only the fields of its
// kind are meaningful.
struct Token {
  uint8_t code = 0;
  uint8_t qualified = 0;                     // TOKEN_NAME: 1 when it has a qualifier
  char name[NAME_MAX_LENGTH + 1] = {};       // TOKEN_NAME, or the word of a keyword
  char qualifier[NAME_MAX_LENGTH + 1] = {};  // the part after the dot
  uint8_t function = 0;                      // TOKEN_FUNCTION: the function number
  char text[TEXT_MAX_LENGTH + 1] = {};       // TOKEN_STRING, without NUL bytes of its own
  int16_t integer = 0;                       // TOKEN_INTEGER: -32767 to 32767
  double real = 0;                           // TOKEN_REAL
};

// The analyser's state for one source. Fixed storage only: nothing is allocated.
struct Lexer {
  Stream* stream = nullptr;
  char line[LINE_SIZE] = {};  // the current piece, NUL-terminated
  int position = 0;           // the read position within `line`
  uint8_t previous = 0;       // the code of the token before the current call's
  bool exhausted = false;     // the source has ended; it is not read again
  Token token;
};

// Makes `stream` (opened for binary reading, at the start of the source) the
// source of `lexer` and forgets everything about an earlier source.
void begin_source(Lexer& lexer, Stream* stream);

// True for the tokens after which a '-' is a binary minus and a '+' a binary plus:
// ')', a name, TRUE, FALSE, a string, FIELD (also REVEAL), a real, an integer.
bool is_operand_end(uint8_t code);

// Classifies the text of a number as the analyser does once it has read it: `text`
// holds `length` (at most NUMBER_MAX_LENGTH) digits and dots, after an optional
// leading '-'. Sets token.integer and returns TOKEN_INTEGER when the text passes the
// integer test, else sets token.real and returns TOKEN_REAL.
int classify_number(const char* text, int length, Token& token);

// Scans the next token into lexer.token and returns its code. At the end of the
// source (or after a read error, which the caller finds on the stream) it returns
// TOKEN_END, and keeps returning it.
int next_token(Lexer& lexer);

// Scans tokens as as many calls of next_token would, and writes the bytes of each
// in the compiled stream (its code, then its values) from `out` on: at least one
// token, then more until `out` has reached `limit`, or until the source has ended;
// TOKEN_END itself is not written. The buffer must hold TOKEN_BYTES_MAX bytes past
// `limit` (past `out` when that is further), for the token that crosses it.
// Returns the end of what it wrote. lexer.token is left with the last code alone,
// TOKEN_END once the source has ended, and none of the values: the encoder's loop,
// in which a token costs no call, and its bytes are written where the scanner has
// them, into the block.
unsigned char* scan_tokens(Lexer& lexer, unsigned char* out, const unsigned char* limit);

// Scans the rest of the source as scan_tokens would and returns the number of bytes
// that it would write, writing nothing: the encoder's count. lexer.token is then
// TOKEN_END.
int64_t measure_tokens(Lexer& lexer);

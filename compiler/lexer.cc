// The lexical analyser: one switch on the first character of a token, dispatching
// to a small scanner per kind. It works on the current piece of the source in
// `line`, with one character of look-ahead; at the end of a piece that look-ahead
// is the piece's NUL, so no token or operator pair ever spans two pieces.
#include "compiler/lexer.h"

#include <array>
#include <charconv>
#include <cstring>

#include "common/chars.h"
#include "compiler/keywords.h"

namespace {

// The environment settings of the command language that take part in the
// analysis. The tool never changes them.
constexpr char CCOS = '[';
constexpr char CCCS = ']';
constexpr char CCNS = '^';
constexpr char M1 = '$';
constexpr char MS = '*';
constexpr char SCMD = '\'';

// What a scanner returns when it consumed something that is no token.
constexpr int NO_TOKEN = 0;

// The classes of a byte that the scanners ask about, made from the character
// routines once, so that each character costs one look into a table: a name begins
// with a letter, '#' or '_' and goes on with those and digits.
constexpr uint8_t NAME_START = 1;
constexpr uint8_t NAME_CHAR = 2;
constexpr uint8_t DIGIT = 4;

struct CharTables {
  std::array<uint8_t, 256> classes{};
  std::array<char, 256> upper{};  // char_upper of each byte
};

constexpr CharTables make_char_tables() {
  CharTables tables;
  for (int byte = 0; byte < 256; ++byte) {
    int16_t c = char_of(static_cast<char>(byte));
    uint8_t bits = 0;
    if (char_is_letter(c) || c == '#' || c == '_') bits |= NAME_START | NAME_CHAR;
    if (char_is_digit(c)) bits |= NAME_CHAR | DIGIT;
    tables.classes[byte] = bits;
    tables.upper[byte] = static_cast<char>(char_upper(c));
  }
  return tables;
}

constexpr CharTables CHAR_TABLES = make_char_tables();

bool has_class(int16_t c, uint8_t bits) {
  return (CHAR_TABLES.classes[static_cast<uint8_t>(c)] & bits) != 0;
}
bool is_name_start(int16_t c) { return has_class(c, NAME_START); }
bool is_name_char(int16_t c) { return has_class(c, NAME_CHAR); }
char upper_of(int16_t c) { return CHAR_TABLES.upper[static_cast<uint8_t>(c)]; }

// The character at the read position, not consumed: the piece's NUL at its end.
int16_t peek(const Lexer& lexer) { return char_of(lexer.line[lexer.position]); }

bool take_if(Lexer& lexer, char wanted) {
  if (lexer.line[lexer.position] != wanted) return false;
  ++lexer.position;
  return true;
}

// Reads the next piece into `line`. False when no character at all could be read:
// the end of the source, from then on for good.
bool read_piece(Lexer& lexer) {
  lexer.position = 0;
  lexer.line[0] = '\0';
  if (lexer.exhausted) return false;
  if (stream_read_piece(lexer.stream, lexer.line, LINE_SIZE) == 0) lexer.exhausted = true;
  return !lexer.exhausted;
}

// A '!' comment runs to the line feed, which stays, or to the end of the piece: a
// comment cut by a piece boundary ends there, and the rest of the line is source.
void skip_line_comment(Lexer& lexer) {
  int at = lexer.position;
  while (lexer.line[at] != '\0' && lexer.line[at] != '\n') ++at;
  lexer.position = at;
}

// Called with the read position on the '*' of "/*", which may itself close the
// comment ("/*/"). Runs on across pieces. TOKEN_END when the source ends inside.
int skip_block_comment(Lexer& lexer) {
  for (;;) {
    char c = lexer.line[lexer.position];
    if (c == '\0') {
      if (!read_piece(lexer)) return TOKEN_END;
      continue;
    }
    ++lexer.position;
    if (c == '*' && take_if(lexer, '/')) return NO_TOKEN;
  }
}

// After a backslash in a string: a decimal escape of up to three digits, built in
// 8 bits, with 0 stored as a blank; any other character stands for itself. Before
// a line feed or the end of the piece the backslash stays, and the string ends.
char string_escape(Lexer& lexer) {
  int16_t next = peek(lexer);
  if (next == '\0' || next == '\n') return '\\';
  if (!char_is_digit(next)) {
    ++lexer.position;
    return static_cast<char>(next);
  }
  uint8_t value = 0;
  for (int digits = 0; digits < 3 && char_is_digit(peek(lexer)); ++digits) {
    value = static_cast<uint8_t>(value * 10 + (peek(lexer) - '0'));
    ++lexer.position;
  }
  return value == 0 ? ' ' : static_cast<char>(value);
}

// After the opening double quote. An unclosed string ends with its line (or
// piece); the line feed is left for TOKEN_NEWLINE. Past 256 bytes characters are
// read and dropped, a guard only: one piece holds at most 253 after the quote.
int scan_string(Lexer& lexer) {
  char* text = lexer.token.text;
  int length = 0;
  for (;;) {
    char c = lexer.line[lexer.position];
    if (c == '\0' || c == '\n') break;
    ++lexer.position;
    if (c == '"') break;
    if (c == '\\') c = string_escape(lexer);
    if (length < TEXT_MAX_LENGTH) text[length++] = c;
  }
  text[length] = '\0';
  return TOKEN_STRING;
}

// Reads a name whose first character is already consumed into `out`, upper-cased
// and cut to 8 characters; the rest of the name is consumed and dropped. Returns the
// keyword hash of what it stored, made on the way (keyword_hash_step).
uint16_t read_word(Lexer& lexer, int16_t first, char (&out)[NAME_MAX_LENGTH + 1]) {
  const char* line = lexer.line;
  int at = lexer.position;  // a local cursor: the stores into `out` cannot touch it
  out[0] = upper_of(first);
  uint16_t hash = keyword_hash_step(0, out[0]);
  int length = 1;
  for (; is_name_char(char_of(line[at])); ++at) {
    if (length == NAME_MAX_LENGTH) continue;
    out[length] = upper_of(char_of(line[at]));
    hash = keyword_hash_step(hash, out[length++]);
  }
  out[length] = '\0';
  lexer.position = at;
  return hash;
}

// A name, a qualified name or a keyword. A dot not followed by a name character is
// consumed and lost (so A.5 is the name A and the integer 5).
int scan_name(Lexer& lexer, int16_t first) {
  Token& token = lexer.token;
  uint16_t hash = read_word(lexer, first, token.name);
  token.qualified = 0;
  token.qualifier[0] = '\0';
  if (take_if(lexer, '.') && is_name_start(peek(lexer))) {
    int16_t start = peek(lexer);
    ++lexer.position;
    read_word(lexer, start, token.qualifier);
    token.qualified = 1;
    return TOKEN_NAME;
  }
  // One lookup gives both the code and, for a built-in function, its number.
  const KeywordEntry* keyword = find_keyword(token.name, keyword_bucket_of(hash));
  if (keyword == nullptr) return TOKEN_NAME;
  if (keyword->code == TOKEN_FUNCTION) token.function = keyword->subcode;
  return keyword->code;
}

// The integer test of a number's text: at most 32767 in magnitude, and after a '.'
// nothing but '0'. A value above 3276 before another digit, or a step that wraps
// the 16 bits, fails: both checks are needed (9830 then 0 wraps to 32764).
bool integer_value(const char* text, int length, int16_t& value) {
  bool negative = text[0] == '-';
  int at = negative ? 1 : 0;
  int16_t built = 0;
  for (; at < length && text[at] != '.'; ++at) {
    if (built > 3276) return false;
    int16_t next = static_cast<int16_t>(built * 10 + (text[at] - '0'));
    if (next < built) return false;
    built = next;
  }
  for (++at; at < length; ++at) {
    if (text[at] != '0') return false;
  }
  value = negative ? static_cast<int16_t>(-built) : built;
  return true;
}

// The integer test for the commonest numbers, digits alone and at most four of them
// (an optional '-' before): such a text is always an integer, the one integer_value
// gives. False for any other text, which integer_value then decides.
bool short_integer_value(const char* text, int length, int16_t& value) {
  bool negative = text[0] == '-';
  int digits = length - (negative ? 1 : 0);
  if (digits > 4) return false;
  int16_t built = 0;
  for (int at = negative ? 1 : 0; at < length; ++at) {
    if (!char_is_digit(text[at])) return false;
    built = static_cast<int16_t>(built * 10 + (text[at] - '0'));
  }
  value = negative ? static_cast<int16_t>(-built) : built;
  return true;
}

// The decimal number that the text forms up to its second '.', converted to the
// nearest double; 0 when that part holds no digit. from_chars rounds correctly and
// knows no locale, so a decimal comma of the host's locale cannot interfere.
double real_value(const char* text, int length) {
  const char* second_dot = nullptr;
  const char* first_dot = static_cast<const char*>(memchr(text, '.', length));
  if (first_dot != nullptr) {
    second_dot =
        static_cast<const char*>(memchr(first_dot + 1, '.', text + length - first_dot - 1));
  }
  const char* end = second_dot != nullptr ? second_dot : text + length;
  double value = 0;
  for (const char* c = text; c < end; ++c) {
    if (char_is_digit(*c)) {
      std::from_chars(text, end, value);
      break;
    }
  }
  return value;
}

// A number whose first character is consumed: a digit, a '.', or a '-' that a
// digit follows (that digit is the text's second character).
int scan_number(Lexer& lexer, int16_t first) {
  char text[NUMBER_MAX_LENGTH + 1];
  int length = 0;
  text[length++] = static_cast<char>(first);
  int at = lexer.position;
  for (char c = lexer.line[at]; char_is_digit(c) || c == '.'; c = lexer.line[at]) {
    ++at;
    if (length < NUMBER_MAX_LENGTH) text[length++] = c;
  }
  lexer.position = at;
  text[length] = '\0';
  if (short_integer_value(text, length, lexer.token.integer)) return TOKEN_INTEGER;
  return classify_number(text, length, lexer.token);
}

// A '-' that does not begin "-=": binary after an operand, else the sign of a
// number when a digit follows, else a unary minus.
int scan_minus(Lexer& lexer) {
  if (is_operand_end(lexer.previous)) return TOKEN_MINUS;
  if (char_is_digit(peek(lexer))) return scan_number(lexer, '-');
  return TOKEN_NEGATE;
}

// A '+' that does not begin "+=". A unary plus is dropped and leaves no trace, not
// even in `previous`; this is deliberate (X=+Y gives X, '=', Y).
int scan_plus(const Lexer& lexer) { return is_operand_end(lexer.previous) ? TOKEN_PLUS : NO_TOKEN; }

// A backslash right before the line end continues the line, also with a carriage
// return between; anywhere else it is TOKEN_BACKSLASH.
int scan_backslash(Lexer& lexer) {
  take_if(lexer, '\r');
  return take_if(lexer, '\n') ? NO_TOKEN : TOKEN_BACKSLASH;
}

int scan_less(Lexer& lexer) {
  if (take_if(lexer, '=')) return TOKEN_LESS_EQUAL;
  if (take_if(lexer, '>')) return TOKEN_NOT_EQUAL;
  return '<';
}

// A character without a rule of its own: the environment settings first, then
// names and numbers; anything else (control characters, '`', '|', '~', byte 127,
// bytes from 128 up) is skipped.
int scan_other(Lexer& lexer, int16_t c) {
  if (c == CCOS || c == CCCS || c == CCNS || c == M1 || c == MS) return c;
  if (c == SCMD) return TOKEN_BACKSLASH;
  if (is_name_start(c)) return scan_name(lexer, c);
  if (c == '.' || char_is_digit(c)) return scan_number(lexer, c);
  return NO_TOKEN;
}

// Decides on the consumed character `c`: a token code, or NO_TOKEN to go on.
int dispatch(Lexer& lexer, int16_t c) {
  switch (c) {
    case ' ':
    case '\t':
    case '\r':
      return NO_TOKEN;
    case '\n':
      return TOKEN_NEWLINE;
    case '!':
      skip_line_comment(lexer);
      return NO_TOKEN;
    case '"':
      return scan_string(lexer);
    case '%':
    case '&':
    case '(':
    case ')':
    case ',':
    case ':':
    case ';':
    case '=':
    case '?':
    case '@':
    case '^':
      return c;
    case '*':
      return take_if(lexer, '*') ? TOKEN_STAR_STAR : '*';
    case '+':
      return take_if(lexer, '=') ? TOKEN_PLUS_EQUAL : scan_plus(lexer);
    case '-':
      return take_if(lexer, '=') ? TOKEN_MINUS_EQUAL : scan_minus(lexer);
    case '/':
      return peek(lexer) == '*' ? skip_block_comment(lexer) : '/';
    case '<':
      return scan_less(lexer);
    case '>':
      return take_if(lexer, '=') ? TOKEN_GREATER_EQUAL : '>';
    case '\\':
      return scan_backslash(lexer);
    case '{':
      return TOKEN_LEFT_BRACE;
    case '}':
      return TOKEN_RIGHT_BRACE;
    default:
      return scan_other(lexer, c);
  }
}

}  // namespace

bool is_operand_end(uint8_t code) {
  switch (code) {
    case ')':
    case TOKEN_NAME:
    case CODE_TRUE:
    case CODE_FALSE:
    case TOKEN_STRING:
    case CODE_FIELD:
    case TOKEN_REAL:
    case TOKEN_INTEGER:
      return true;
    default:
      return false;
  }
}

int classify_number(const char* text, int length, Token& token) {
  if (integer_value(text, length, token.integer)) return TOKEN_INTEGER;
  token.real = real_value(text, length);
  return TOKEN_REAL;
}

void begin_source(Lexer& lexer, Stream* stream) {
  lexer.stream = stream;
  lexer.line[0] = '\0';
  lexer.position = 0;
  lexer.exhausted = false;
  lexer.previous = 0;  // no operand end
  lexer.token = Token{};
}

int next_token(Lexer& lexer) {
  lexer.previous = lexer.token.code;
  int code = NO_TOKEN;
  while (code == NO_TOKEN) {
    // Blanks are the commonest characters of a source: passed over here, without
    // the dispatch.
    int at = lexer.position;
    while (lexer.line[at] == ' ') ++at;
    lexer.position = at;
    int16_t c = peek(lexer);
    if (c == '\0') {
      // A NUL inside a piece ends it too: the rest of that piece is never seen.
      if (!read_piece(lexer)) code = TOKEN_END;
      continue;
    }
    ++lexer.position;
    // Names and numbers, the commonest tokens, begin with no character that the
    // dispatch gives a rule of its own: they are scanned without it.
    if (is_name_start(c))
      code = scan_name(lexer, c);
    else if (has_class(c, DIGIT))
      code = scan_number(lexer, c);
    else
      code = dispatch(lexer, c);
  }
  lexer.token.code = static_cast<uint8_t>(code);
  return code;
}

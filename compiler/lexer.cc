// The lexical analyser: one table gives the action of a token's first character,
// and one switch on it dispatches to a small scanner per kind. It works on the
// current piece of the source in `line` through local cursors, with one character
// of look-ahead; at the end of a piece that look-ahead is the piece's NUL, so no
// token or operator pair ever spans two pieces. Each scanner keeps its token's
// values as its caller needs them: in the Token for next_token, written into the
// compiled stream where the scanner has them for scan_tokens, or only counted for
// measure_tokens.
#include "compiler/lexer.h"

#include <algorithm>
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

// What the first character of a token asks for, one entry per byte. The order of
// the rules is the dispatch's: a character with a rule of its own first, then the
// environment settings, then names and numbers; anything else is skipped.
enum class Action : uint8_t {
  SKIP,          // blanks, and characters without a rule
  PIECE_END,     // the NUL that ends the piece, also one inside it
  LINE_END,      // a line feed: TOKEN_NEWLINE
  ITSELF,        // the character is the token
  NAME,          // a letter, '#' or '_'
  NUMBER,        // a digit or '.'
  LINE_COMMENT,  // '!'
  STRING,        // the double quote
  STAR,
  PLUS,
  MINUS,
  SLASH,
  LESS,
  GREATER,
  BACKSLASH,
  LEFT_BRACE,
  RIGHT_BRACE,
  COMMAND,  // the value of SCMD: TOKEN_BACKSLASH
};

// The action of the character `c`, by those rules.
constexpr Action action_of(int16_t c) {
  switch (c) {
    case '\0':
      return Action::PIECE_END;
    case ' ':
    case '\t':
    case '\r':
      return Action::SKIP;
    case '\n':
      return Action::LINE_END;
    case '!':
      return Action::LINE_COMMENT;
    case '"':
      return Action::STRING;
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
      return Action::ITSELF;
    case '*':
      return Action::STAR;
    case '+':
      return Action::PLUS;
    case '-':
      return Action::MINUS;
    case '/':
      return Action::SLASH;
    case '<':
      return Action::LESS;
    case '>':
      return Action::GREATER;
    case '\\':
      return Action::BACKSLASH;
    case '{':
      return Action::LEFT_BRACE;
    case '}':
      return Action::RIGHT_BRACE;
    default:
      break;
  }
  if (c == CCOS || c == CCCS || c == CCNS || c == M1 || c == MS) return Action::ITSELF;
  if (c == SCMD) return Action::COMMAND;
  if (char_is_letter(c) || c == '#' || c == '_') return Action::NAME;
  if (c == '.' || char_is_digit(c)) return Action::NUMBER;
  return Action::SKIP;
}

// For every byte its action and, for a name character (letters, digits, '#', '_'),
// its upper case, else 0: a name character is never NUL, so one look tells both
// whether a name goes on and what to store.
struct CharTables {
  std::array<Action, 256> action{};
  std::array<char, 256> name_upper{};
};

constexpr CharTables make_char_tables() {
  CharTables tables;
  for (int byte = 0; byte < 256; ++byte) {
    int16_t c = char_of(static_cast<char>(byte));
    tables.action[byte] = action_of(c);
    bool name_char = char_is_alnum(c) || c == '#' || c == '_';
    tables.name_upper[byte] = name_char ? static_cast<char>(char_upper(c)) : '\0';
  }
  return tables;
}

constexpr CharTables CHAR_TABLES = make_char_tables();

Action action_of_byte(char c) { return CHAR_TABLES.action[static_cast<uint8_t>(c)]; }
char name_upper(char c) { return CHAR_TABLES.name_upper[static_cast<uint8_t>(c)]; }

// The scanners work with a cursor into `line`: each takes the cursor where its
// token begins and gives back, with the token's code, the cursor behind what it
// consumed and the number of bytes that the token's values take in the compiled
// stream (behind its code).
struct Scan {
  const char* at;
  int code;        // a token code, or NO_TOKEN to go on
  int values = 0;  // the bytes of the token's values in the stream
};

// What a scan keeps of the tokens it reads, a parameter of the scanners: next_token
// keeps each token in the Token, scan_tokens writes its values into the stream at
// `values`, and measure_tokens keeps nothing but the sizes. Each keeps only what
// its caller reads: the three give the same tokens and the same sizes.
struct KeepToken {
  static constexpr bool token = true;
  static constexpr bool bytes = false;
};
struct KeepBytes {
  static constexpr bool token = false;
  static constexpr bool bytes = true;
};
struct KeepSizes {
  static constexpr bool token = false;
  static constexpr bool bytes = false;
};

// The values of a number in the compiled stream: least significant byte first,
// whatever the host.
void put_little_endian(unsigned char* values, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) values[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Reads the next piece into `line`; the scan goes on at its start. TOKEN_END when
// no character at all could be read: the end of the source, from then on for good.
Scan read_piece(Lexer& lexer) {
  lexer.line[0] = '\0';
  if (!lexer.exhausted && stream_read_piece(lexer.stream, lexer.line, LINE_SIZE) == 0) {
    lexer.exhausted = true;
  }
  return {lexer.line, lexer.exhausted ? TOKEN_END : NO_TOKEN};
}

// A '!' comment runs to the line feed, which stays, or to the end of the piece: a
// comment cut by a piece boundary ends there, and the rest of the line is source.
Scan skip_line_comment(const char* at) {
  // A piece holds one line feed at most, as its last character.
  const char* end = at + strlen(at);
  if (end != at && end[-1] == '\n') --end;
  return {end, NO_TOKEN};
}

// Called with `at` on the '*' of "/*", which may itself close the comment ("/*/").
// Runs on across pieces. TOKEN_END when the source ends inside.
Scan skip_block_comment(Lexer& lexer, const char* at) {
  for (;;) {
    at = strchrnul(at, '*');  // the '*', or the end of the piece
    if (*at == '\0') {
      Scan next = read_piece(lexer);
      if (next.code == TOKEN_END) return next;
      at = next.at;
    } else if (*++at == '/') {
      return {at + 1, NO_TOKEN};
    }
  }
}

// After a backslash in a string, with `at` behind it: a decimal escape of up to
// three digits, built in 8 bits, with 0 stored as a blank; any other character
// stands for itself. Before a line feed or the end of the piece the backslash
// stays, and the string ends. Stores the byte in `out`; returns the cursor.
const char* string_escape(const char* at, char& out) {
  char next = *at;
  if (next == '\0' || next == '\n') {
    out = '\\';
    return at;
  }
  if (!char_is_digit(next)) {
    out = next;
    return at + 1;
  }
  uint8_t value = 0;
  for (int digits = 0; digits < 3 && char_is_digit(*at); ++digits, ++at) {
    value = static_cast<uint8_t>(value * 10 + (*at - '0'));
  }
  out = value == 0 ? ' ' : static_cast<char>(value);
  return at;
}

// With `at` behind the opening double quote. An unclosed string ends with its line
// (or piece); the line feed is left for TOKEN_NEWLINE. Past 256 bytes characters
// are read and dropped, a guard only: one piece holds at most 253 after the quote.
template <class Keep>
Scan scan_string(Token& token, const char* at, unsigned char* values) {
  int length = 0;
  for (;;) {
    char c = *at;
    if (c == '\0' || c == '\n') break;
    ++at;
    if (c == '"') break;
    if (c == '\\') at = string_escape(at, c);
    if (length < TEXT_MAX_LENGTH) {
      if constexpr (Keep::token) token.text[length] = c;
      if constexpr (Keep::bytes) values[length] = static_cast<unsigned char>(c);
      ++length;
    }
  }
  if constexpr (Keep::token) token.text[length] = '\0';
  if constexpr (Keep::bytes) values[length] = '\0';
  return {at, TOKEN_STRING, length + 1};
}

// A name as read: the cursor behind it, its packed form, made on the way, and the
// number of characters kept.
struct Word {
  const char* at;
  uint64_t packed;
  int length;
};

// The characters of a packed word, then NULs, into the 8 bytes at `out`. On a
// little-endian host the packed word is those bytes already.
void unpack_word(uint64_t packed, void* out) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  memcpy(out, &packed, sizeof packed);
#else
  auto* bytes = static_cast<unsigned char*>(out);
  for (int i = 0; i < NAME_MAX_LENGTH; ++i)
    bytes[i] = static_cast<unsigned char>(packed >> (8 * i));
#endif
}

// A name or qualifier as the stream holds it, from the packed word: 8 bytes and a
// NUL, a fixed size, so no call; the bytes past the name's own NUL are overwritten
// by what follows in the stream, which holds word.length + 1 of them.
void put_word(unsigned char* values, const Word& word) {
  unpack_word(word.packed, values);
  values[NAME_MAX_LENGTH] = '\0';
}

// The same into a name field of the token.
template <class Keep>
void keep_word(char (&field)[NAME_MAX_LENGTH + 1], const Word& word) {
  if constexpr (Keep::token) {
    unpack_word(word.packed, field);
    field[NAME_MAX_LENGTH] = '\0';
  }
}

// Reads the name that begins at `at`, upper-cased and cut to 8 characters; the rest
// of the name is consumed and dropped. Each character is looked at once and packed
// (keyword_pack_step).
Word read_word(const char* at) {
  uint64_t packed = 0;
  int stored = 0;
  for (char c; stored < NAME_MAX_LENGTH && (c = name_upper(*at)) != '\0'; ++at, ++stored) {
    packed = keyword_pack_step(packed, stored, c);
  }
  while (name_upper(*at) != '\0') ++at;
  return {at, packed, stored};
}

// What a name that is no keyword looks up as.
constexpr KeywordEntry NAME_ENTRY = {"", TOKEN_NAME, 0};

// A name, a qualified name or a keyword, with `at` on its first character. A dot
// not followed by a name's first character is consumed and lost (so A.5 is the
// name A and the integer 5). A qualified name is never a keyword.
template <class Keep>
Scan scan_name(Token& token, const char* at, unsigned char* values) {
  Word word = read_word(at);
  at = word.at;
  keep_word<Keep>(token.name, word);
  if constexpr (Keep::token) {
    token.qualified = 0;
    token.qualifier[0] = '\0';
  }
  if (*at == '.') {
    ++at;
    if (action_of_byte(*at) == Action::NAME) {
      Word qualifier = read_word(at);
      keep_word<Keep>(token.qualifier, qualifier);
      if constexpr (Keep::token) token.qualified = 1;
      if constexpr (Keep::bytes) {
        values[0] = 1;
        put_word(values + 1, word);
        put_word(values + 1 + word.length + 1, qualifier);
      }
      return {qualifier.at, TOKEN_NAME, 1 + word.length + 1 + qualifier.length + 1};
    }
  }
  // One lookup gives both the code and, for a built-in function, its number. The
  // values of all three kinds are written, and only the bytes of the kind found
  // are counted: no branch waits for the lookup.
  const KeywordEntry* keyword = find_packed_keyword(word.packed);
  const KeywordEntry& found = keyword != nullptr ? *keyword : NAME_ENTRY;
  bool function = found.code == TOKEN_FUNCTION;
  if constexpr (Keep::bytes) {
    values[0] = found.subcode;  // the function's number, or a name's qualified flag 0
    put_word(values + 1, word);
  }
  if constexpr (Keep::token) token.function = function ? found.subcode : token.function;
  int counted = found.code == TOKEN_NAME ? 1 + word.length + 1 : function ? 1 : 0;
  return {at, found.code, counted};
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

// The powers of ten that a double holds exactly.
constexpr double EXACT_POWERS_OF_TEN[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                          1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                          1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The most digits that a uint32_t and a uint64_t hold whatever they are, and the
// greatest integer up to which every integer is an exact double.
constexpr int WHOLE_DIGITS_MAX = 9;
constexpr int EXACT_DIGITS_MAX = 19;
constexpr uint64_t EXACT_INTEGER_MAX = uint64_t{1} << 53;

// The decimal number whose digits, read as one integer, are `digits_value` (at
// most EXACT_INTEGER_MAX), with `fraction_digits` of them after the dot, as the
// nearest double. The integer and the power of ten are exact doubles, and their
// quotient, which the hardware rounds correctly, is the nearest double to the
// decimal number: what from_chars gives, sooner.
double quick_real(uint64_t digits_value, int fraction_digits, bool negative) {
  double value = static_cast<double>(digits_value) / EXACT_POWERS_OF_TEN[fraction_digits];
  return negative ? -value : value;
}

// The decimal number that the text forms up to its second '.', converted to the
// nearest double; 0 when that part holds no digit. Texts that quick_real cannot
// take go to from_chars, which rounds correctly and knows no locale, so a decimal
// comma of the host's locale cannot interfere.
double real_value(const char* text, int length) {
  bool negative = text[0] == '-';
  uint64_t digits_value = 0;
  int digits = 0, fraction_digits = 0, end = negative ? 1 : 0;
  bool dot = false;
  for (; end < length; ++end) {
    if (text[end] == '.') {
      if (dot) break;
      dot = true;
      continue;
    }
    if (digits < EXACT_DIGITS_MAX) {
      digits_value = digits_value * 10 + static_cast<uint64_t>(text[end] - '0');
    }
    ++digits;
    if (dot) ++fraction_digits;
  }
  if (digits == 0) return 0;
  if (digits <= EXACT_DIGITS_MAX && digits_value <= EXACT_INTEGER_MAX) {
    return quick_real(digits_value, fraction_digits, negative);
  }
  double value = 0;
  std::from_chars(text, text + end, value);
  return value;
}

// A number's kind and value as read: an integer or a real.
struct Number {
  int code;  // TOKEN_INTEGER or TOKEN_REAL
  int16_t integer;
  double real;
};

// The integer test and the real value of a number's whole text.
Number number_of_text(const char* text, int length) {
  Number number{TOKEN_INTEGER, 0, 0};
  if (!integer_value(text, length, number.integer)) {
    number = {TOKEN_REAL, 0, real_value(text, length)};
  }
  return number;
}

// A number of digits alone, `value`, at most WHOLE_DIGITS_MAX of them: an integer
// when the integer test passes, which for such a text means at most 32767, else a
// real of the same value (exact).
Number whole_number(uint32_t value, bool negative) {
  if (value <= INT16_MAX) {
    auto magnitude = static_cast<int16_t>(value);
    return {TOKEN_INTEGER, negative ? static_cast<int16_t>(-magnitude) : magnitude, 0};
  }
  return {TOKEN_REAL, 0, negative ? -static_cast<double>(value) : static_cast<double>(value)};
}

// The digits after the one dot of a number, with `at` behind the dot, continuing
// `digits_value` (the value of the digits before it). Returns the cursor behind
// them.
struct Fraction {
  const char* at;
  uint64_t digits_value;  // of all the digits, wrapped when there are too many
  int digits;
  bool zeros_only;
};

Fraction read_fraction(const char* at, uint64_t digits_value) {
  const char* first = at;
  bool zeros_only = true;
  for (; char_is_digit(*at); ++at) {
    digits_value = digits_value * 10 + static_cast<uint64_t>(*at - '0');
    zeros_only = zeros_only && *at == '0';
  }
  return {at, digits_value, static_cast<int>(at - first), zeros_only};
}

// A number with `at` on its first character: a digit, a '.', or a '-' that a
// digit follows. Its text is that character and the digits and dots that follow,
// all consumed, of which the first 20 count. The commonest numbers are valued
// while they are read: digits alone, WHOLE_DIGITS_MAX at most, and those with one
// dot whose text is kept whole and whose digits quick_real takes; any other text
// goes to number_of_text. Returns the cursor behind the number. Inline, so that
// each way of keeping a number's value has the reading in its own loop.
inline const char* read_number(const char* at, Number& number) {
  const char* begin = at;
  bool negative = *at == '-';
  if (negative) ++at;
  const char* digits = at;
  uint32_t whole = 0;
  for (; char_is_digit(*at); ++at) whole = whole * 10 + static_cast<uint32_t>(*at - '0');
  auto whole_digits = static_cast<int>(at - digits);
  if (whole_digits <= WHOLE_DIGITS_MAX && *at != '.') {
    number = whole_number(whole, negative);
    return at;
  }
  if (whole_digits <= WHOLE_DIGITS_MAX) {
    Fraction fraction = read_fraction(at + 1, whole);
    at = fraction.at;
    if (*at != '.' && at - begin <= NUMBER_MAX_LENGTH &&
        fraction.digits_value <= EXACT_INTEGER_MAX &&
        whole_digits + fraction.digits <= EXACT_DIGITS_MAX) {
      if (fraction.zeros_only && whole <= INT16_MAX) {
        number = whole_number(whole, negative);
      } else {
        number = {TOKEN_REAL, 0, quick_real(fraction.digits_value, fraction.digits, negative)};
      }
      return at;
    }
  }
  while (char_is_digit(*at) || *at == '.') ++at;
  number =
      number_of_text(begin, static_cast<int>(std::min<ptrdiff_t>(at - begin, NUMBER_MAX_LENGTH)));
  return at;
}

// A number token: read_number, then its value kept, in the token the field of its
// kind, in the stream least significant byte first.
template <class Keep>
Scan scan_number(Token& token, const char* at, unsigned char* values) {
  Number number;
  at = read_number(at, number);
  if (number.code == TOKEN_INTEGER) {
    if constexpr (Keep::token) token.integer = number.integer;
    if constexpr (Keep::bytes) put_little_endian(values, static_cast<uint16_t>(number.integer), 2);
    return {at, TOKEN_INTEGER, 2};
  }
  if constexpr (Keep::token) token.real = number.real;
  if constexpr (Keep::bytes) {
    uint64_t bits;
    memcpy(&bits, &number.real, sizeof bits);
    put_little_endian(values, bits, 8);
  }
  return {at, TOKEN_REAL, 8};
}

// A '-' that does not begin "-=", with `at` behind it: binary after an operand,
// else the sign of a number when a digit follows (see signs_number), else a unary
// minus.
bool signs_number(uint8_t previous, const char* at) {
  return !is_operand_end(previous) && char_is_digit(*at);
}

Scan scan_minus(uint8_t previous, const char* at) {
  return {at, is_operand_end(previous) ? TOKEN_MINUS : TOKEN_NEGATE};
}

// A '+' that does not begin "+=", with `at` behind it. A unary plus is dropped and
// leaves no trace, not even in `previous`; this is deliberate (X=+Y gives X, '=',
// Y).
Scan scan_plus(uint8_t previous, const char* at) {
  return {at, is_operand_end(previous) ? TOKEN_PLUS : NO_TOKEN};
}

// With `at` behind a backslash. One right before the line end continues the line,
// also with a carriage return between; anywhere else it is TOKEN_BACKSLASH.
Scan scan_backslash(const char* at) {
  const char* after = *at == '\r' ? at + 1 : at;
  if (*after == '\n') return {after + 1, NO_TOKEN};
  return {after, TOKEN_BACKSLASH};
}

// With `at` behind the first character of a token that may be a pair: `pair` when
// `second` follows, consumed, else `single`.
Scan scan_pair(const char* at, char second, int pair, int single) {
  if (*at == second) return {at + 1, pair};
  return {at, single};
}

Scan scan_less(const char* at) {
  if (*at == '=') return {at + 1, TOKEN_LESS_EQUAL};
  if (*at == '>') return {at + 1, TOKEN_NOT_EQUAL};
  return {at, '<'};
}

// Decides on the character at `at`, whose action is `action`, after a token of
// code `previous`; the values of the token, if it carries any, are kept as Keep
// says.
template <class Keep>
Scan dispatch(Lexer& lexer, uint8_t previous, Action action, const char* at,
              unsigned char* values) {
  char c = *at++;
  switch (action) {
    case Action::SKIP:
      return {at, NO_TOKEN};
    case Action::NAME:
      return scan_name<Keep>(lexer.token, at - 1, values);
    case Action::ITSELF:
      return {at, static_cast<uint8_t>(c)};
    case Action::LINE_END:
      return {at, TOKEN_NEWLINE};
    case Action::PIECE_END:
      // A NUL inside a piece ends it too: the rest of that piece is never seen.
      return read_piece(lexer);
    case Action::LINE_COMMENT:
      return skip_line_comment(at);
    case Action::STRING:
      return scan_string<Keep>(lexer.token, at, values);
    case Action::STAR:
      return scan_pair(at, '*', TOKEN_STAR_STAR, '*');
    case Action::PLUS:
      if (*at == '=') return {at + 1, TOKEN_PLUS_EQUAL};
      return scan_plus(previous, at);
    case Action::MINUS:
      if (*at == '=') return {at + 1, TOKEN_MINUS_EQUAL};
      if (!signs_number(previous, at)) return scan_minus(previous, at);
      [[fallthrough]];  // the '-' is the first character of the number
    case Action::NUMBER:
      return scan_number<Keep>(lexer.token, at - 1, values);
    case Action::SLASH:
      return *at == '*' ? skip_block_comment(lexer, at) : Scan{at, '/'};
    case Action::LESS:
      return scan_less(at);
    case Action::GREATER:
      return scan_pair(at, '=', TOKEN_GREATER_EQUAL, '>');
    case Action::BACKSLASH:
      return scan_backslash(at);
    case Action::LEFT_BRACE:
      return {at, TOKEN_LEFT_BRACE};
    case Action::RIGHT_BRACE:
      return {at, TOKEN_RIGHT_BRACE};
    case Action::COMMAND:
      return {at, TOKEN_BACKSLASH};
  }
  return {at, NO_TOKEN};
}

// The next token after one of code `previous`, from `at` on: skips what gives no
// token, and keeps the token's values as Keep says.
template <class Keep>
Scan scan_token(Lexer& lexer, uint8_t previous, const char* at, unsigned char* values) {
  for (;;) {
    // Blanks, the commonest characters of a source, and the characters without a
    // rule are passed over here, without the dispatch.
    Action action;
    while ((action = action_of_byte(*at)) == Action::SKIP) ++at;
    Scan scan = dispatch<Keep>(lexer, previous, action, at, values);
    if (scan.code != NO_TOKEN) return scan;
    at = scan.at;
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
  Number number = number_of_text(text, length);
  if (number.code == TOKEN_INTEGER) {
    token.integer = number.integer;
  } else {
    token.real = number.real;
  }
  return number.code;
}

void begin_source(Lexer& lexer, Stream* stream) {
  lexer.stream = stream;
  lexer.line[0] = '\0';
  lexer.position = 0;
  lexer.exhausted = false;
  lexer.previous = 0;  // no operand end
  lexer.token = Token{};
}

unsigned char* scan_tokens(Lexer& lexer, unsigned char* out, const unsigned char* limit) {
  const char* at = lexer.line + lexer.position;
  uint8_t code = lexer.token.code;
  uint8_t previous;
  do {
    previous = code;
    Scan scan = scan_token<KeepBytes>(lexer, previous, at, out + 1);
    at = scan.at;
    code = static_cast<uint8_t>(scan.code);
    if (code == TOKEN_END) break;
    out[0] = code;
    out += 1 + scan.values;
  } while (out < limit);
  // The state between tokens, as next_token leaves it.
  lexer.previous = previous;
  lexer.token.code = code;
  lexer.position = static_cast<int>(at - lexer.line);
  return out;
}

int64_t measure_tokens(Lexer& lexer) {
  const char* at = lexer.line + lexer.position;
  uint8_t code = lexer.token.code;
  int64_t bytes = 0;
  for (;;) {
    Scan scan = scan_token<KeepSizes>(lexer, code, at, nullptr);
    at = scan.at;
    if (scan.code == TOKEN_END) break;
    code = static_cast<uint8_t>(scan.code);
    bytes += 1 + scan.values;
  }
  // The state at the end, as next_token leaves it.
  lexer.previous = code;
  lexer.token.code = TOKEN_END;
  lexer.position = static_cast<int>(at - lexer.line);
  return bytes;
}

int next_token(Lexer& lexer) {
  lexer.previous = lexer.token.code;
  Scan scan = scan_token<KeepToken>(lexer, lexer.previous, lexer.line + lexer.position, nullptr);
  lexer.position = static_cast<int>(scan.at - lexer.line);
  lexer.token.code = static_cast<uint8_t>(scan.code);
  return scan.code;
}

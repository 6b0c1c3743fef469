// How a token's values follow its code in a compiled member's stream, stated once for
// every reader of members: which bytes each of the five value-carrying kinds carries,
// in what order, and within which limits. A reader hands its bytes over one at a time
// through `take_byte`; whether it reads memory or a file piece by piece is its own
// affair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "compiler/token_codes.h"

// One token of a compiled member. Only the fields of its kind are meaningful.
struct DecodedToken {
  size_t offset = 0;  // of the code byte, from the start of the member
  uint8_t code = 0;
  uint8_t qualified = 0;  // TOKEN_NAME
  std::string name;       // TOKEN_NAME
  std::string qualifier;  // TOKEN_NAME with qualified 1
  uint8_t function = 0;   // TOKEN_FUNCTION
  std::string text;       // TOKEN_STRING
  int16_t integer = 0;    // TOKEN_INTEGER
  double real = 0;        // TOKEN_REAL
};

// Why a value could not be taken: the member ran out, a limit was broken, or the
// reader's file could not be read.
enum class Take { OK, RAN_OUT, MALFORMED, READ_ERROR };

// A `Source` is any type with `Take take_byte(uint8_t& byte)`, giving the next
// unscrambled byte of the member.

// A NUL-terminated text of at most `max_length` characters, at least one when
// `nonempty`.
template <class Source>
Take take_text(Source& source, size_t max_length, bool nonempty, std::string& text) {
  text.clear();
  for (;;) {
    uint8_t byte;
    Take taken = source.take_byte(byte);
    if (taken != Take::OK) return taken;
    if (byte == 0) break;
    if (text.size() == max_length) return Take::MALFORMED;
    text.push_back(static_cast<char>(byte));
  }
  return !nonempty || !text.empty() ? Take::OK : Take::MALFORMED;
}

// A number of `bytes` bytes, least significant first.
template <class Source>
Take take_little_endian(Source& source, int bytes, uint64_t& value) {
  value = 0;
  for (int i = 0; i < bytes; ++i) {
    uint8_t byte;
    Take taken = source.take_byte(byte);
    if (taken != Take::OK) return taken;
    value |= static_cast<uint64_t>(byte) << (8 * i);
  }
  return Take::OK;
}

// The qualified flag (0 or 1), the name and, when qualified, the qualifier.
template <class Source>
Take take_name(Source& source, DecodedToken& token) {
  Take taken = source.take_byte(token.qualified);
  if (taken != Take::OK) return taken;
  if (token.qualified > 1) return Take::MALFORMED;
  taken = take_text(source, NAME_MAX_LENGTH, true, token.name);
  if (taken != Take::OK || token.qualified == 0) return taken;
  return take_text(source, NAME_MAX_LENGTH, true, token.qualifier);
}

// The values after the code of `token`, into its fields.
template <class Source>
Take take_token_values(Source& source, DecodedToken& token) {
  uint64_t value;
  Take taken;
  switch (token.code) {
    case TOKEN_STRING:
      return take_text(source, TEXT_MAX_LENGTH, false, token.text);
    case TOKEN_FUNCTION:
      return source.take_byte(token.function);
    case TOKEN_NAME:
      return take_name(source, token);
    case TOKEN_REAL:
      taken = take_little_endian(source, 8, value);
      if (taken == Take::OK) memcpy(&token.real, &value, sizeof token.real);
      return taken;
    case TOKEN_INTEGER:
      taken = take_little_endian(source, 2, value);
      if (taken == Take::OK) token.integer = static_cast<int16_t>(static_cast<uint16_t>(value));
      return taken;
    default:
      return Take::OK;
  }
}

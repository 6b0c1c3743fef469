// The reader of compiled members. Every byte is taken through one bounds-checked
// cursor, so a truncated or malformed member ends the walk with a problem instead
// of a read past its end.
#include "compiler/decoder.h"

#include <cstring>

#include "compiler/token_codes.h"

namespace {

struct MemberCursor {
  const unsigned char* data;
  size_t size;
  size_t at;
  uint8_t key;
  bool ran_out = false;  // a value went past the member's end
};

bool take_byte(MemberCursor& cursor, uint8_t& byte) {
  if (cursor.at >= cursor.size) {
    cursor.ran_out = true;
    return false;
  }
  byte = unscramble_byte(cursor.data[cursor.at++], cursor.key);
  return true;
}

// A NUL-terminated text of at most `max_length` characters, at least one when
// `nonempty`.
bool take_text(MemberCursor& cursor, size_t max_length, bool nonempty, std::string& text) {
  text.clear();
  uint8_t byte;
  for (;;) {
    if (!take_byte(cursor, byte)) return false;
    if (byte == 0) break;
    if (text.size() == max_length) return false;
    text.push_back(static_cast<char>(byte));
  }
  return !nonempty || !text.empty();
}

bool take_little_endian(MemberCursor& cursor, int bytes, uint64_t& value) {
  value = 0;
  for (int i = 0; i < bytes; ++i) {
    uint8_t byte;
    if (!take_byte(cursor, byte)) return false;
    value |= static_cast<uint64_t>(byte) << (8 * i);
  }
  return true;
}

bool take_name(MemberCursor& cursor, DecodedToken& token) {
  if (!take_byte(cursor, token.qualified) || token.qualified > 1) return false;
  if (!take_text(cursor, NAME_MAX_LENGTH, true, token.name)) return false;
  return token.qualified == 0 || take_text(cursor, NAME_MAX_LENGTH, true, token.qualifier);
}

// The values after the code of `token`. False when they are incomplete or out of
// their limits.
bool take_values(MemberCursor& cursor, DecodedToken& token) {
  uint64_t value;
  switch (token.code) {
    case TOKEN_STRING:
      return take_text(cursor, TEXT_MAX_LENGTH, false, token.text);
    case TOKEN_FUNCTION:
      return take_byte(cursor, token.function);
    case TOKEN_NAME:
      return take_name(cursor, token);
    case TOKEN_REAL:
      if (!take_little_endian(cursor, 8, value)) return false;
      memcpy(&token.real, &value, sizeof token.real);
      return true;
    case TOKEN_INTEGER:
      if (!take_little_endian(cursor, 2, value)) return false;
      token.integer = static_cast<int16_t>(static_cast<uint16_t>(value));
      return true;
    default:
      return true;
  }
}

constexpr const char* NOT_COMPILED = "not a compiled member";

bool fail(DecodeFault& fault, const char* what, size_t offset) {
  fault.what = what;
  fault.offset = offset;
  return false;
}

// The end marker's second byte and nothing after it.
bool check_end(const MemberCursor& cursor, size_t offset, DecodeFault& fault) {
  MemberCursor rest = cursor;
  uint8_t byte;
  if (!take_byte(rest, byte)) return fail(fault, "truncated end marker", offset);
  if (byte != 0) return fail(fault, "end marker without its 0", offset);
  if (rest.at != rest.size) return fail(fault, "bytes after the end marker", rest.at);
  return true;
}

}  // namespace

uint8_t unscramble_byte(uint8_t stored, uint8_t key) { return static_cast<uint8_t>(~stored ^ key); }

bool decode_member(const unsigned char* data, size_t size, std::vector<DecodedToken>& tokens,
                   DecodeFault& fault) {
  tokens.clear();
  fault = DecodeFault{};
  if (size < 2 || data[0] != COMPILED_MARK) return fail(fault, NOT_COMPILED, 0);
  MemberCursor cursor{data, size, 2, data[1]};
  for (;;) {
    DecodedToken token;
    token.offset = cursor.at;
    if (!take_byte(cursor, token.code)) return fail(fault, "missing end marker", token.offset);
    if (token.code == TOKEN_END) return check_end(cursor, token.offset, fault);
    if (token.code == 0) return fail(fault, "code 0", token.offset);
    if (!take_values(cursor, token)) {
      return fail(fault, cursor.ran_out ? "truncated token" : "malformed token", token.offset);
    }
    tokens.push_back(token);
  }
}

bool decode_member(const unsigned char* data, size_t size, std::vector<DecodedToken>& tokens,
                   std::string& problem) {
  DecodeFault fault;
  if (decode_member(data, size, tokens, fault)) {
    problem.clear();
    return true;
  }
  problem = fault.what;
  if (problem != NOT_COMPILED) problem += " at offset " + std::to_string(fault.offset);
  return false;
}

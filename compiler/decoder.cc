// The reader of compiled members held whole in memory. Every byte is taken through
// one bounds-checked cursor, so a truncated or malformed member ends the walk with a
// problem instead of a read past its end; what each token carries is token_values.h.
#include "compiler/decoder.h"

#include "compiler/token_codes.h"
#include "compiler/token_values.h"

namespace {

struct MemberCursor {
  const unsigned char* data;
  size_t size;
  size_t at;
  uint8_t key;

  Take take_byte(uint8_t& byte) {
    if (at >= size) return Take::RAN_OUT;
    byte = unscramble_byte(data[at++], key);
    return Take::OK;
  }
};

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
  if (rest.take_byte(byte) != Take::OK) return fail(fault, "truncated end marker", offset);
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
    if (cursor.take_byte(token.code) != Take::OK)
      return fail(fault, "missing end marker", token.offset);
    if (token.code == TOKEN_END) return check_end(cursor, token.offset, fault);
    if (token.code == 0) return fail(fault, "code 0", token.offset);
    Take taken = take_token_values(cursor, token);
    if (taken != Take::OK) {
      return fail(fault, taken == Take::RAN_OUT ? "truncated token" : "malformed token",
                  token.offset);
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

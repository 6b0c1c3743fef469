// The walk of the decoder, byte by byte through the range reader. A value that runs
// past the member's end is a truncated token, one that breaks a limit a malformed one,
// as in the decoder of whole members; the two are checked against each other in the
// tests and the fuzz target.
#include "dump/token_reader.h"

#include <cstring>
#include <string>

#include "compiler/token_codes.h"

namespace {

// Why a value could not be taken: the member ran out, a limit was broken, or the
// file could not be read.
enum Take { TAKE_OK, TAKE_RAN_OUT, TAKE_MALFORMED, TAKE_READ_ERROR };

Take take_byte(TokenReader& reader, uint8_t& byte) {
  uint8_t stored;
  if (!range_byte(reader.bytes, stored))
    return reader.bytes.failed ? TAKE_READ_ERROR : TAKE_RAN_OUT;
  byte = unscramble_byte(stored, reader.seed);
  return TAKE_OK;
}

// A NUL-terminated text of at most `max_length` characters, at least one when
// `nonempty`.
Take take_text(TokenReader& reader, size_t max_length, bool nonempty, std::string& text) {
  text.clear();
  for (;;) {
    uint8_t byte;
    Take taken = take_byte(reader, byte);
    if (taken != TAKE_OK) return taken;
    if (byte == 0) break;
    if (text.size() == max_length) return TAKE_MALFORMED;
    text.push_back(static_cast<char>(byte));
  }
  return !nonempty || !text.empty() ? TAKE_OK : TAKE_MALFORMED;
}

Take take_little_endian(TokenReader& reader, int bytes, uint64_t& value) {
  value = 0;
  for (int i = 0; i < bytes; ++i) {
    uint8_t byte;
    Take taken = take_byte(reader, byte);
    if (taken != TAKE_OK) return taken;
    value |= static_cast<uint64_t>(byte) << (8 * i);
  }
  return TAKE_OK;
}

Take take_name(TokenReader& reader, DecodedToken& token) {
  Take taken = take_byte(reader, token.qualified);
  if (taken != TAKE_OK) return taken;
  if (token.qualified > 1) return TAKE_MALFORMED;
  taken = take_text(reader, NAME_MAX_LENGTH, true, token.name);
  if (taken != TAKE_OK || token.qualified == 0) return taken;
  return take_text(reader, NAME_MAX_LENGTH, true, token.qualifier);
}

// The values after the code of `token`.
Take take_values(TokenReader& reader, DecodedToken& token) {
  uint64_t value;
  Take taken;
  switch (token.code) {
    case TOKEN_STRING:
      return take_text(reader, TEXT_MAX_LENGTH, false, token.text);
    case TOKEN_FUNCTION:
      return take_byte(reader, token.function);
    case TOKEN_NAME:
      return take_name(reader, token);
    case TOKEN_REAL:
      taken = take_little_endian(reader, 8, value);
      if (taken == TAKE_OK) memcpy(&token.real, &value, sizeof token.real);
      return taken;
    case TOKEN_INTEGER:
      taken = take_little_endian(reader, 2, value);
      if (taken == TAKE_OK) token.integer = static_cast<int16_t>(static_cast<uint16_t>(value));
      return taken;
    default:
      return TAKE_OK;
  }
}

TokenStep fail(MemberFault& fault, ProblemCode code, const char* what, size_t offset) {
  fault.code = code;
  fault.what = what;
  fault.offset = offset;
  return STEP_FAULT;
}

// The end marker's second byte and nothing after it.
TokenStep check_end(TokenReader& reader, size_t offset, MemberFault& fault) {
  uint8_t byte;
  Take taken = take_byte(reader, byte);
  if (taken == TAKE_READ_ERROR) return STEP_READ_ERROR;
  if (taken != TAKE_OK) return fail(fault, PROBLEM_TRUNCATED_END, "truncated end marker", offset);
  if (byte != 0) return fail(fault, PROBLEM_END_WITHOUT_ZERO, "end marker without its 0", offset);
  size_t rest = static_cast<size_t>(range_position(reader.bytes));
  if (rest != static_cast<size_t>(reader.bytes.length)) {
    return fail(fault, PROBLEM_BYTES_AFTER_END, "bytes after the end marker", rest);
  }
  return STEP_END;
}

// Clears what the last token left in `token`, keeping the room of its texts.
void reset_token(DecodedToken& token) {
  token.qualified = 0;
  token.name.clear();
  token.qualifier.clear();
  token.function = 0;
  token.text.clear();
  token.integer = 0;
  token.real = 0;
}

}  // namespace

TokenStep start_tokens(TokenReader& reader, LibraryFile& file, int64_t start, int64_t size,
                       MemberFault& fault) {
  start_range(reader.bytes, file, start, size);
  uint8_t mark = 0;
  if (!range_byte(reader.bytes, mark) || mark != COMPILED_MARK ||
      !range_byte(reader.bytes, reader.seed)) {
    if (reader.bytes.failed) return STEP_READ_ERROR;
    return fail(fault, PROBLEM_NOT_COMPILED, "not a compiled member", 0);
  }
  return STEP_TOKEN;
}

TokenStep next_token(TokenReader& reader, DecodedToken& token, MemberFault& fault) {
  reset_token(token);
  token.offset = static_cast<size_t>(range_position(reader.bytes));
  Take taken = take_byte(reader, token.code);
  if (taken == TAKE_READ_ERROR) return STEP_READ_ERROR;
  if (taken != TAKE_OK) return fail(fault, PROBLEM_MISSING_END, "missing end marker", token.offset);
  if (token.code == TOKEN_END) return check_end(reader, token.offset, fault);
  if (token.code == 0) return fail(fault, PROBLEM_CODE_ZERO, "code 0", token.offset);
  taken = take_values(reader, token);
  if (taken == TAKE_READ_ERROR) return STEP_READ_ERROR;
  if (taken == TAKE_RAN_OUT) {
    return fail(fault, PROBLEM_TRUNCATED_TOKEN, "truncated token", token.offset);
  }
  if (taken == TAKE_MALFORMED) {
    return fail(fault, PROBLEM_MALFORMED_TOKEN, "malformed token", token.offset);
  }
  return STEP_TOKEN;
}

std::string fault_text(const MemberFault& fault) {
  return std::string("token stream: ") + fault.what + " at offset " + std::to_string(fault.offset);
}

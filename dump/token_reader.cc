// The walk of the decoder, byte by byte through the range reader. A value that runs
// past the member's end is a truncated token, one that breaks a limit a malformed one,
// as in the decoder of whole members, which reads the values by the same rules
// (compiler/token_values.h); the two are checked against each other in the tests and
// the fuzz target.
#include "dump/token_reader.h"

#include <cstring>
#include <string>

#include "compiler/token_codes.h"
#include "compiler/token_values.h"

namespace {

// The member's bytes through the range reader, unscrambled, for token_values.h.
struct ReaderSource {
  TokenReader& reader;

  Take take_byte(uint8_t& byte) {
    uint8_t stored;
    if (!range_byte(reader.bytes, stored))
      return reader.bytes.failed ? Take::READ_ERROR : Take::RAN_OUT;
    byte = unscramble_byte(stored, reader.seed);
    return Take::OK;
  }
};

TokenStep fail(MemberFault& fault, ProblemCode code, const char* what, size_t offset) {
  fault.code = code;
  fault.what = what;
  fault.offset = offset;
  return STEP_FAULT;
}

// The end marker's second byte and nothing after it.
TokenStep check_end(TokenReader& reader, size_t offset, MemberFault& fault) {
  uint8_t byte;
  Take taken = ReaderSource{reader}.take_byte(byte);
  if (taken == Take::READ_ERROR) return STEP_READ_ERROR;
  if (taken != Take::OK) return fail(fault, PROBLEM_TRUNCATED_END, "truncated end marker", offset);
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
  ReaderSource source{reader};
  Take taken = source.take_byte(token.code);
  if (taken == Take::READ_ERROR) return STEP_READ_ERROR;
  if (taken != Take::OK)
    return fail(fault, PROBLEM_MISSING_END, "missing end marker", token.offset);
  if (token.code == TOKEN_END) return check_end(reader, token.offset, fault);
  if (token.code == 0) return fail(fault, PROBLEM_CODE_ZERO, "code 0", token.offset);
  taken = take_token_values(source, token);
  if (taken == Take::READ_ERROR) return STEP_READ_ERROR;
  if (taken == Take::RAN_OUT) {
    return fail(fault, PROBLEM_TRUNCATED_TOKEN, "truncated token", token.offset);
  }
  if (taken == Take::MALFORMED) {
    return fail(fault, PROBLEM_MALFORMED_TOKEN, "malformed token", token.offset);
  }
  return STEP_TOKEN;
}

std::string fault_text(const MemberFault& fault) {
  return std::string("token stream: ") + fault.what + " at offset " + std::to_string(fault.offset);
}

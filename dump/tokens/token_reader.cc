// The member's bytes through the range reader, for the decoder's walk, and the
// fault's code and text as varcdump reports them.
#include "dump/tokens/token_reader.h"

namespace {

// The stored bytes of the member through the range reader.
struct RangeBytes {
  RangeReader& reader;

  Take take_byte(uint8_t& byte) {
    if (range_byte(reader, byte)) return Take::OK;
    return reader.failed ? Take::READ_ERROR : Take::RAN_OUT;
  }
  size_t position() const { return static_cast<size_t>(range_position(reader)); }
  bool at_end() const { return range_position(reader) == reader.length; }
};

// In the order of DecodeFaultKind.
constexpr ProblemCode FAULT_CODES[] = {
    PROBLEM_NOT_COMPILED,     PROBLEM_MISSING_END,     PROBLEM_CODE_ZERO,
    PROBLEM_TRUNCATED_TOKEN,  PROBLEM_MALFORMED_TOKEN, PROBLEM_TRUNCATED_END,
    PROBLEM_END_WITHOUT_ZERO, PROBLEM_BYTES_AFTER_END,
};
static_assert(sizeof FAULT_CODES / sizeof FAULT_CODES[0] == FAULT_BYTES_AFTER_END + 1,
              "a code for every fault");

}  // namespace

TokenStep start_tokens(TokenReader& reader, LibraryFile& file, int64_t start, int64_t size,
                       DecodeFault& fault) {
  start_range(reader.bytes, file, start, size);
  RangeBytes bytes{reader.bytes};
  return start_member_walk(bytes, reader.seed, fault);
}

TokenStep next_token(TokenReader& reader, DecodedToken& token, DecodeFault& fault) {
  RangeBytes bytes{reader.bytes};
  return walk_next_token(bytes, reader.seed, token, fault);
}

ProblemCode fault_code(const DecodeFault& fault) { return FAULT_CODES[fault.kind]; }

std::string stream_fault_text(const DecodeFault& fault) {
  return TOKEN_STREAM + std::string(fault_what(fault.kind)) + " at offset " +
         std::to_string(fault.offset);
}

// The words of the faults, and the decoder of members held whole in memory: a loop of
// the one walk over the member's bytes.
#include "compiler/decoder.h"

namespace {

// In the order of DecodeFaultKind.
constexpr const char* FAULT_WORDS[] = {
    "not a compiled member",
    "missing end marker",
    "code 0",
    "truncated token",
    "malformed token",
    "truncated end marker",
    "end marker without its 0",
    "bytes after the end marker",
};
static_assert(sizeof FAULT_WORDS / sizeof FAULT_WORDS[0] == FAULT_BYTES_AFTER_END + 1,
              "a word for every fault");

}  // namespace

const char* fault_what(DecodeFaultKind kind) { return FAULT_WORDS[kind]; }

std::string decode_fault_text(const DecodeFault& fault) {
  std::string text = fault_what(fault.kind);
  if (fault.kind == FAULT_NOT_COMPILED) return text;
  return text + " at offset " + std::to_string(fault.offset);
}

bool decode_member(const unsigned char* data, size_t size, std::vector<DecodedToken>& tokens,
                   DecodeFault& fault) {
  tokens.clear();
  fault = DecodeFault{};
  MemoryBytes bytes{data, size};
  uint8_t seed = 0;
  TokenStep step = start_member_walk(bytes, seed, fault);
  DecodedToken token;
  while (step == STEP_TOKEN && (step = walk_next_token(bytes, seed, token, fault)) == STEP_TOKEN) {
    tokens.push_back(token);
  }
  return step == STEP_END;
}

bool decode_member(const unsigned char* data, size_t size, std::vector<DecodedToken>& tokens,
                   std::string& problem) {
  DecodeFault fault;
  bool whole = decode_member(data, size, tokens, fault);
  problem = whole ? std::string() : decode_fault_text(fault);
  return whole;
}

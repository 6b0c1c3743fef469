// The one walk over a compiled member's tokens, for every reader of members: the
// byte 126, the seed byte, then each token with its values, unscrambled as it is
// read, up to the end marker 243 0 and nothing after it. The walk takes the member's
// stored bytes from a reader of any kind (memory here, a library file piece by piece
// in varcdump) and holds one token at a time; it trusts nothing, so a malformed
// member ends the walk with a fault, never with a read past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/token_codes.h"
#include "compiler/token_values.h"

// The byte that `stored` stands for under the seed byte `key`: the complement of
// the stored byte, exclusive-or the key.
inline uint8_t unscramble_byte(uint8_t stored, uint8_t key) {
  return static_cast<uint8_t>(~stored ^ key);
}

// The ways in which a member's data can be malformed.
enum DecodeFaultKind {
  FAULT_NOT_COMPILED,      // no byte 126 and seed byte
  FAULT_MISSING_END,       // the data ends before the end marker
  FAULT_CODE_ZERO,         // a token of code 0
  FAULT_TRUNCATED_TOKEN,   // a token's values run past the data's end
  FAULT_MALFORMED_TOKEN,   // a token's values break a limit
  FAULT_TRUNCATED_END,     // the end marker without its second byte
  FAULT_END_WITHOUT_ZERO,  // the end marker's second byte is not 0
  FAULT_BYTES_AFTER_END,   // the data goes on after the end marker
};

// What is wrong with a malformed member, and the offset within the member where
// the fault lies (the token's code byte; 0 when the member has no header; the first
// byte after the end marker for bytes after it).
struct DecodeFault {
  DecodeFaultKind kind = FAULT_NOT_COMPILED;
  size_t offset = 0;
};

// The fault in words, as every reader reports it: "truncated token".
const char* fault_what(DecodeFaultKind kind);

// The fault with its place: "truncated token at offset 9", or "not a compiled
// member" for a member without the header.
std::string decode_fault_text(const DecodeFault& fault);

// How a walk goes on after a step.
enum TokenStep {
  STEP_TOKEN,       // a token was read
  STEP_END,         // the end marker, and nothing after it: the member is well formed
  STEP_FAULT,       // the member is malformed; the fault says how
  STEP_READ_ERROR,  // the reader could not read its bytes
};

// A member's stored bytes, as the walk takes them: any type with
//   Take take_byte(uint8_t& byte)  the next stored byte; RAN_OUT at the member's end,
//                                  READ_ERROR when the reader's file failed;
//   size_t position() const        the offset in the member of the next byte;
//   bool at_end() const            true when no byte is left, found without a read.

// Bytes of a member held whole in memory.
struct MemoryBytes {
  const unsigned char* data;
  size_t size;
  size_t at = 0;

  Take take_byte(uint8_t& byte) {
    if (at >= size) return Take::RAN_OUT;
    byte = data[at++];
    return Take::OK;
  }
  size_t position() const { return at; }
  bool at_end() const { return at == size; }
};

// The member's bytes unscrambled under its seed byte, for take_token_values.
template <class Bytes>
struct UnscrambledBytes {
  Bytes& bytes;
  uint8_t seed;

  Take take_byte(uint8_t& byte) {
    Take taken = bytes.take_byte(byte);
    if (taken == Take::OK) byte = unscramble_byte(byte, seed);
    return taken;
  }
};

inline TokenStep walk_fault(DecodeFault& fault, DecodeFaultKind kind, size_t offset) {
  fault.kind = kind;
  fault.offset = offset;
  return STEP_FAULT;
}

// Reads the compiled header: STEP_TOKEN with the seed byte in `seed` when the
// member begins with 126 and a seed byte, else STEP_FAULT (FAULT_NOT_COMPILED) or
// STEP_READ_ERROR.
template <class Bytes>
TokenStep start_member_walk(Bytes& bytes, uint8_t& seed, DecodeFault& fault) {
  uint8_t mark = 0;
  Take taken = bytes.take_byte(mark);
  if (taken == Take::OK && mark == COMPILED_MARK) taken = bytes.take_byte(seed);
  if (taken == Take::READ_ERROR) return STEP_READ_ERROR;
  if (taken != Take::OK || mark != COMPILED_MARK) return walk_fault(fault, FAULT_NOT_COMPILED, 0);
  return STEP_TOKEN;
}

// The end marker's second byte and nothing after it; `offset` is the marker's.
template <class Bytes>
TokenStep walk_end_marker(Bytes& bytes, uint8_t seed, size_t offset, DecodeFault& fault) {
  uint8_t byte;
  Take taken = UnscrambledBytes<Bytes>{bytes, seed}.take_byte(byte);
  if (taken == Take::READ_ERROR) return STEP_READ_ERROR;
  if (taken != Take::OK) return walk_fault(fault, FAULT_TRUNCATED_END, offset);
  if (byte != 0) return walk_fault(fault, FAULT_END_WITHOUT_ZERO, offset);
  if (!bytes.at_end()) return walk_fault(fault, FAULT_BYTES_AFTER_END, bytes.position());
  return STEP_END;
}

// Clears what the last token left in `token`, keeping the room of its texts.
inline void clear_token(DecodedToken& token) {
  token.qualified = 0;
  token.name.clear();
  token.qualifier.clear();
  token.function = 0;
  token.text.clear();
  token.integer = 0;
  token.real = 0;
}

// Reads the next token of a member whose header start_member_walk has read, into
// `token`, whose earlier values it overwrites. After anything but STEP_TOKEN the
// member is done.
template <class Bytes>
TokenStep walk_next_token(Bytes& bytes, uint8_t seed, DecodedToken& token, DecodeFault& fault) {
  clear_token(token);
  token.offset = bytes.position();
  UnscrambledBytes<Bytes> plain{bytes, seed};
  Take taken = plain.take_byte(token.code);
  if (taken == Take::READ_ERROR) return STEP_READ_ERROR;
  if (taken != Take::OK) return walk_fault(fault, FAULT_MISSING_END, token.offset);
  if (token.code == TOKEN_END) return walk_end_marker(bytes, seed, token.offset, fault);
  if (token.code == 0) return walk_fault(fault, FAULT_CODE_ZERO, token.offset);
  taken = take_token_values(plain, token);
  if (taken == Take::READ_ERROR) return STEP_READ_ERROR;
  if (taken == Take::RAN_OUT) return walk_fault(fault, FAULT_TRUNCATED_TOKEN, token.offset);
  if (taken == Take::MALFORMED) return walk_fault(fault, FAULT_MALFORMED_TOKEN, token.offset);
  return STEP_TOKEN;
}

// Decodes the member of `size` bytes at `data` into `tokens` (the end marker is
// not among them). Returns true when the member is well formed: the byte 126, a
// seed byte, tokens with complete values, and the end marker 243 0 as its last two
// bytes. Otherwise returns false with `fault` saying what is wrong and where;
// `tokens` then holds the tokens read before the fault.
bool decode_member(const unsigned char* data, size_t size, std::vector<DecodedToken>& tokens,
                   DecodeFault& fault);

// The same, with the fault as decode_fault_text gives it.
bool decode_member(const unsigned char* data, size_t size, std::vector<DecodedToken>& tokens,
                   std::string& problem);

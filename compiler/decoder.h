// A reader of compiled members: takes a member's bytes, recovers the token stream
// under the seed byte at offset 1 and walks it into a list of tokens with their
// values. It trusts nothing: a malformed member is reported, never read past its
// end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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

// The byte that `stored` stands for under the seed byte `key`: the complement of
// the stored byte, exclusive-or the key.
uint8_t unscramble_byte(uint8_t stored, uint8_t key);

// What is wrong with a malformed member, and the offset within the member where
// the fault lies (the token's code byte; 0 when the member has no header).
struct DecodeFault {
  const char* what = "";
  size_t offset = 0;
};

// Decodes the member of `size` bytes at `data` into `tokens` (the end marker is
// not among them). Returns true when the member is well formed: the byte 126, a
// seed byte, tokens with complete values, and the end marker 243 0 as its last two
// bytes. Otherwise returns false with `fault` saying what is wrong and where;
// `tokens` then holds the tokens read before the fault.
bool decode_member(const unsigned char* data, size_t size, std::vector<DecodedToken>& tokens,
                   DecodeFault& fault);

// The same, with the fault as one text: "truncated token at offset 9", or "not a
// compiled member" for a member without the header.
bool decode_member(const unsigned char* data, size_t size, std::vector<DecodedToken>& tokens,
                   std::string& problem);

// A compiled member's tokens read one at a time from the library file: the byte 126,
// the seed byte, then each token with its values, unscrambled as it is read, up to
// the end marker 243 0. It holds one piece of the member and one token, so a member
// of any size is walked in the same small memory; it trusts nothing, and reports a
// malformed member exactly as the archive's decoder of whole members does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/decoder.h"
#include "dump/library_file.h"
#include "dump/problem_codes.h"

// What is wrong with a member's data, and the offset within the member where it lies
// (the token's code byte; 0 when the member has no compiled header).
struct MemberFault {
  ProblemCode code = PROBLEM_NOT_COMPILED;
  const char* what = "";  // "truncated token", as the decoder says it
  size_t offset = 0;
};

struct TokenReader {
  RangeReader bytes;
  uint8_t seed = 0;
};

enum TokenStep {
  STEP_TOKEN,       // a token was read
  STEP_END,         // the end marker, and nothing after it: the member is well formed
  STEP_FAULT,       // the member is malformed; the fault says how
  STEP_READ_ERROR,  // the file could not be read (its read_problem says why)
};

// Starts reading the member of `size` bytes at `start` of the library, which lie
// inside it. STEP_TOKEN when it has the compiled header (its seed byte is then in
// `reader.seed`), else STEP_FAULT (not a compiled member) or STEP_READ_ERROR.
TokenStep start_tokens(TokenReader& reader, LibraryFile& file, int64_t start, int64_t size,
                       MemberFault& fault);

// Reads the next token into `token`, whose earlier values it overwrites. After
// anything but STEP_TOKEN the member is done.
TokenStep next_token(TokenReader& reader, DecodedToken& token, MemberFault& fault);

// "token stream: truncated token at offset 9", as the listings report a fault.
std::string fault_text(const MemberFault& fault);

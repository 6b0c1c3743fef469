// A compiled member's tokens read one at a time from the library file, by the walk
// of compiler/decoder over the member's bytes as the range reader takes them in. It
// holds one piece of the member and one token, so a member of any size is walked in
// the same small memory, and it finds a malformed member's fault exactly where the
// decoder of whole members finds it, in the same words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "compiler/decoder.h"
#include "dump/library/library_file.h"
#include "dump/output/problem_codes.h"

struct TokenReader {
  RangeReader bytes;
  uint8_t seed = 0;
};

// Starts reading the member of `size` bytes at `start` of the library, which lie
// inside it. STEP_TOKEN when it has the compiled header (its seed byte is then in
// `reader.seed`), else STEP_FAULT (not a compiled member) or STEP_READ_ERROR (the
// file's read_problem says why).
TokenStep start_tokens(TokenReader& reader, LibraryFile& file, int64_t start, int64_t size,
                       DecodeFault& fault);

// Reads the next token into `token`, whose earlier values it overwrites. After
// anything but STEP_TOKEN the member is done.
TokenStep next_token(TokenReader& reader, DecodedToken& token, DecodeFault& fault);

// The stable code of a fault in the JSON forms: PROBLEM_TRUNCATED_TOKEN, ...
ProblemCode fault_code(const DecodeFault& fault);

// The prefix of every problem of a member's token stream in the diagnostics.
constexpr const char* TOKEN_STREAM = "token stream: ";

// "token stream: truncated token at offset 9", as the listings report a fault.
std::string stream_fault_text(const DecodeFault& fault);

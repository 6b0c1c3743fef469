// Fuzz target of the source compiler. Any bytes at all are compiled in both modes:
// the counting and the writing pass must agree with each other and with the bytes
// written, a compiled input must come out unchanged, and any other member must
// decode cleanly into exactly the tokens that the analyser gives for the input.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "compiler/decoder.h"
#include "compiler/encoder.h"
#include "compiler/lexer.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_files.h"
#include "tests/support/memory_file_system.h"

namespace {

// The source and the member, in the file system in memory.
const std::string source_path = "source.prg";
const std::string member_path = "member";

using fuzz_support::check;

std::vector<unsigned char> read_member() {
  std::string bytes = memory_fs::read_file(member_path);
  check(bytes != "<missing>", "member cannot be read back");
  return std::vector<unsigned char>(bytes.begin(), bytes.end());
}

int64_t compile_file(Stream* output, uint16_t seed) {
  Stream* source = stream_open_read(source_path.c_str());
  check(source != nullptr, "source cannot be opened");
  int64_t count = compile_source(source, output, seed);
  check(stream_error(source) == 0, "read error on the source");
  stream_close(source);
  return count;
}

bool same_values(const Token& token, const DecodedToken& decoded) {
  if (token.code != decoded.code) return false;
  switch (token.code) {
    case TOKEN_STRING:
      return decoded.text == token.text;
    case TOKEN_FUNCTION:
      return decoded.function == token.function;
    case TOKEN_NAME:
      return decoded.qualified == token.qualified && decoded.name == token.name &&
             decoded.qualifier == (token.qualified ? token.qualifier : "");
    case TOKEN_REAL:
      // The same bits, not an equal value: -0.0 is not 0.0 here.
      // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
      return memcmp(&decoded.real, &token.real, sizeof token.real) == 0;
    case TOKEN_INTEGER:
      return decoded.integer == token.integer;
    default:
      return true;
  }
}

// The analyser's own tokens of the source, compared one by one with the decoded.
void check_tokens(const std::vector<DecodedToken>& decoded) {
  Stream* source = stream_open_read(source_path.c_str());
  check(source != nullptr, "source cannot be opened");
  Lexer lexer;
  begin_source(lexer, source);
  size_t at = 0;
  while (next_token(lexer) != TOKEN_END) {
    check(at < decoded.size(), "member holds fewer tokens than the source");
    check(same_values(lexer.token, decoded[at++]), "decoded token differs from the source's");
  }
  check(at == decoded.size(), "member holds more tokens than the source");
  stream_close(source);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memory_fs::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check(memory_fs::write_file(source_path, data, size), "input cannot be written");
  uint16_t seed = 0;
  for (size_t i = 0; i < size; ++i)
    seed = static_cast<uint16_t>(seed + static_cast<int8_t>(data[i]));

  int64_t counted = compile_file(nullptr, 0);
  Stream* output = stream_open_write(member_path.c_str());
  check(output != nullptr, "member cannot be created");
  int64_t written = compile_file(output, seed);
  check(stream_close(output) == 0, "member cannot be written");
  std::vector<unsigned char> member = read_member();

  check(counted == written, "counting and writing disagree");
  check(written == static_cast<int64_t>(member.size()), "count differs from the bytes written");
  if (size > 0 && data[0] == COMPILED_MARK) {
    check(member.size() == size && memcmp(member.data(), data, size) == 0,
          "compiled input not copied unchanged");
    return 0;
  }
  std::vector<DecodedToken> tokens;
  std::string problem;
  if (!decode_member(member.data(), member.size(), tokens, problem)) {
    fprintf(stderr, "compile_fuzzer: %s\n", problem.c_str());
    abort();
  }
  check(member[1] == seed_byte(seed), "wrong seed byte");
  check_tokens(tokens);
  return 0;
}

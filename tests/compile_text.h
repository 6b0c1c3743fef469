// Compiling a text in a test: the text is written to a file through the tool's own
// file layer, compiled by the real encoder and decoded again, so that tests compare
// what the lexical analyser makes of a text with a member's tokens. Works in the
// working directory (a ScratchDirectory) or in `folder` (a path ending with '/').
#pragma once

#include <string>
#include <vector>

#include "compiler/decoder.h"
#include "compiler/encoder.h"
#include "platform/dos/dos_files.h"
#include "tests/library_bytes.h"

// The compiled member of `text` (with the seed 0), or an empty vector when the
// files cannot be written or read.
inline std::vector<unsigned char> compile_text(const std::string& text,
                                               const std::string& folder = "") {
  std::vector<unsigned char> member;
  const std::string source_path = folder + "text.prg";
  const std::string member_path = folder + "text.mem";
  Stream* source = stream_open_write(source_path.c_str());
  if (source == nullptr) return member;
  stream_write(source, text.data(), text.size());
  if (stream_close(source) != 0) return member;
  source = stream_open_read(source_path.c_str());
  Stream* output = stream_open_write(member_path.c_str());
  if (source == nullptr || output == nullptr) {
    if (source != nullptr) stream_close(source);
    if (output != nullptr) stream_close(output);
    return member;
  }
  compile_source(source, output, 0);
  stream_close(source);
  if (stream_close(output) != 0) return member;
  Stream* input = stream_open_read(member_path.c_str());
  if (input == nullptr) return member;
  unsigned char chunk[4096];
  for (size_t got; (got = stream_read(input, chunk, sizeof chunk)) > 0;) {
    member.insert(member.end(), chunk, chunk + got);
  }
  stream_close(input);
  return member;
}

// The token stream of a compiled member, as plain_stream of its bytes.
inline std::string plain_stream(const std::vector<unsigned char>& member) {
  return plain_stream(std::string(member.begin(), member.end()));
}

// The tokens that the analyser gives for `text`; empty when the member is malformed.
inline std::vector<DecodedToken> tokens_of(const std::string& text) {
  std::vector<unsigned char> member = compile_text(text);
  std::vector<DecodedToken> tokens;
  std::string problem;
  if (!decode_member(member.data(), member.size(), tokens, problem)) tokens.clear();
  return tokens;
}

// Fuzz target of varcdump. Any bytes at all are taken as a library, on which every
// mode runs: none may crash or read outside the bytes, every JSON form must be valid
// JSON, verify's status must agree with its findings, the token reader must read
// every member as the archive's decoder of whole members does, and every member that
// prints as source must compile back to exactly its token stream. The same bytes are
// also compiled as a source: that member must print, and compile back unchanged.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "compiler/keywords.h"
#include "dump/compiled_member.h"
#include "dump/directory_listing.h"
#include "dump/library_check.h"
#include "dump/source_listing.h"
#include "dump/source_printer.h"
#include "dump/token_listing.h"
#include "fuzz/memory_file_system.h"
#include "tests/compile_text.h"
#include "tests/json_value.h"
#include "tests/varcdump_input.h"

namespace {

// The most members of one input that the member modes are run on, so that a long
// directory keeps the run short.
constexpr size_t MEMBERS_TRIED = 16;

// The folder of the texts that are compiled, in the file system in memory.
const std::string scratch = "/fuzz/";

void check(bool condition, const char* what) {
  if (condition) return;
  fprintf(stderr, "verify_fuzzer: %s\n", what);
  abort();
}

void check_json(const std::string& text, const char* what) {
  JsonValue value;
  check(parse_json(text, value), what);
}

void check_directory(const DumpInput& input) {
  DumpOutput text, json;
  int status = list_directory(input, {}, false, text);
  check(list_directory(input, {}, true, json) == status, "directory forms disagree");
  if (status == 0) check_json(json.out.text, "directory JSON is not valid");
}

void check_verify(const DumpInput& input) {
  DumpOutput text, json;
  int status = verify_library(input, false, text);
  check(verify_library(input, true, json) == status, "verify forms disagree");
  check((status == 0) == library_findings(input).empty(), "verify status against its findings");
  check_json(json.out.text, "verify JSON is not valid");
}

// The tokens that the token reader gives for a member, against the archive's decoder
// on the member's bytes.
void check_reader(const DumpInput& input, const CompiledMember& member,
                  const std::vector<unsigned char>& bytes) {
  std::vector<DecodedToken> tokens;
  DecodeFault whole_fault;
  bool whole = decode_member(bytes.data(), bytes.size(), tokens, whole_fault);
  MemberSurvey survey;
  check(survey_member(input, member, survey), "a member in memory cannot be read");
  check(survey.whole == whole && survey.tokens == tokens.size(), "the reader and decoder disagree");
  check(whole || (survey.fault.offset == whole_fault.offset &&
                  std::string(survey.fault.what) == whole_fault.what),
        "the reader and decoder find different faults");
}

// A compiled member: read as the decoder reads it, and, when it prints as source,
// printed text that compiles back to its own token stream.
void check_source(const DumpInput& input, const std::string& name) {
  CompiledMember member;
  MemberProblem problem;
  std::vector<MemberChoice> choices = chosen_members(input, {name});
  if (!open_compiled_member(input, choices[0], member, problem)) return;
  std::vector<unsigned char> bytes(static_cast<size_t>(member.size));
  check(read_library_bytes(*input.file, member.start, bytes.data(), bytes.size()),
        "a member in memory cannot be read");
  check_reader(input, member, bytes);
  DumpOutput output;
  if (print_sources(input, {name}, output) != 0) return;
  std::vector<unsigned char> again = compile_text(output.out.text, scratch);
  check(plain_stream(again) == plain_stream(bytes), "printed source compiles differently");
}

void check_members(const DumpInput& input) {
  size_t tried = std::min(input.layout.entries.size(), MEMBERS_TRIED);
  for (size_t index = 0; index < tried; ++index) {
    std::string name = stored_name(input.layout.entries[index]);
    DumpOutput text, json;
    int status = list_tokens(input, {name}, false, text);
    check(list_tokens(input, {name}, true, json) == status, "token forms disagree");
    check_json(json.out.text, "token JSON is not valid");
    check_source(input, name);
  }
  // Every compiled member at once, as -t and -s without names take them.
  DumpOutput all;
  list_tokens(input, {}, true, all);
  check_json(all.out.text, "token JSON of all members is not valid");
}

// The bytes as a source: what the compiler makes of any text must print and come
// back unchanged.
void check_as_source(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 126) return;  // a compiled member, stored as it is
  std::vector<unsigned char> member =
      compile_text(std::string(reinterpret_cast<const char*>(data), size), scratch);
  std::vector<DecodedToken> tokens;
  std::string problem;
  check(decode_member(member.data(), member.size(), tokens, problem), "member does not decode");
  std::string text;
  SourceFault fault;
  if (!print_source(tokens, text, fault)) {
    fprintf(stderr, "verify_fuzzer: %s at %zu\n", fault.reason.c_str(), fault.offset);
    abort();
  }
  check(plain_stream(compile_text(text, scratch)) == plain_stream(member),
        "source of a compiled text compiles differently");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  memory_fs::install();
  build_keyword_index();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemoryInput memory(std::string(reinterpret_cast<const char*>(data), size), "fuzz.ilf");
  check(memory.read(), "a library in memory cannot be read");
  const DumpInput& input = memory.input();
  check_directory(input);
  check_verify(input);
  check_members(input);
  check_as_source(data, size);
  return 0;
}

// Fuzz target of varcdump. Any bytes at all are taken as a library, on which every
// mode runs: none may crash or read outside the bytes, every JSON form must be valid
// JSON, verify's status must agree with its findings, and every member that prints
// as source must compile back to exactly its token stream. The same bytes are also
// compiled as a source: that member must print, and compile back unchanged.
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
  int status = list_directory(input, false, text);
  check(list_directory(input, true, json) == status, "directory forms disagree");
  if (status == 0) check_json(json.out, "directory JSON is not valid");
}

void check_verify(const DumpInput& input) {
  DumpOutput text, json;
  int status = verify_library(input, false, text);
  check(verify_library(input, true, json) == status, "verify forms disagree");
  check((status == 0) == check_library(input).empty(), "verify status against its findings");
  check_json(json.out, "verify JSON is not valid");
}

// A member printed as source compiles back to its own token stream.
void check_source(const DumpInput& input, const std::string& name) {
  DumpOutput output;
  if (print_sources(input, {name}, output) != 0) return;
  CompiledMember member;
  std::string problem;
  check(find_compiled_member(input, name, member, problem), "printed member not found");
  std::vector<unsigned char> bytes(member.data, member.data + member.size);
  std::vector<unsigned char> again = compile_text(output.out, scratch);
  check(plain_stream(again) == plain_stream(bytes), "printed source compiles differently");
}

void check_members(const DumpInput& input) {
  size_t tried = std::min(input.layout.entries.size(), MEMBERS_TRIED);
  for (size_t index = 0; index < tried; ++index) {
    std::string name = stored_name(input.layout.entries[index]);
    DumpOutput text, json;
    int status = list_tokens(input, {name}, false, text);
    check(list_tokens(input, {name}, true, json) == status, "token forms disagree");
    check_json(json.out, "token JSON is not valid");
    check_source(input, name);
  }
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
  DumpInput input = make_dump_input("fuzz.ilf", LibraryView{data, size});
  check_directory(input);
  check_verify(input);
  check_members(input);
  check_as_source(data, size);
  return 0;
}

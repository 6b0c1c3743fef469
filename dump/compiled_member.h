// The compiled member that a name on varcdump's command line stands for, found the
// way varc finds members and decoded under the seed byte at its offset 1: what
// --tokens and --source work on.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "compiler/decoder.h"
#include "dump/dump_input.h"

struct CompiledMember {
  size_t index = 0;  // of its directory entry
  std::string name;  // the entry's stored name
  const unsigned char* data = nullptr;
  size_t size = 0;
  std::vector<DecodedToken> tokens;  // those read before a fault, if there is one
  bool whole = false;                // the member decoded completely
  DecodeFault fault;
};

// Finds and decodes the member named `argument`. False with `problem` (a diagnostic
// without the tool's name) when it is not in the library, its data lies outside the
// file, its type is not a compiled one or its data has no compiled header; a member
// that decodes only in part is returned with `whole` false.
bool find_compiled_member(const DumpInput& input, const std::string& argument,
                          CompiledMember& member, std::string& problem);

// "token stream: truncated token at offset 9", for a member that did not decode.
std::string decode_problem(const CompiledMember& member);

// The compiled members that --tokens and --source work on: those named on the command
// line, found the way varc finds members, or, when none is named, every member whose
// type is a compiled one, in name order. Each is checked before it is read (its type,
// its data inside the file, the compiled header) and then walked once to count its
// tokens and find its fault, so that a listing can say both before it begins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dump/library/dump_input.h"
#include "dump/tokens/token_reader.h"

// One member that the command line asks for: by the name given, or by its own name
// when none was given.
struct MemberChoice {
  std::string argument;
  int entry = -1;  // the entry varc finds for it; -1 for none
};

// The members that `arguments` name, in their order, or every compiled member in name
// order when there are none.
std::vector<MemberChoice> chosen_members(const DumpInput& input,
                                         const std::vector<std::string>& arguments);

struct CompiledMember {
  size_t index = 0;   // of its directory entry
  std::string name;   // the entry's stored name
  int64_t start = 0;  // of its data in the library
  int64_t size = 0;
  uint8_t seed = 0;
};

// Why a member that was asked for cannot be read as a compiled member.
struct MemberProblem {
  ProblemCode code = PROBLEM_NOT_IN_LIBRARY;
  std::string text;  // a diagnostic without the tool's name
};

// Checks the chosen member. False with `problem` when it is not in the library, its
// type is not a compiled one, its data lies outside the file or has no compiled
// header; also false, with the file's read_problem set, when the header cannot be read.
bool open_compiled_member(const DumpInput& input, const MemberChoice& choice,
                          CompiledMember& member, MemberProblem& problem);

// What one walk over a member's tokens found: how many there are before the end
// marker or the fault, and the fault of a member that is not well formed.
struct MemberSurvey {
  size_t tokens = 0;
  bool whole = false;  // it ends in the end marker and nothing after it
  DecodeFault fault;
};

// Walks the member once. False when the file could not be read.
bool survey_member(const DumpInput& input, const CompiledMember& member, MemberSurvey& survey);

// Starts a reader on the member's tokens, past its header. False when the file
// cannot be read (its read_problem is then set).
bool start_member_tokens(const DumpInput& input, const CompiledMember& member, TokenReader& reader);

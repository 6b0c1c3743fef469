// Choosing, checking and surveying compiled members, with each reason why one cannot
// be read.
#include "dump/tokens/compiled_member.h"

#include "dump/library/member_types.h"
#include "dump/output/text_escapes.h"

// A name that is not found keeps its place with entry -1, so that open_compiled_member can report
// it, and a name given twice is chosen twice.
std::vector<MemberChoice> chosen_members(const DumpInput& input,
                                         const std::vector<std::string>& arguments) {
  std::vector<MemberChoice> choices;
  for (const std::string& argument : arguments) {
    choices.push_back({argument, find_member(input.index, argument.c_str())});
  }
  if (!arguments.empty()) return choices;
  for (const IndexedMember& member : input.index.members) {
    if (!is_compiled_type(input.layout.entries[member.entry].type)) continue;
    choices.push_back({member.name, static_cast<int>(member.entry)});
  }
  return choices;
}

namespace {

// Returns false so that a check can record its reason and leave in one statement.
bool refuse(MemberProblem& problem, ProblemCode code, const std::string& text) {
  problem.code = code;
  problem.text = text;
  return false;
}

}  // namespace

// The checks build on each other: the entry must exist before the directory is indexed with it,
// and the data must lie inside the file before the header is read. After a refusal past the first
// check, the member already has its index and name.
bool open_compiled_member(const DumpInput& input, const MemberChoice& choice,
                          CompiledMember& member, MemberProblem& problem) {
  if (choice.entry < 0) {
    return refuse(problem, PROBLEM_NOT_IN_LIBRARY,
                  printable_text(member_name_for(choice.argument.c_str())) + " not in library");
  }
  const DirEntry& entry = input.layout.entries[choice.entry];
  member = CompiledMember{};
  member.index = static_cast<size_t>(choice.entry);
  member.name = stored_name(entry);
  std::string shown = printable_text(member.name);
  if (!is_compiled_type(entry.type)) {
    return refuse(problem, PROBLEM_NOT_COMPILED_TYPE,
                  shown + " is not a compiled member (" + type_meaning(entry.type) + ")");
  }
  if (!data_inside(entry, input.layout.file_size)) {
    return refuse(problem, PROBLEM_DATA_OUTSIDE,
                  shown + ": its data lies outside the library file");
  }
  member.start = entry.offset;
  member.size = entry.size;
  // The mark and the seed byte alone: the walks that follow read the tokens.
  unsigned char header[2] = {0, 0};
  // For a member of one byte only that byte is read, not one beyond its data; the walk then finds
  // no seed and the member is refused.
  size_t wanted = member.size < 2 ? static_cast<size_t>(member.size) : 2;
  if (!read_library_bytes(*input.file, member.start, header, wanted))
    return refuse(problem, PROBLEM_NOT_COMPILED, "");
  MemoryBytes bytes{header, wanted};
  DecodeFault fault;
  if (start_member_walk(bytes, member.seed, fault) != STEP_TOKEN) {
    return refuse(problem, PROBLEM_NOT_COMPILED, shown + ": its data is not a compiled member");
  }
  return true;
}

// A read_problem that is already set is kept, so the cause of a failed read is not replaced by the
// message about a changed file.
bool start_member_tokens(const DumpInput& input, const CompiledMember& member,
                         TokenReader& reader) {
  DecodeFault fault;
  if (start_tokens(reader, *input.file, member.start, member.size, fault) == STEP_TOKEN)
    return true;
  // The header was there when the member was opened: the file has changed since.
  if (input.file->read_problem.empty()) input.file->read_problem = "the file has changed";
  return false;
}

// A malformed member still gives true, with whole false and the fault filled in.
bool survey_member(const DumpInput& input, const CompiledMember& member, MemberSurvey& survey) {
  survey = MemberSurvey{};
  TokenReader reader;
  if (!start_member_tokens(input, member, reader)) return false;
  DecodedToken token;
  for (;;) {
    TokenStep step = next_token(reader, token, survey.fault);
    if (step == STEP_READ_ERROR) return false;
    // The end marker sets whole and then leaves by the next line, so it is not counted as a token.
    if (step == STEP_END) survey.whole = true;
    if (step != STEP_TOKEN) return true;
    ++survey.tokens;
  }
}

// Finding a compiled member by name, with each reason why there is none.
#include "dump/compiled_member.h"

#include "compiler/token_codes.h"
#include "dump/member_types.h"
#include "dump/text_escapes.h"

// The fields of `member` are filled as the steps succeed, so after a false return some may be set;
// `problem` is written on failure alone.
bool find_compiled_member(const DumpInput& input, const std::string& argument,
                          CompiledMember& member, std::string& problem) {
  int index = find_member(input.layout, argument.c_str());
  if (index < 0) {
    // Shows the name as it was looked up, in reduced form, not as typed.
    problem = printable_text(member_name_for(argument.c_str())) + " not in library";
    return false;
  }
  const DirEntry& entry = input.layout.entries[index];
  member.index = static_cast<size_t>(index);
  member.name = stored_name(entry);
  std::string shown = printable_text(member.name);
  if (!is_compiled_type(entry.type)) {
    problem = shown + " is not a compiled member (" + type_meaning(entry.type) + ")";
    return false;
  }
  // Must come before the pointer is formed and the size made unsigned below.
  if (!data_inside(entry, input.layout.file_size)) {
    problem = shown + ": its data lies outside the library file";
    return false;
  }
  // Points into the library's bytes, which must outlive `member`.
  member.data = input.library.bytes + entry.offset;
  member.size = static_cast<size_t>(entry.size);
  // The size test comes first, so an empty member is never read.
  if (member.size < 2 || member.data[0] != COMPILED_MARK) {
    problem = shown + ": its data is not a compiled member";
    return false;
  }
  // A partial decode still returns true; `whole` and `fault` tell the caller.
  member.whole = decode_member(member.data, member.size, member.tokens, member.fault);
  return true;
}

std::string decode_problem(const CompiledMember& member) {
  return std::string("token stream: ") + member.fault.what + " at offset " +
         std::to_string(member.fault.offset);
}

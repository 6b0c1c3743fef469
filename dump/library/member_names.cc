// The names of the member index, which holds each member once under varc's name.
#include "dump/library/member_names.h"

#include <cstring>

int list_names(const DumpInput& input, bool null_ended, DumpOutput& output) {
  if (input.layout.has_magic && input.layout.magic != LIBRARY_MAGIC) {
    add_error(output, "invalid library format on " + input.library_path);
    return 1;
  }
  const char end = null_ended ? '\0' : '\n';
  for (const IndexedMember& member : input.index.members) {
    if (output_failed(output)) break;
    put_text(output.out, member.name, strnlen(member.name, MEMBER_NAME_SIZE));
    put_text(output.out, &end, 1);
  }
  return 0;
}

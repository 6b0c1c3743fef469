// Fuzz target of the library reader. Any bytes at all are a library: its directory is
// loaded, the whole library and then every member by name is listed, and every member
// is extracted into the scratch directory. Besides never crashing or leaking, the
// reader must find every listed name again, never put a directory into a member name,
// and extract exactly the bytes an entry points to, or report a read error when they
// lie outside the file.
#include <stdint.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "archive/read_commands.h"
#include "archive/run.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_view.h"

using fuzz_support::check;

namespace {

constexpr const char* LIBRARY = "lib.ilf";

struct Loaded {
  std::string name;
  int32_t offset;
  int32_t size;
};

void collect(const Member* member, std::vector<Loaded>& out) {
  if (member == nullptr) return;
  collect(member->left, out);
  out.push_back({member->entry.name, member->old_offset, member->entry.size});
  collect(member->right, out);
}

// Each command below runs as a fresh process would: a fresh run value, and the
// listings read again (the target wrote the library behind the tool's back).

bool inside(const Loaded& member, size_t file_size) {
  if (member.offset < 0 || member.size < 0) return false;
  return member.size == 0 || int64_t{member.offset} + member.size <= int64_t(file_size);
}

// Lists the whole library and gives what it loaded. `clean` tells whether the
// loading counted no diagnostic.
std::vector<Loaded> list_whole(bool& clean) {
  reset_dos_view();
  Run run;
  char* no_names[] = {nullptr};
  table_command(run, LIBRARY, no_names);
  clean = run.diagnostics.error_count == 0;
  std::vector<Loaded> members;
  collect(run.members.root, members);
  return members;
}

void list_by_name(const std::vector<Loaded>& members, bool clean) {
  reset_dos_view();
  Run run;
  std::vector<char*> names;
  for (const Loaded& m : members) names.push_back(const_cast<char*>(m.name.c_str()));
  names.push_back(nullptr);
  table_command(run, LIBRARY, names.data());
  check(!clean || run.diagnostics.error_count == 0, "a listed name is not found again");
}

// Extracts one member on its own, so that each outcome can be told apart, and checks
// it against the input.
void extract_one(Run& run, Stream* library, const Loaded& member, const uint8_t* data,
                 size_t size) {
  check(member.name.find_first_of("/\\") == std::string::npos, "member name holds a directory");
  run.diagnostics = Diagnostics{};  // each member's outcome on its own
  char* names[] = {const_cast<char*>(member.name.c_str()), nullptr};
  extract_members(run, LIBRARY, library, names);
  bool extracted = run.diagnostics.error_count == 0;
  if (!inside(member, size)) check(!extracted, "data outside the library extracted silently");
  if (extracted) {
    std::string expected(
        reinterpret_cast<const char*>(data) + (member.size > 0 ? member.offset : 0),
        static_cast<size_t>(member.size));
    check(memory_fs::read_file(member.name) == expected, "extracted bytes differ");
  }
  // A file written before a read error was found stays too; the next input starts clean.
  if (member.name != LIBRARY) memory_fs::remove(member.name);
}

// Extracts every member, those whose data lies inside the file first: a read error
// sticks to the library stream and would hide the later outcomes.
void extract_all(std::vector<Loaded> members, const uint8_t* data, size_t size) {
  reset_dos_view();
  Run run;
  Stream* library = stream_open_read(LIBRARY);
  check(library != nullptr, "library cannot be opened");
  load_directory(run, LIBRARY, library);
  std::stable_partition(members.begin(), members.end(),
                        [size](const Loaded& m) { return inside(m, size); });
  for (const Loaded& member : members) extract_one(run, library, member, data, size);
  stream_close(library);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::prepare_arguments(argc, argv);
  memory_fs::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  memory_fs::reset();
  check(memory_fs::write_file(LIBRARY, data, size), "input cannot be written");
  bool clean = false;
  std::vector<Loaded> members = list_whole(clean);
  list_by_name(members, clean);
  extract_all(members, data, size);
  return 0;
}

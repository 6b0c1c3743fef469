// Fuzz target of the rewrite cycle. Any bytes at all are a library; `d` deletes one of
// the members it holds, then `u` adds a small stored file and the same bytes again as
// a file of its own, which by its first byte is compiled, stored or refused. After each
// command the library must be exactly what a model of the loading predicts: on success
// the new library byte for byte (members in name order, data back to back, the deleted
// member gone, the added ones with their data and the run's SOURCE_DATE_EPOCH), on
// failure the old bytes untouched; the command must succeed exactly when every member
// it keeps can be read and no file is refused, and no work or copy file may be left.
#include <stdint.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "archive/directory.h"
#include "archive/run.h"
#include "archive/update.h"
#include "archive/writer.h"
#include "compiler/encoder.h"
#include "filenames/full_path.h"
#include "fuzz/fuzz_support.h"
#include "platform/dos/dos_view.h"
#include "tests/library_bytes.h"

using fuzz_support::check;

namespace {

constexpr const char* LIBRARY = "app.ilf";
constexpr const char* NEW_FILE = "new.dat";
constexpr const char* NEW_SOURCE = "new.prg";
constexpr const char* COMPILED = "compiled.bin";

// A member as the loading takes it from a library's bytes.
struct ModelMember {
  uint16_t type;
  int32_t time;
  int32_t offset;
  int32_t size;
  std::string data;  // the bytes its entry points to, when they lie inside the file
  bool readable;
};

// The members of a library by name, or `valid` false when its magic word is wrong.
struct Model {
  bool valid = true;
  std::map<std::string, ModelMember> members;
};

ModelMember member_at(const std::string& bytes, size_t at) {
  ModelMember m;
  m.type = static_cast<uint16_t>(get16(bytes, at + 14));
  m.time = static_cast<int32_t>(get32(bytes, at + 16));
  m.offset = static_cast<int32_t>(get32(bytes, at + 20));
  m.size = static_cast<int32_t>(get32(bytes, at + 24));
  int64_t end = int64_t{m.offset} + m.size;
  m.readable = m.offset >= 0 && m.size >= 0 && (m.size == 0 || end <= int64_t(bytes.size()));
  if (m.readable && m.size > 0) m.data = bytes.substr(size_t(m.offset), size_t(m.size));
  return m;
}

// The loading's rules: a file that ends early loads as far as it goes, each stored
// name is reduced to a member name, and a later entry of a name replaces the earlier.
Model model_of(const std::string& bytes) {
  Model model;
  if (bytes.size() < 2) return model;
  if (get16(bytes, 0) != 0x17FE) {
    model.valid = false;
    return model;
  }
  if (bytes.size() < 4) return model;
  size_t count = get16(bytes, 2);
  for (size_t i = 0; i < count && 4 + 28 * (i + 1) <= bytes.size(); ++i) {
    std::string stored = bytes.substr(4 + 28 * i, 14);
    char name[MEMBER_NAME_SIZE];
    member_name_of(stored.c_str(), name);
    model.members[name] = member_at(bytes, 4 + 28 * i);
  }
  return model;
}

// The member a file becomes, by its first byte: stored as it is, compiled (by a pass
// of the compiler over a fresh stream, with the seed of the path the intake gives the
// file), or refused (`readable` false: the run must fail).
ModelMember member_of_file(const std::string& bytes, const char* name, int32_t epoch) {
  unsigned char first = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
  ModelMember m{first, epoch, 0, int32_t(bytes.size()), bytes, true};
  if (first == 0x14 || first == 0x16 || first == 0x7E) return m;
  if (first == 0x11 || first == 0x13 || first == 0x15) {
    m.readable = false;
    return m;
  }
  std::string dos_name = name;
  for (char& c : dos_name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  Stream* source = stream_open_read(name);
  Stream* output = stream_open_write(COMPILED);
  check(source != nullptr && output != nullptr, "cannot compile the source");
  compile_source(source, output, seed_of_path(full_path(dos_name.c_str())));
  stream_close(source);
  check(stream_close(output) == 0, "compiled member not written");
  m.type = 0;
  m.data = memory_fs::read_file(COMPILED);
  m.size = int32_t(m.data.size());
  check(remove_file(COMPILED) == 0, "compiled member cannot be removed");
  return m;
}

bool all_readable(const Model& model) {
  if (!model.valid) return false;
  for (const auto& member : model.members)
    if (!member.second.readable) return false;
  return true;
}

// The library the writer makes of the model: name order, data back to back.
std::string written(const Model& model) {
  std::vector<StoredMember> members;
  for (const auto& m : model.members)
    members.push_back({m.first, m.second.data, m.second.time, m.second.type});
  return sound_library(members);
}

void check_directory_clean() {
  std::vector<std::string> listed = memory_fs::names_in(".");
  std::set<std::string> names(listed.begin(), listed.end());
  check(names == std::set<std::string>{LIBRARY, NEW_FILE, NEW_SOURCE}, "a file was left behind");
}

// Checks the outcome of a command that turns `before` into the library of `after`.
void check_outcome(const Run& run, const std::string& before, const Model& after,
                   bool expect_success) {
  std::string now = memory_fs::read_file(LIBRARY);
  bool succeeded = run.diagnostics.error_count == 0;
  check(succeeded == expect_success,
        expect_success ? "sound rewrite failed" : "unreadable data rewritten");
  if (succeeded)
    check(now == written(after), "new library differs from the expected one");
  else
    check(now == before, "failed run altered the library");
  check_directory_clean();
}

// `d` of one member that the library holds (or of one it cannot hold, when it has none).
void delete_one(const std::string& before, size_t choice) {
  Model model = model_of(before);
  std::string name = "absent.prg";
  if (!model.members.empty()) {
    auto chosen = model.members.begin();
    std::advance(chosen, choice % model.members.size());
    name = chosen->first;
  }
  bool found = model.members.erase(name) == 1;
  reset_dos_view();  // the target wrote the library behind the tool's back
  Run run;
  char* names[] = {const_cast<char*>(name.c_str()), nullptr};
  delete_command(run, LIBRARY, names);
  check_outcome(run, before, model, found && all_readable(model));
}

// `u` of a small stored file and of `source`, with the member time from
// SOURCE_DATE_EPOCH.
void update_two(const std::string& before, const std::string& data, const std::string& source,
                int32_t epoch) {
  check(memory_fs::write_file(NEW_FILE, data.data(), data.size()), "file not written");
  check(memory_fs::write_file(NEW_SOURCE, source.data(), source.size()), "not written");
  check(setenv("SOURCE_DATE_EPOCH", std::to_string(epoch).c_str(), 1) == 0, "no environment");
  Model model = model_of(before);
  model.members[NEW_FILE] = member_of_file(data, NEW_FILE, epoch);
  model.members[NEW_SOURCE] = member_of_file(source, NEW_SOURCE, epoch);
  reset_dos_view();
  Run run;
  char* names[] = {const_cast<char*>(NEW_FILE), const_cast<char*>(NEW_SOURCE), nullptr};
  update_command(run, LIBRARY, names);
  check_outcome(run, before, model, all_readable(model));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz_support::prepare_arguments(argc, argv);
  memory_fs::install();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  memory_fs::reset();
  check(memory_fs::write_file(LIBRARY, data, size), "input cannot be written");
  check(memory_fs::write_file(NEW_FILE, "\x14", 1), "file not written");
  check(memory_fs::write_file(NEW_SOURCE, "", 0), "file not written");
  delete_one(input, size);
  std::string added = "\x14" + input.substr(size > 15 ? size - 15 : 0);
  // The source: the bytes behind the header, which in a library begin with a name.
  update_two(memory_fs::read_file(LIBRARY), added, input.substr(size < 4 ? size : 4),
             static_cast<int32_t>(size * 2654435761u % 2147483648u));
  return 0;
}

#include "archive/writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archive/directory.h"
#include "common/standard_output.h"
#include "platform/dos/dos_paths.h"
#include "platform/host/faults_control.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"

namespace {

// Data of `size` bytes for the member `tag`, different in every byte position, so that
// a piece copied from the wrong place shows.
std::string data_of(char tag, size_t size) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(tag + i * 7 + i / 251);
  return data;
}

// What a rewrite left: the new library, and whether the old one had a read error.
struct Rewritten {
  std::string bytes;
  int read_error = 0;
  unsigned errors = 0;
};

// Loads `old_library`, deletes `doomed`, takes in `files` (name, bytes: each entered
// from its file, with the time 500) and writes the new library, as `d` and `u` do.
Rewritten rewrite(const std::string& old_library, std::vector<std::string> doomed,
                  const std::vector<StoredMember>& files = {}) {
  ScratchDirectory::write("old.ilf", old_library);
  reset_dos_view();
  ::Run run;
  Stream* old = stream_open_read("old.ilf");
  load_directory(run, "old.ilf", old);
  std::vector<char*> names;
  for (std::string& name : doomed) names.push_back(&name[0]);
  names.push_back(nullptr);
  delete_members(run, names.data());
  testing::internal::CaptureStdout();
  for (const StoredMember& file : files) {
    ScratchDirectory::write(file.name, file.data);
    add_member(run, file.name.c_str(), file.type, file.time, static_cast<int32_t>(file.data.size()),
               1, 0);
  }
  Stream* work = stream_open_write("new.ilf");
  write_library(run, old, work);
  flush_output();
  testing::internal::GetCapturedStdout();
  Rewritten out;
  out.read_error = stream_error(old);
  out.errors = run.diagnostics.error_count;
  stream_close(old);
  EXPECT_EQ(0, stream_close(work));
  out.bytes = ScratchDirectory::read("new.ilf");
  return out;
}

// The library the rewrite must give: the members in name order, their data back to
// back behind the directory.
std::string expected_library(std::vector<StoredMember> members) {
  std::sort(members.begin(), members.end(),
            [](const StoredMember& a, const StoredMember& b) { return a.name < b.name; });
  return sound_library(members);
}

// Libraries whose data lie back to back, in part or not at all: every rewrite gives
// the same bytes as copying each member on its own would, which is the library in
// name order with each member's own data.
TEST(WriteLibrary, MembersCopiedInRunsKeepEveryByte) {
  const StoredMember a = {"a.prg", data_of('a', 300), 11, 0x7E};
  const StoredMember b = {"b.prg", data_of('b', 70000), 12, 0x14};
  const StoredMember c = {"c.prg", data_of('c', 0), 13, 0x14};
  const StoredMember d = {"d.prg", data_of('d', 513), 14, 0x16};
  const StoredMember e = {"e.prg", data_of('e', 140000), 15, 0x14};
  const StoredMember f = {"f.prg", data_of('f', 1), 16, 0x14};
  const StoredMember file = {"c2.dat", "\x14" + data_of('n', 999), 500, 0x14};
  const StoredMember large = {"big.dat", data_of('L', 1100000), 17, 0x14};
  // The entries of a library of a, b, d in name order, with their data placed at
  // `offsets` (from the start of the data) in a data area of `area` bytes.
  auto placed = [&](std::vector<size_t> offsets, size_t area) {
    const StoredMember* members[] = {&a, &b, &d};
    std::string data(area, 'x');
    std::vector<EntryBytes> entries;
    for (int i = 0; i < 3; ++i) {
      const StoredMember& m = *members[i];
      data.replace(offsets[i], m.data.size(), m.data);
      entries.push_back({m.name, m.type, m.time, static_cast<int32_t>(4 + 3 * 28 + offsets[i]),
                         static_cast<int32_t>(m.data.size())});
    }
    return library_bytes(3, entries, data);
  };
  struct Case {
    const char* what;
    std::string old_library;
    std::vector<std::string> doomed;
    std::vector<StoredMember> files;
    std::vector<StoredMember> result;
  };
  const Case cases[] = {
      {"nothing changed", sound_library({a, b, c, d, e, f}), {}, {}, {a, b, c, d, e, f}},
      {"one deleted in the middle",
       sound_library({a, b, c, d, e, f}),
       {"d.prg"},
       {},
       {a, b, c, e, f}},
      {"the first and the last deleted",
       sound_library({a, b, c, d, e, f}),
       {"a.prg", "f.prg"},
       {},
       {b, c, d, e}},
      {"a file taken in between",
       sound_library({a, b, c, d, e, f}),
       {},
       {file},
       {a, b, c, file, d, e, f}},
      {"a member longer than a piece of the long copy",
       sound_library({a, large, b}),
       {},
       {},
       {a, large, b}},
      {"data in the reverse order of the names",
       placed({513 + 70000, 513, 0}, 513 + 70300),
       {},
       {},
       {a, b, d}},
      {"gaps between the members' data", placed({5, 400, 70500}, 72000), {}, {}, {a, b, d}},
      {"the data of two members begin at the same place",
       placed({0, 0, 70000}, 70513),
       {},
       {},
       {{"a.prg", b.data.substr(0, 300), 11, 0x7E}, b, d}},
      // The names are reduced on loading; the entries written hold NULs after them.
      {"stored names that are not member names",
       library_bytes(3,
                     {{"ABCDEFGHIJKLMN", 0x7E, 11, 4 + 84, 300},
                      {"SUB\\B.PRG", 0x14, 12, 4 + 84 + 300, 70000},
                      {"C:D.PRGXYZ", 0x16, 14, 4 + 84 + 70300, 513}},
                     a.data + b.data + d.data),
       {},
       {},
       {{"abcdefgh", a.data, 11, 0x7E}, b, {"d.prg", d.data, 14, 0x16}}},
      {"entries out of order, data in name order",
       library_bytes(3,
                     {{"d.prg", 0x16, 14, 4 + 84 + 70300, 513},
                      {"a.prg", 0x7E, 11, 4 + 84, 300},
                      {"b.prg", 0x14, 12, 4 + 84 + 300, 70000}},
                     a.data + b.data + d.data),
       {},
       {},
       {a, b, d}},
  };
  ScratchDirectory dir;
  for (const Case& c : cases) {
    Rewritten out = rewrite(c.old_library, c.doomed, c.files);
    EXPECT_EQ(0, out.read_error) << c.what;
    EXPECT_EQ(0u, out.errors) << c.what;
    std::string expected = expected_library(c.result);
    EXPECT_EQ(expected.size(), out.bytes.size()) << c.what;
    EXPECT_TRUE(expected == out.bytes) << c.what;
  }
}

// Data that the old library cannot give is a read error on it, wherever it lies in a
// run of members that lie back to back.
TEST(WriteLibrary, DataOutsideTheOldLibraryIsAReadError) {
  const std::string data = data_of('a', 3000);
  auto library = [&](int32_t b_offset, int32_t b_size, int32_t c_size) {
    return library_bytes(3,
                         {{"a.prg", 0x14, 1, 88, 1000},
                          {"b.prg", 0x14, 2, b_offset, b_size},
                          {"c.prg", 0x14, 3, b_offset + b_size, c_size}},
                         data);
  };
  struct Case {
    const char* what;
    std::string old_library;
    int read_error;
  };
  const Case cases[] = {
      {"all inside", library(1088, 1000, 1000), 0},
      {"the last member runs past the end", library(1088, 1000, 1001), 1},
      {"a member past the end within a run", library(1088, 3000, 1), 1},
      {"a member of a negative size", library(1088, -1, 10), 1},
      {"a member at a negative place", library(-20, 20, 1000), 1},
  };
  ScratchDirectory dir;
  for (const Case& c : cases) {
    Rewritten out = rewrite(c.old_library, {});
    EXPECT_EQ(c.read_error, out.read_error) << c.what;
  }
}

// The members that lie back to back go in long copies, not one copy each: rewriting a
// library of 40 members of 80 KiB, a member deleted in the middle, reads the old
// library in a few long pieces.
TEST(WriteLibrary, MembersBackToBackAreCopiedInLongPieces) {
  std::vector<StoredMember> members;
  for (int i = 0; i < 40; ++i) {
    std::string name = "m" + std::to_string(10 + i) + ".dat";
    members.push_back({name, data_of(static_cast<char>('A' + i), 80 * 1024), i, 0x14});
  }
  ScratchDirectory dir;
  ScratchDirectory::write("old.ilf", sound_library(members));
  reset_dos_view();
  ::Run run;
  Stream* old = stream_open_read("old.ilf");
  load_directory(run, "old.ilf", old);
  char doomed[] = "m30.dat";
  char* names[] = {doomed, nullptr};
  delete_members(run, names);
  Stream* work = stream_open_write("new.ilf");
  fault_reset();
  write_library(run, old, work);
  long reads = fault_calls(FAULT_READ);
  long writes = fault_calls(FAULT_WRITE);
  EXPECT_EQ(0, stream_error(old));
  stream_close(old);
  EXPECT_EQ(0, stream_close(work));
  members.erase(members.begin() + 20);
  EXPECT_TRUE(expected_library(members) == ScratchDirectory::read("new.ilf"));
  // 3.1 MiB in two runs: a few pieces of 1 MiB each, where a copy of each member
  // needed a read of its own.
  EXPECT_LE(reads, 8);
  EXPECT_LE(writes, 10);
}

}  // namespace

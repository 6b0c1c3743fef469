/*
 * Checks how paths reduce to member names, how a library's directory gets into the member tree,
 * and when add_member replaces or refuses a member. The fixture Directory gives a test its own
 * run, captures what is reported, and loads a library from a string of bytes. The tests named
 * LoadInOnePass put the same bytes through load_directory and load_directory_by_insertion, then
 * carry each run on through additions, deletions and the write-out, and compare the two
 * transcripts as text. The shape of the tree stays out of those transcripts, apart from a note
 * when the tree is unsound; checked_height judges it.
 */
#include "archive/directory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/writer.h"
#include "common/diagnostics.h"
#include "common/standard_output.h"
#include "platform/dos/dos_paths.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/support/memory_scratch_directory.h"

namespace {

TEST(MemberNameOf, ReducesToLowerCase83) {
  struct Case {
    const char* path;
    const char* name;
  };
  // The cases fall on both sides of the limits in copy_plain_name. "abcdefgh.ijk" has its dot at
  // index 8 and 12 - 8 - 1 = 3 characters after it, so the single scan is enough; "ABCDEFGHI.IJK"
  // has its dot at 9, and "abcdefgh.ijkl" has 4 characters after it, so both go through
  // compose_name_into. "A.B.C" shows that the last dot is the one that counts.
  const Case cases[] = {
      {"PROG.PRG", "prog.prg"},
      {"prog.prg", "prog.prg"},
      {"C:\\SRC\\PROG.PRG", "prog.prg"},
      {"SUB\\PROG.PRG", "prog.prg"},
      {"a/b:c\\Main.Prg", "main.prg"},
      {"VERYLONGNAME.TEXT", "verylong.tex"},
      {"OLD.DIR\\FORM", "form"},
      {"MAIN.", "main."},
      {".ILF", ".ilf"},
      {"A.B.C", "a.b.c"},
      {"C:\\LIBS\\", ""},
      {"", ""},
      {"\xC4PFEL.PRG", "\xC4pfel.prg"},  // bytes from 128 up are not letters
      {"ABCDEFGHIJKLMN", "abcdefgh"},
      {"abcdefgh.ijk", "abcdefgh.ijk"},
      {"ABCDEFGHI.IJK", "abcdefgh.ijk"},
      {"abcdefgh.ijkl", "abcdefgh.ijk"},
      {"ABCDEFGH", "abcdefgh"},
      {"ABCDEFGHI", "abcdefgh"},
      {".", "."},
      {"..", ".."},
      {"A:B.C", "b.c"},
  };
  for (const Case& c : cases) {
    char out[MEMBER_NAME_SIZE];
    EXPECT_STREQ(c.name, member_name_of(c.path, out)) << c.path;
  }
}

TEST(MemberNameOf, AnyLengthFitsFourteenBytes) {
  for (const std::string& path : {std::string(5000, 'X'), std::string(5000, '\\') + "PROG.PRG",
                                  std::string(78, 'D') + "\\NAME.PRG",
                                  "N." + std::string(5000, 'E'), std::string(5000, '.')}) {
    // The 8 bytes past MEMBER_NAME_SIZE are a guard: they are filled with '#' and must still hold
    // it afterwards, so a write past the end of the name shows up.
    char out[MEMBER_NAME_SIZE + 8];
    memset(out, '#', sizeof out);
    member_name_of(path.c_str(), out);
    // 8 characters, the dot and 3 more make 12, which leaves room for the terminator.
    EXPECT_LE(strlen(out), 12u);
    EXPECT_EQ(std::string(8, '#'), std::string(out + MEMBER_NAME_SIZE, 8));
  }
}

// Each test starts and ends with an empty directory, and sees only its own
// diagnostics.
class Directory : public testing::Test {
 protected:
  void SetUp() override {
    // The one-pass loading needs a tree with neither a root nor a block, so a test must not begin
    // with members in it.
    discard_members(run_.members);
    testing::internal::CaptureStderr();
    errors_before_ = run_.diagnostics.error_count;
  }
  void TearDown() override {
    // A capture can be ended only once, so it is ended here only when the test has not done so
    // through diagnostics().
    if (!stderr_taken_) testing::internal::GetCapturedStderr();
    discard_members(run_.members);
  }
  // Ends the capture as it returns the text. A test can therefore call it once, after the last
  // step whose reports it wants to see.
  std::string diagnostics() {
    stderr_taken_ = true;
    return testing::internal::GetCapturedStderr();
  }
  ::Run run_;  // "::": a fixture has a Run() of its own

  unsigned new_errors() const { return run_.diagnostics.error_count - errors_before_; }

  // Loads the library `bytes` from a file.
  void load(const std::string& bytes) {
    MemoryScratchDirectory dir;
    dir.write("lib.ilf", bytes);
    Stream* stream = stream_open_read("lib.ilf");
    // A failed ASSERT here leaves only load, not the test that called it; the test goes on with
    // whatever the tree holds.
    ASSERT_NE(nullptr, stream);
    load_directory(run_, "lib.ilf", stream);
    // A library that ends early is no read error. load_directory leaves this check to its caller,
    // so it is made here, before the stream is closed.
    EXPECT_EQ(0, stream_error(stream));
    stream_close(stream);
  }

  // The members in name order, as "name size offset" texts.
  std::vector<std::string> members() const {
    // Gives old_offset, not entry.offset: the loading puts the offset from the library there and
    // leaves entry.offset at 0.
    std::vector<std::string> out;
    walk(run_.members.root, out);
    return out;
  }

 private:
  static void walk(const Member* member, std::vector<std::string>& out) {
    if (member == nullptr) return;
    walk(member->left, out);
    out.push_back(std::string(member->entry.name) + " " + std::to_string(member->entry.size) + " " +
                  std::to_string(member->old_offset));
    walk(member->right, out);
  }

  unsigned errors_before_ = 0;
  bool stderr_taken_ = false;
};

TEST_F(Directory, DamagedLibrariesLoadAsFarAsTheyGo) {
  // The values after the name are type, time, offset and size, so this entry appears in members()
  // as "a.prg 5 100", with the size first.
  const std::string entry_a = entry_bytes({"a.prg", 0, 0, 100, 5});
  const std::string entry_b = entry_bytes({"b.prg", 0, 0, 200, 6});
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> members;
  };
  // In "count beyond the entries" the header promises 3 entries but 28 + 28 + 27 bytes follow.
  // read_entries asks for 84 bytes, gets 83, counts 83 / 28 = 2 complete entries and stops, so the
  // cut entry leaves no trace. The first four cases end in read_header, or with a count of 0.
  const Case cases[] = {
      {"empty file", "", {}},
      {"one byte", "\xFE", {}},
      {"magic without count", "\xFE\x17", {}},
      {"half a count", "\xFE\x17\x01", {}},
      {"count 0 and more bytes", "\xFE\x17" + le16(0) + entry_a, {}},
      {"count beyond the entries",
       "\xFE\x17" + le16(3) + entry_b + entry_a + entry_a.substr(0, 27),
       {"a.prg 5 100", "b.prg 6 200"}},
      {"count below the entries", "\xFE\x17" + le16(1) + entry_b + entry_a, {"b.prg 6 200"}},
      {"out of order",
       library_bytes(2, {{"z.prg", 0, 0, 1, 1}, {"1.prg", 0, 0, 2, 2}}),
       {"1.prg 2 2", "z.prg 1 1"}},
      {"directory and capitals",
       library_bytes(1, {{"SUB\\PROG.PRG", 0, 0, 32, 3}}),
       {"prog.prg 3 32"}},
      // The type word that follows holds a '.', which a read past the name would see.
      {"name without NUL",
       library_bytes(1, {{"ABCDEFGHIJKLMNOP", 0x2E, 0, 32, 3}}),
       {"abcdefgh 3 32"}},
      {"long extension", library_bytes(1, {{"LONGNAME.TEXT", 0, 0, 32, 3}}), {"longname.tex 3 32"}},
      {"negative and huge values",
       library_bytes(2, {{"n", 0, 0, -1, INT32_MIN}, {"h", 0, 0, INT32_MAX, INT32_MAX}}),
       {"h 2147483647 2147483647", "n -2147483648 -1"}},
  };
  for (const Case& c : cases) {
    load(c.bytes);
    EXPECT_EQ(c.members, members()) << c.what;
    EXPECT_EQ(c.members.size(), run_.members.member_count) << c.what;
    // Without this the next case would find a tree that is not empty, take the entry-by-entry path
    // and mix its members with the old ones.
    discard_members(run_.members);
  }
  // Checked once after the loop, so a report from any of the cases fails here.
  EXPECT_EQ("", diagnostics());
  EXPECT_EQ(0u, new_errors());
}

// The last of the three inputs is just two bytes long and is still reported: read_header judges
// the magic word before it reads the count. A single byte, by contrast, is too short to judge and
// loads nothing silently.
TEST_F(Directory, WrongMagicIsReportedAndLoadsNothing) {
  for (const std::string& bytes :
       {std::string("\x17\xFE") + le16(1) + entry_bytes({"a", 0, 0, 0, 0}),
        std::string("PK\x03\x04"), std::string("\xFE\x18")}) {
    load(bytes);
    EXPECT_EQ(nullptr, run_.members.root);
    EXPECT_EQ(0, run_.members.member_count);
  }
  EXPECT_EQ(
      "varc: invalid library format on lib.ilf\n"
      "varc: invalid library format on lib.ilf\n"
      "varc: invalid library format on lib.ilf\n",
      diagnostics());
  EXPECT_EQ(3u, new_errors());
}

// "PROG.PRG" and "C:\X\prog.prgx" both reduce to prog.prg. The order already breaks at a.prg, so
// enter_block links one member at once and inserts the other two; the third entry finds the first
// in the tree and drops it, which leaves 2 members.
TEST_F(Directory, LaterEntryOfTheSameReducedNameWins) {
  load(library_bytes(3, {{"PROG.PRG", 0x7E, 11, 100, 1},
                         {"a.prg", 0, 0, 0, 0},
                         {"C:\\X\\prog.prgx", 0x14, 22, 200, 2}}));
  EXPECT_EQ((std::vector<std::string>{"a.prg 0 0", "prog.prg 2 200"}), members());
  EXPECT_EQ(2, run_.members.member_count);
  // A zeroed record with only its name filled in serves as a search key, because members are
  // ordered by name.
  Member key = {};
  strcpy(key.entry.name, "prog.prg");
  const Member* prog = tree_find(&key, run_.members.root, compare_members);
  ASSERT_NE(nullptr, prog);
  EXPECT_EQ(0x14, prog->entry.type);
  EXPECT_EQ(22, prog->entry.time);
  EXPECT_EQ(0, prog->entry.offset);
  EXPECT_EQ(0, prog->from_file);
  // The stored name takes up all 14 bytes of its field, with no terminator of its own, and must
  // come back whole as the source path.
  EXPECT_STREQ("C:\\X\\prog.prgx", prog->source_path);
  EXPECT_EQ("", diagnostics());
}

// The names fall below, on, between and above the three loaded ones. "g.prg" is greater than the
// greatest member, so member_named_like answers without a search; "f.prg" equals the greatest and
// must still go on to tree_find, or it would be entered twice.
TEST_F(Directory, LoadedMemberOfAnyPlaceInTheOrderIsReplaced) {
  const char* loaded[] = {"b.prg", "d.prg", "f.prg"};
  for (const char* name : {"a.prg", "b.prg", "c.prg", "d.prg", "f.prg", "g.prg"}) {
    discard_members(run_.members);
    for (const char* first : loaded) add_member(run_, first, 0x14, 1, 10, 0, 100);
    Member* added = add_member(run_, name, 0x16, 2, 20, 0, 200);
    ASSERT_NE(nullptr, added) << name;
    bool replaces =
        strcmp(name, "b.prg") == 0 || strcmp(name, "d.prg") == 0 || strcmp(name, "f.prg") == 0;
    EXPECT_EQ(replaces ? 3 : 4, run_.members.member_count) << name;
    Member key = {};
    strcpy(key.entry.name, name);
    // Comparing pointers shows that the new record is the one in the tree. add_member allocates it
    // before the old one is dropped, so the two cannot share an address.
    EXPECT_EQ(added, tree_find(&key, run_.members.root, compare_members)) << name;
  }
  EXPECT_EQ("", diagnostics());
}

TEST_F(Directory, AddMemberReplacesLoadedAndRefusesDuplicatesFromFiles) {
  Member* loaded = add_member(run_, "PROG.PRG", 0x7E, 5, 10, 0, 300);
  ASSERT_NE(nullptr, loaded);
  EXPECT_STREQ("PROG.PRG", loaded->source_path);
  EXPECT_EQ(300, loaded->old_offset);
  // Replaces and frees the loaded member, so `loaded` must not be used from here on.
  Member* from_file = add_member(run_, "C:\\SRC\\PROG.PRG", 0, 7, 20, 1, 0);
  ASSERT_NE(nullptr, from_file);
  EXPECT_EQ(1, run_.members.member_count);
  EXPECT_EQ(from_file, run_.members.root);
  EXPECT_STREQ("prog.prg", from_file->entry.name);
  EXPECT_STREQ("C:\\SRC\\PROG.PRG", from_file->source_path);
  EXPECT_EQ(1, from_file->from_file);
  EXPECT_EQ(0, from_file->entry.type);
  EXPECT_EQ(7, from_file->entry.time);
  EXPECT_EQ(20, from_file->entry.size);
  EXPECT_EQ(0, from_file->entry.offset);
  EXPECT_EQ(0, from_file->old_offset);
  EXPECT_EQ(0u, new_errors());

  EXPECT_EQ(nullptr, add_member(run_, "D:\\OTHER\\Prog.Prg", 0x14, 9, 30, 1, 0));
  // Refused although it is entered as a loaded member: what decides is whether the member already
  // in the tree came from a file, not where the new one comes from.
  EXPECT_EQ(nullptr, add_member(run_, "prog.prg", 0x14, 9, 30, 0, 40));
  EXPECT_EQ(1, run_.members.member_count);
  EXPECT_EQ(from_file, run_.members.root);
  EXPECT_EQ(20, from_file->entry.size);
  // The duplicate report names the reduced member name, not the path that was given.
  EXPECT_EQ("varc: duplicate name prog.prg\nvarc: duplicate name prog.prg\n", diagnostics());
  EXPECT_EQ(2u, new_errors());
}

// The count field holds at most 65,535: one more member is refused, a replacement is
// not, since it does not grow the directory.
TEST_F(Directory, TheSixtyFiveThousandFiveHundredThirtySixthMemberIsRefused) {
  char name[16];
  for (unsigned i = 0; i < 65535; ++i) {
    snprintf(name, sizeof name, "m%05u.prg", i);
    ASSERT_NE(nullptr, add_member(run_, name, 0, 0, 0, 0, 0));
  }
  EXPECT_EQ(65535, run_.members.member_count);
  // No member has this name, so the limit applies, and the report gives the path as it was passed
  // in.
  EXPECT_EQ(nullptr, add_member(run_, "C:\\SRC\\NEW.PRG", 0, 0, 1, 1, 0));
  EXPECT_EQ(65535, run_.members.member_count);
  // make_room_for looks at the limit only when no member of the name exists, so a full directory
  // still accepts a replacement.
  Member* replacement = add_member(run_, "C:\\SRC\\M00042.PRG", 0, 0, 2, 1, 0);
  ASSERT_NE(nullptr, replacement);
  EXPECT_EQ(65535, run_.members.member_count);
  Member* reloaded = add_member(run_, "m65534.prg", 0x7E, 0, 3, 0, 9);
  ASSERT_NE(nullptr, reloaded);
  EXPECT_EQ(65535, run_.members.member_count);
  // m00042.prg now comes from a file. The duplicate check comes before the limit, so the report is
  // about the name even though the directory is full.
  EXPECT_EQ(nullptr, add_member(run_, "M00042.PRG", 0, 0, 4, 1, 0));
  EXPECT_EQ(replacement, tree_find(replacement, run_.members.root, compare_members));
  EXPECT_EQ(
      "varc: too many members - C:\\SRC\\NEW.PRG\n"
      "varc: duplicate name m00042.prg\n",
      diagnostics());
  EXPECT_EQ(2u, new_errors());
  Member key = {};
  strcpy(key.entry.name, "new.prg");
  EXPECT_EQ(nullptr, tree_find(&key, run_.members.root, compare_members));
}

TEST_F(Directory, DiscardEmptiesTheTree) {
  add_member(run_, "a", 0, 0, 0, 0, 0);
  add_member(run_, "b", 0, 0, 0, 1, 0);
  // TearDown discards once more, so discarding must also work on a tree that is already empty.
  discard_members(run_.members);
  EXPECT_EQ(nullptr, run_.members.root);
  EXPECT_EQ(0, run_.members.member_count);
  EXPECT_NE(nullptr, add_member(run_, "a", 0, 0, 0, 1, 0));  // no duplicate left behind
  EXPECT_EQ("", diagnostics());
}

// The loading in one pass against the loading entry by entry, on the same bytes: what
// each leaves in the directory, and what the run then makes of it, must be the same.

using Loader = void (*)(Run&, const char*, Stream*);

// The height of a sound subtree, or -1 when a balance is wrong, out of -1..+1, or the
// names do not strictly ascend in order; `last` is the name met last in the walk.
int checked_height(const Member* member, std::string& last, bool& first) {
  if (member == nullptr) return 0;
  int left = checked_height(member->left, last, first);
  // `first` is needed because a name can be empty: compared with the empty initial `last`, an
  // empty first name would count as out of order.
  if (!first && !(last < member->entry.name)) return -1;
  first = false;
  last = member->entry.name;
  int right = checked_height(member->right, last, first);
  // The balance is the right height minus the left, as build_balanced sets it: with heights 2 on
  // the left and 1 on the right it must be -1. A -1 from either side is passed on up to the root.
  if (left < 0 || right < 0 || member->balance != right - left || std::abs(right - left) > 1)
    return -1;
  return 1 + std::max(left, right);
}

bool tree_is_sound(const Member* root) {
  std::string last;
  bool first = true;
  return checked_height(root, last, first) >= 0;
}

// The members in name order.
std::vector<const Member*> in_order(const Run& run) {
  std::vector<const Member*> members, stack;
  // Walks without recursion: members wait on the stack while the walk goes left, and each is taken
  // when its left side is done, before its right side. The pointers returned belong to the tree
  // and hold only until a member is dropped.
  for (const Member* m = run.members.root; m != nullptr || !stack.empty();) {
    if (m != nullptr) {
      stack.push_back(m);
      m = m->left;
      continue;
    }
    m = stack.back();
    stack.pop_back();
    members.push_back(m);
    m = m->right;
  }
  return members;
}

// Every member in name order with everything it carries, and the count.
std::string describe(const Run& run) {
  std::string text = "count " + std::to_string(run.members.member_count) + "\n";
  for (const Member* m : in_order(run)) {
    text += std::string(m->entry.name) + " " + std::to_string(m->entry.type) + " " +
            std::to_string(m->entry.time) + " " + std::to_string(m->entry.offset) + " " +
            std::to_string(m->entry.size) + " " + std::to_string(m->old_offset) + " " +
            std::to_string(m->from_file) + " [" + m->source_path + "]\n";
  }
  return text;
}

struct Exercised {
  std::string seen;  // the directory after loading, after the changes, the new library
  // Taken right after the loading, since members added later are not part of the block and would
  // make the two counts differ.
  bool in_one_block = false;
};

// Loads `library` with `loader`, then changes the directory as `u` and `d` do (a file
// replaces a member, another is added, one is deleted) and writes the new library, in
// the working directory.
Exercised exercise(Loader loader, const std::string& library) {
  ScratchDirectory::write("lib.ilf", library);
  // The lengths, 6 here and 4 for new.dat, must agree with the sizes handed to add_member below.
  ScratchDirectory::write("m3.dat", std::string("\x14"
                                                "three",
                                                6));
  ScratchDirectory::write("new.dat", std::string("\x16"
                                                 "new",
                                                 4));
  reset_dos_view();
  Exercised out;
  ::Run run;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // Stays open until the new library is written, because the data of members kept from the old
  // library is read from it.
  Stream* old = stream_open_read("lib.ilf");
  loader(run, "lib.ilf", old);
  out.seen = describe(run) + (tree_is_sound(run.members.root) ? "" : "unsound tree\n");
  out.in_one_block =
      run.members.block != nullptr && run.members.block_members == run.members.member_count;
  // Replaces m3.dat where the library has one and adds it otherwise, so the cases cover both.
  add_member(run, "M3.DAT", 0x14, 70, 6, 1, 0);
  add_member(run, "new.dat", 0x16, 80, 4, 1, 0);
  // The first member in name order and the one halfway, by their names as a user
  // might write them.
  std::vector<std::string> doomed;
  std::vector<const Member*> members = in_order(run);
  // An empty library leaves just the two members added above, and then nothing is deleted. With 3
  // members the picks are indexes 0 and 3 / 2 = 1, so the two are never the same member.
  if (members.size() > 2) {
    doomed.push_back(std::string("C:\\OLD\\") + members[0]->entry.name);
    doomed.push_back(members[members.size() / 2]->entry.name);
  }
  // The list ends with a null pointer and points into the strings of `doomed`, which must be
  // complete by now: growing it later could move them.
  std::vector<char*> names;
  for (std::string& name : doomed) names.push_back(&name[0]);
  names.push_back(nullptr);
  delete_members(run, names.data());
  // Described before the write-out, which empties the tree. The soundness check here shows that
  // deleting keeps the balances right, whichever shape the loading left.
  out.seen += describe(run) + (tree_is_sound(run.members.root) ? "" : "unsound tree\n");
  Stream* work = stream_open_write("new.ilf");
  write_library(run, old, work);
  out.seen += "read error " + std::to_string(stream_error(old)) + "\n";
  stream_close(old);
  stream_close(work);
  out.seen += run.members.root == nullptr && run.members.member_count == 0 ? "" : "not emptied\n";
  out.seen += "errors " + std::to_string(run.diagnostics.error_count) + "\n";
  out.seen += testing::internal::GetCapturedStderr();
  // Flushed before the capture ends, so that output still held back lands in this transcript and
  // not in the next one.
  flush_output();
  out.seen += testing::internal::GetCapturedStdout();
  // Read only after the stream is closed, when the whole library is in the file.
  std::string written = ScratchDirectory::read("new.ilf");
  out.seen += "new library " + std::to_string(written.size()) + " bytes\n";
  out.seen += written;
  return out;
}

// Members named `names` in that order, each with data of its own back to back.
std::string library_of(const std::vector<std::string>& names) {
  std::vector<StoredMember> members;
  int i = 0;
  for (const std::string& name : names) {
    // The position is part of the data, so two entries of one name differ: a second b.prg at index
    // 2 holds "2b.prg" after its first byte, the one at index 1 "1b.prg". Keeping the wrong one of
    // the two would show in the new library.
    members.push_back({name, "\x14" + std::to_string(i) + name, 1000 + i, 0x14});
    ++i;
  }
  return sound_library(members);
}

TEST(LoadInOnePass, GivesWhatLoadingEntryByEntryGives) {
  std::vector<std::string> many;
  // More than ENTRIES_PER_READ, so read_entries needs two reads, of 256 and 44 entries. The
  // numbers have equal width, which makes the names ascend.
  for (int i = 0; i < 300; ++i) many.push_back("m" + std::to_string(1000 + i) + ".prg");
  std::vector<std::string> many_then_break = many;
  many_then_break.push_back("m1100.prg");  // repeats a name of the run before it
  many_then_break.push_back("a.prg");
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Offsets count from the start of the file: data after 2 entries begins at 4 + 2 * 28 = 60,
  // after 3 entries at 88. Some literals are split because a hex escape would otherwise swallow a
  // following "a" or "b" as a further digit.
  const Case cases[] = {
      {"one member", library_of({"a.prg"})},
      {"in name order", library_of({"a.prg", "b.prg", "m3.dat", "z.prg"})},
      {"three hundred in order", library_of(many)},
      {"three hundred, then a repeat and one out of order", library_of(many_then_break)},
      {"out of order from the start", library_of({"z.prg", "m3.dat", "b.prg", "a.prg"})},
      {"broken in the middle", library_of({"a.prg", "c.prg", "b.prg", "d.prg", "m3.dat"})},
      {"a name repeated next to itself", library_of({"a.prg", "b.prg", "b.prg", "c.prg"})},
      {"a name repeated further on", library_of({"a.prg", "b.prg", "c.prg", "a.prg"})},
      {"names that reduce alike",
       library_of({"B.PRG", "C:\\X\\b.prgx", "b.prg", "m3.dat", "SUB\\M3.DAT"})},
      {"capitals and directories, in order once reduced",
       library_of({"A.PRG", "SUB\\B.PRG", "c:c.prg", "LONGNAME.TEXT", "SUB\\Z.PRG"})},
      {"names without a terminator", library_of({"ABCDEFGHIJKLMN", "abcdefghijklmo", "b.prg"})},
      {"the count beyond the entries",
       library_bytes(4, {{"a.prg", 0x14, 1, 60, 2}, {"b.prg", 0x14, 2, 62, 1}}) + "\x14"
                                                                                  "a\x14"},
      {"an entry cut short",
       library_bytes(3, {{"a.prg", 0x14, 1, 88, 2}, {"b.prg", 0x14, 2, 90, 1}}) +
           entry_bytes({"c.prg", 0, 0, 0, 0}).substr(0, 20)},
      {"data outside the file, negative and huge values",
       library_bytes(3, {{"a.prg", 0x14, -1, 88, 5000},
                         {"b.prg", 0x14, 2, -7, 1},
                         {"c.prg", 0x7E, INT32_MAX, INT32_MAX, INT32_MIN}})},
      {"data out of order and overlapping",
       library_bytes(
           3, {{"a.prg", 0x14, 1, 92, 2}, {"b.prg", 0x14, 2, 88, 4}, {"c.prg", 0x14, 3, 88, 2}}) +
           "\x14"
           "bb"
           "b"
           "aa"},
  };
  ScratchDirectory dir;
  for (const Case& c : cases) {
    // Both calls use the same file names in one directory. That works because exercise writes its
    // input files afresh each time.
    Exercised one_pass = exercise(load_directory, c.bytes);
    Exercised inserted = exercise(load_directory_by_insertion, c.bytes);
    EXPECT_EQ(inserted.seen, one_pass.seen) << c.what;
    // Every case has an entry: the one pass took its block, whatever it then inserted.
    EXPECT_TRUE(one_pass.in_one_block) << c.what;
    // load_directory_by_insertion never asks for a block, so this shows that two different paths
    // were really compared.
    EXPECT_FALSE(inserted.in_one_block) << c.what;
  }
}

// Libraries of random names from a small stock, so that names repeat, in orders from
// sorted to shuffled, and sometimes with a directory cut short.
TEST(LoadInOnePass, GivesWhatLoadingEntryByEntryGivesForRandomDirectories) {
  ScratchDirectory dir;
  // The fixed seed gives the same libraries on each run, so a failing round can be repeated.
  std::mt19937 random(2024);
  const std::vector<std::string> stock = {"a.prg", "B.PRG", "c.prg", "SUB\\D.PRG", "e",
                                          "f.dat", "g.prg", "h.prg", "i.i",        "J.TEXT"};
  for (int round = 0; round < 60; ++round) {
    std::vector<std::string> names;
    size_t count = random() % 24;
    for (size_t i = 0; i < count; ++i) names.push_back(stock[random() % stock.size()]);
    // Sorts the stored names, not the reduced ones. Capitals sort before small letters, so
    // "SUB\D.PRG" comes before "a.prg" and the reduced order can still break.
    if (round % 3 == 0) std::sort(names.begin(), names.end());
    // Leaves the last two names where they fell, so that a break, if there is one, comes near the
    // end of an ascending run.
    if (round % 3 == 1 && count > 2) std::sort(names.begin(), names.end() - 2);
    std::string bytes = library_of(names);
    // Cuts after about half of the entries, at a point that moves with the round. In round 4 with
    // 10 names, 4 + 140 + 4 = 148 bytes remain: five whole entries and 4 bytes of the sixth.
    if (round % 5 == 4) bytes.resize(4 + 28 * count / 2 + round % 28);
    Exercised one_pass = exercise(load_directory, bytes);
    Exercised inserted = exercise(load_directory_by_insertion, bytes);
    EXPECT_EQ(inserted.seen, one_pass.seen) << "round " << round;
    EXPECT_EQ(count > 0 && bytes.size() >= 4 + 28, one_pass.in_one_block) << "round " << round;
  }
}

// A directory in name order is linked as a tree of the least height, which insertion
// one by one does not always give.
TEST(LoadInOnePass, DirectoryInOrderMakesTheLowestTree) {
  // 7 fills a tree of height 3 and 8 needs a fourth level; 65535 is the most the count field can
  // hold and fills 16 levels exactly.
  for (int count : {1, 2, 3, 7, 8, 1000, 65535}) {
    ScratchDirectory dir;
    // Writes just the header with the count; the entries are appended one by one below.
    std::string bytes = library_bytes(static_cast<unsigned>(count), {});
    char name[16];
    for (int i = 0; i < count; ++i) {
      snprintf(name, sizeof name, "m%05d.bin", i);
      bytes += entry_bytes({name, 0x14, i, 0, 0});
    }
    dir.write("lib.ilf", bytes);
    ::Run run;
    Stream* stream = stream_open_read("lib.ilf");
    load_directory(run, "lib.ilf", stream);
    stream_close(stream);
    EXPECT_EQ(count, run.members.member_count);
    EXPECT_EQ(count, run.members.block_members);
    std::string last;
    bool first = true;
    // Becomes the smallest height whose full tree, 2^height - 1 members, has room for `count`: 3
    // for 7, 4 for 8, 10 for 1000.
    int lowest = 0;
    while ((1 << lowest) - 1 < count) ++lowest;
    // checked_height returns -1 for a wrong balance or order, so this one comparison covers
    // soundness as well as height.
    EXPECT_EQ(lowest, checked_height(run.members.root, last, first)) << count;
  }
}

}  // namespace

/*
 * Builds small libraries in memory, reads them as varcdump does and compares the index with
 * results worked out by hand. The entries hold zeros besides their names, since name and position
 * alone decide the index. Lookup, order and the list of replaced entries all rest on one rule: the
 * last entry of a reduced name wins.
 */
#include "dump/library/member_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/varcdump_input.h"

namespace {

// The header and directory of `bytes`, as varcdump reads them.
LibraryLayout layout_of(const std::string& bytes) {
  MemoryInput memory(bytes);
  EXPECT_TRUE(memory.read());
  return memory.input().layout;
}

// The later of two entries of one member name is the member, as in varc.
TEST(MemberIndex, FindsMembersAsVarcDoes) {
  LibraryLayout layout = layout_of(library_bytes(
      3, {{"prog.prg", 0, 0, 0, 0}, {"other.prg", 0, 0, 0, 0}, {"PROG.PRG", 0, 0, 0, 0}}));
  MemberIndex index = index_members(layout);
  // The index holds other.prg and prog.prg, so "a" and "zzz" fall before its first and after its
  // last name and try both ends of the search.
  struct {
    const char* argument;
    int index;
  } const cases[] = {
      {"prog.prg", 2},     {"Prog.Prg", 2},  {"C:\\SRC\\PROG.PRG", 2},
      {"src/prog.prg", 2}, {"other.prg", 1}, {"other", -1},
      {"nosuch.prg", -1},  {"prog.prgx", 2}, {"", -1},
      {"a", -1},           {"zzz", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.index, find_member(index, c.argument)) << c.argument;
}

// Name order is varc's: bytes as unsigned values, a name before its own extensions.
TEST(MemberIndex, MembersInVarcsNameOrder) {
  LibraryLayout layout = layout_of(library_bytes(6, {{"b.prg", 0, 0, 0, 0},
                                                     {"\xE9t\xE9.prg", 0, 0, 0, 0},
                                                     {"ab", 0, 0, 0, 0},
                                                     {"a", 0, 0, 0, 0},
                                                     {"B.PRG", 0, 0, 0, 0},
                                                     {"a.b", 0, 0, 0, 0}}));
  std::vector<std::string> names;
  std::vector<uint32_t> entries;
  for (const IndexedMember& member : index_members(layout).members) {
    names.push_back(member.name);
    entries.push_back(member.entry);
  }
  // B.PRG takes the place of entry 0, so b.prg stands for entry 4. Compared as signed values, the
  // name beginning with 0xE9 would come first.
  EXPECT_EQ((std::vector<std::string>{"a", "a.b", "ab", "b.prg", "\xE9t\xE9.prg"}), names);
  EXPECT_EQ((std::vector<uint32_t>{3, 5, 2, 4, 1}), entries);
}

TEST(MemberIndex, ReplacingEntries) {
  LibraryLayout layout = layout_of(library_bytes(5, {{"a.prg", 0, 0, 0, 0},
                                                     {"b.prg", 0, 0, 0, 0},
                                                     {"A.PRG", 0, 0, 0, 0},
                                                     {"x/a.prg", 0, 0, 0, 0},
                                                     {"c.prg", 0, 0, 0, 0}}));
  // Entry 0 leads to entry 2, not straight to 3: a link goes to the next entry of the name.
  EXPECT_EQ((std::vector<int>{2, -1, 3, -1, -1}), replacing_entries(layout));
}

}  // namespace

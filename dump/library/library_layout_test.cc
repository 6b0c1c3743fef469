/*
 * Checks how a library's header and directory are read, and the helpers that judge one entry or
 * one name. Most tests build the bytes of a library, whole or cut short, and pass them through
 * layout_of, which reads them from memory and expects the read to succeed even when the header is
 * incomplete. The range and path helpers are tried directly on tables of cases, chosen on both
 * sides of each limit.
 */
#include "dump/library/library_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library_bytes.h"

namespace {

LibraryLayout layout_of(const std::string& bytes) {
  LibraryFile file =
      memory_library(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "app.ilf");
  LibraryLayout layout;
  EXPECT_TRUE(read_layout(file, layout));
  return layout;
}

// As varc loads a directory: as far as the complete header and entries go.
TEST(LibraryLayout, ReadsAsFarAsTheFileGoes) {
  // The count says 3 but one entry follows, 4 + 28 = 32 bytes. One byte less leaves no complete
  // entry; 27 more do not make a second, and 28 do, whatever they hold.
  std::string one = library_bytes(3, {{"a.prg", 0x14, 1, 88, 0}});
  struct {
    std::string bytes;
    bool has_magic, has_count;
    unsigned count;
    size_t entries;
  } const cases[] = {
      {"", false, false, 0, 0},
      {"\xFE", false, false, 0, 0},
      {"\xFE\x17", true, false, 0, 0},
      {"\xFE\x17\x03", true, false, 0, 0},
      {one, true, true, 3, 1},
      {one.substr(0, one.size() - 1), true, true, 3, 0},
      {one + std::string(27, 'x'), true, true, 3, 1},
      {one + std::string(28, 'x'), true, true, 3, 2},
      {library_bytes(0, {{"a.prg", 0x14, 1, 88, 0}}), true, true, 0, 0},
  };
  for (const auto& c : cases) {
    LibraryLayout layout = layout_of(c.bytes);
    EXPECT_EQ(c.bytes.size(), layout.file_size);
    EXPECT_EQ(c.has_magic, layout.has_magic) << c.bytes.size();
    EXPECT_EQ(c.has_count, layout.has_count) << c.bytes.size();
    EXPECT_EQ(c.count, layout.count) << c.bytes.size();
    EXPECT_EQ(c.entries, layout.entries.size()) << c.bytes.size();
  }
  LibraryLayout layout = layout_of(one);
  // The low byte comes first: FE 17 is 0x17FE.
  EXPECT_EQ(0x17FE, layout.magic);
  EXPECT_EQ("a.prg", stored_name(layout.entries[0]));
  EXPECT_EQ(0x14, layout.entries[0].type);
  EXPECT_EQ(88, layout.entries[0].offset);
}

// A directory longer than one piece of reading comes in whole, every entry in its
// place, and none of the data behind it is taken for an entry.
TEST(LibraryLayout, ReadsALongDirectoryInPieces) {
  std::vector<StoredMember> members;
  // 65535 is the largest count that the 16-bit word can hold. Each member's time is its own index,
  // so an entry decoded from the wrong place shows.
  for (int i = 0; i < 65535; ++i) {
    members.push_back({"m" + std::to_string(i) + ".frm", i % 7 == 0 ? "\x14" : "", i, 0x14});
  }
  std::string bytes = sound_library(members);
  LibraryLayout layout = layout_of(bytes);
  ASSERT_EQ(65535u, layout.entries.size());
  // 2339 and 2340 lie on either side of the first boundary between pieces, and 65534 is the last
  // entry.
  for (size_t i : {size_t{0}, size_t{2339}, size_t{2340}, size_t{40000}, size_t{65534}}) {
    EXPECT_EQ("m" + std::to_string(i) + ".frm", stored_name(layout.entries[i]));
    EXPECT_EQ(static_cast<int32_t>(i), layout.entries[i].time);
  }
  // The first member's data starts right behind the directory, at 1834984.
  EXPECT_EQ(static_cast<int32_t>(4 + 28 * 65535), layout.entries[0].offset);
}

TEST(LibraryLayout, StoredNameIsAllFourteenBytesAndTheReducedNameIsVarcs) {
  LibraryLayout layout = layout_of(library_bytes(
      3, {{"abcdefghijklmn", 0, 0, 0, 0}, {"SUB\\PROG.PRG", 0, 0, 0, 0}, {"", 0, 0, 0, 0}}));
  EXPECT_EQ("abcdefghijklmn", stored_name(layout.entries[0]));  // no terminator: all 14
  EXPECT_EQ("abcdefgh", reduced_name(layout.entries[0]));
  EXPECT_EQ("prog.prg", reduced_name(layout.entries[1]));
  EXPECT_EQ("", stored_name(layout.entries[2]));
  // The directory goes, the base is cut to 8 characters and the extension to 3, and letters become
  // lower case.
  EXPECT_EQ("verylong.tex", member_name_for("dir/VeryLongName.text"));
}

TEST(LibraryLayout, DataIsInsideOnlyWhenOffsetAndSizeFallWithinTheFile) {
  // An empty member may start exactly at the end (100, 0) but not behind it (101, 0). The last
  // pair would add up to -2 if the sum wrapped in 32 bits.
  struct {
    int32_t offset, size;
    bool inside;
  } const cases[] = {
      {96, 4, true},  {100, 0, true}, {97, 4, false}, {101, 0, false},
      {-1, 1, false}, {0, -1, false}, {0, 100, true}, {INT32_MAX, INT32_MAX, false},
  };
  for (const auto& c : cases) {
    DirEntry entry = {};
    entry.offset = c.offset;
    entry.size = c.size;
    EXPECT_EQ(c.inside, data_inside(entry, 100)) << c.offset << " " << c.size;
  }
}

// A trailing dot counts as an extension, so "app." stays as it is, while a dot in a directory's
// name does not count.
TEST(LibraryPath, DefaultExtension) {
  struct {
    const char* argument;
    const char* path;
  } const cases[] = {
      {"app", "app.ilf"},
      {"APP", "APP.ilf"},
      {"app.", "app."},
      {"app.lib", "app.lib"},
      {"dir.d/app", "dir.d/app.ilf"},
      {"dir\\app", "dir\\app.ilf"},
      {"C:APP", "C:APP.ilf"},
      {"/a/b.c/d", "/a/b.c/d.ilf"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.path, library_path_of(c.argument)) << c.argument;
}

}  // namespace

/*
 * Tests the directory search and the current-directory lookup by comparing their DOS-style
 * upper-case names with expected lists. Searches that store names go mostly through found, which
 * owns the output array, copies the names into strings and frees them; counting calls pass a null
 * array straight to find_files. A small in-memory tree rebuilt for each test serves most cases,
 * while the counting limit and the current directory are tested through host calls such as mkdir
 * and chdir. Where directory order is not the point, results are sorted before they are compared.
 */
#include "filenames/find_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/scratch_directory.h"
#include "tests/support/memory_scratch_directory.h"

namespace {

using Names = std::vector<std::string>;

// Takes its argument by value, so the caller's list keeps its directory order.
Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// Runs find_files with an array and returns the names it stored, checking that a null
// follows them and that the count agrees.
Names found(int skip, int max, const char* dir, unsigned flags, const char* pattern) {
  // The slots start as a non-null dummy pointer, so the null found later must have been written by
  // find_files. The extra slot holds that null when max names are stored.
  std::vector<char*> out(static_cast<size_t>(max) + 1, reinterpret_cast<char*>(1));
  int16_t count = find_files(out.data(), skip, max, dir, flags, pattern);
  Names names;
  for (int i = 0; i < count; ++i) {
    names.push_back(out[i]);
    free(out[i]);
  }
  // On failure the count is -1, so the loop above stores nothing and the null is expected in slot
  // 0.
  EXPECT_EQ(nullptr, out[count < 0 ? 0 : count]) << "no null after the last name";
  return names;
}

// A directory in memory with files, hidden ones among them, and two directories.
struct SearchFixture {
  MemoryScratchDirectory dir;
  // A leading dot makes an entry hidden: searches with FIND_PLAIN leave out .hidden.prg and
  // .config. The listing shows .config as .CON, its extension cut to 3 characters.
  SearchFixture() {
    for (const char* name : {"main.prg", "main.bak", "util.prg", "readme", ".hidden.prg"})
      dir.write(name, "");
    dir.make_directory("Sub");
    dir.write("Sub/sub.prg", "");
    dir.make_directory(".config");
    dir.write(".config/settings", "");
  }
};

// The names must be given in byte order, because they are compared with a sorted result; a dot
// sorts before the letters.
struct FindCase {
  const char* dir;
  unsigned flags;
  const char* pattern;
  Names names;
  bool unreadable = false;  // a directory that is not there is no empty directory: -1
};

TEST(FindFiles, EachModeBuildsItsPatternAndEachFlagAdmitsItsAttributeSet) {
  SearchFixture fixture;
  const Names prg = {".HIDDEN.PRG", "MAIN.PRG", "UTIL.PRG"};
  // With both attribute bits set, FIND_FILES_HIDDEN wins over FIND_PLAIN: the third case lists the
  // hidden file and no directories, just like the second.
  const FindCase cases[] = {
      {"",
       FIND_ALL,
       nullptr,
       {".", "..", ".CON", ".HIDDEN.PRG", "MAIN.BAK", "MAIN.PRG", "README", "SUB", "UTIL.PRG"}},
      {"",
       FIND_ALL | FIND_FILES_HIDDEN,
       "ignored",
       {".HIDDEN.PRG", "MAIN.BAK", "MAIN.PRG", "README", "UTIL.PRG"}},
      {"",
       FIND_ALL | FIND_FILES_HIDDEN | FIND_PLAIN,
       "",
       {".HIDDEN.PRG", "MAIN.BAK", "MAIN.PRG", "README", "UTIL.PRG"}},
      {"",
       FIND_ALL | FIND_PLAIN,
       "",
       {".", "..", "MAIN.BAK", "MAIN.PRG", "README", "SUB", "UTIL.PRG"}},
      {"", FIND_NAME, "main", {"MAIN.BAK", "MAIN.PRG"}},
      {"", FIND_NAME, "other\\main.xyz", {"MAIN.BAK", "MAIN.PRG"}},
      {"", FIND_EXTENSION, "prg", prg},
      {"", FIND_EXTENSION, "prgx", prg},  // the first 3 characters
      {"", FIND_PATTERN, "*.prg", prg},
      {"", FIND_PATTERN, "elsewhere/*.prg", prg},  // the pattern's own directory is replaced
      {"", FIND_PATTERN | FIND_PLAIN, "*.prg", {"MAIN.PRG", "UTIL.PRG"}},
      {"", FIND_PATTERN, "m?in.*", {"MAIN.BAK", "MAIN.PRG"}},
      {"./", FIND_PATTERN, "*.prg", prg},
      {".\\", FIND_PATTERN, "*.prg", prg},
      {".", FIND_PATTERN, "*.prg", prg},
      {"Sub", FIND_PATTERN, "*.prg", {"SUB.PRG"}},
      {"SUB\\", FIND_PATTERN, "*.prg", {"SUB.PRG"}},
      {"./sub/", FIND_PATTERN, "*.prg", {"SUB.PRG"}},
      {".//sub", FIND_PATTERN, "*.prg", {"SUB.PRG"}},  // still below the current directory
      {".config\\", FIND_PATTERN, "*", {".", "..", "SETTINGS"}},
      {".CONFIG", FIND_ALL, nullptr, {".", "..", "SETTINGS"}},
      {"", FIND_PATTERN, "*.xyz", {}},
      {"D:", FIND_ALL, nullptr, {}, true},
      {"nope", FIND_ALL, nullptr, {}, true},
      {"main.prg", FIND_ALL, nullptr, {}, true},
  };
  for (const FindCase& c : cases) {
    // An unreadable directory also yields an empty list here, so only the counting call below
    // tells -1 from 0.
    EXPECT_EQ(c.names, sorted(found(0, 100, c.dir, c.flags, c.pattern)))
        << "dir " << c.dir << " flags " << c.flags;
    EXPECT_EQ(c.unreadable ? -1 : static_cast<int16_t>(c.names.size()),
              find_files(nullptr, 0, 0, c.dir, c.flags, c.pattern))
        << "counting, dir " << c.dir << " flags " << c.flags;
  }
}

TEST(FindFiles, ParentStepsSearchTheDirectoryAbove) {
  SearchFixture fixture;
  // Sub holds only sub.prg, so the names expected below can come only from the parent.
  ASSERT_TRUE(fixture.dir.change_directory("Sub"));
  EXPECT_EQ(Names({".HIDDEN.PRG", "MAIN.PRG", "UTIL.PRG"}),
            sorted(found(0, 100, "..\\", FIND_PATTERN, "*.prg")));
  EXPECT_EQ(Names({"MAIN.PRG"}), found(0, 100, "../", FIND_PATTERN, "main.prg"));
}

// A search whose directory or pattern was cut to fit, or whose own pattern had to be,
// names no directory: it reads none and fails as on an invalid drive, even where the
// cut text spells a directory and a file that are there.
TEST(FindFiles, ASearchThatNamesNoFileReadsNothing) {
  SearchFixture fixture;
  // The separator and MAIN.PRG add 9 characters: 70 + 9 = 79 just fits, while 72 + 9 = 81 loses
  // the last two and would end in MAIN.P.
  const std::string fits(70, 'd'), too_long(72, 'd');  // with "\MAIN.PRG": 79 and 81
  for (const std::string& made : {fits, too_long}) {
    ASSERT_TRUE(fixture.dir.make_directory(made));
    fixture.dir.write(made + "/main.prg", "");
    fixture.dir.write(made + "/main.p", "");  // what the cut pattern spells
  }
  char* out[4] = {reinterpret_cast<char*>(1)};
  EXPECT_EQ(-1, find_files(out, 0, 3, "", FIND_PATTERN, "main.prg", true));
  EXPECT_EQ(nullptr, out[0]);
  EXPECT_EQ(-1, find_files(nullptr, 0, 3, "", FIND_ALL, nullptr, true));
  // The same search without the flag finds the file, so the -1 results above come from the flag
  // alone.
  EXPECT_EQ(1, find_files(nullptr, 0, 3, "", FIND_PATTERN, "main.prg", false));
  EXPECT_EQ(Names({"MAIN.PRG"}), found(0, 3, (fits + "\\").c_str(), FIND_PATTERN, "MAIN.PRG"));
  EXPECT_EQ(-1, find_files(nullptr, 0, 3, (too_long + "\\").c_str(), FIND_PATTERN, "MAIN.PRG"));
  EXPECT_EQ(Names(), found(0, 3, (too_long + "\\").c_str(), FIND_PATTERN, "MAIN.PRG"));
}

TEST(FindFiles, SkipAndMaxTakeASliceInDirectoryOrder) {
  SearchFixture fixture;
  Names all = found(0, 100, "", FIND_ALL, nullptr);
  ASSERT_EQ(9u, all.size());
  EXPECT_EQ(".", all[0]);
  EXPECT_EQ("..", all[1]);
  // Skipping 2 and taking 3 gives the entries at indexes 2 to 4; the next check skips 7 of 9 and
  // gets the remaining 2, although 5 were allowed.
  EXPECT_EQ(Names(all.begin() + 2, all.begin() + 5), found(2, 3, "", FIND_ALL, nullptr));
  EXPECT_EQ(Names(all.begin() + 7, all.end()), found(7, 5, "", FIND_ALL, nullptr));
  EXPECT_EQ(Names(), found(9, 5, "", FIND_ALL, nullptr));
  EXPECT_EQ(Names(), found(50, 5, "", FIND_ALL, nullptr));
  EXPECT_EQ(Names(), found(0, 0, "", FIND_ALL, nullptr));
  EXPECT_EQ(4, find_files(nullptr, 5, 1, "", FIND_ALL, nullptr));  // counting ignores max
}

TEST(FindFiles, CountingStopsAt32000) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("many", 0755));
  // Five more than the counting limit, yet below 32767, so the full number still fits the int16_t
  // result when the names are stored.
  const int files = 32005;
  for (int i = 0; i < files; ++i) {
    // The longest name, f32004, has 6 characters and so fits a DOS name whole; no two files can
    // collapse into one.
    std::string name = "many/f" + std::to_string(i);
    int fd = open(name.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  EXPECT_EQ(FIND_COUNT_LIMIT, find_files(nullptr, 0, 0, "many", FIND_PATTERN, "f*"));
  // Skipped entries do not use up the limit: passing over 32000 of 32005 still counts the last 5.
  EXPECT_EQ(files - 32000, find_files(nullptr, 32000, 0, "many", FIND_PATTERN, "f*"));
  EXPECT_EQ(files, static_cast<int>(found(0, files, "many", FIND_PATTERN, "f*").size()));
}

TEST(FindEntry, StartsOrContinuesBySearchBit) {
  SearchFixture fixture;
  DosSearch search;
  const char* first = find_entry(search, 23, "Sub\\*.*");
  ASSERT_NE(nullptr, first);
  EXPECT_STREQ(".", first);
  // The pattern would match MAIN.BAK in the current directory; getting the second entry of Sub
  // shows that the first search goes on.
  const char* next = find_entry(search, 0x8000 | 23, "*.bak");  // the pattern is not used
  ASSERT_NE(nullptr, next);
  EXPECT_STREQ("..", next);
  EXPECT_STREQ("SUB.PRG", find_entry(search, 0x8000 | 23, nullptr));
  EXPECT_EQ(nullptr, find_entry(search, 0x8000 | 23, nullptr));
  // The finished search object can be used again: a new search without a match gives null, and the
  // one after it still finds its file.
  EXPECT_EQ(nullptr, find_entry(search, 23, "*.xyz"));
  EXPECT_STREQ("MAIN.BAK", find_entry(search, 23, "*.bak"));
}

TEST(CurrentDirectory, DriveCIsTheWorkingDirectoryOthersAreTheRoot) {
  ScratchDirectory dir;
  EXPECT_EQ('c', current_drive());
  std::string expected;
  // The leading slash of the host path becomes the leading backslash that current_dir writes, so
  // no drive letter is added.
  for (char c : dir.path()) expected += c == '/' ? '\\' : static_cast<char>(toupper(c));
  char out[CURRENT_DIR_SIZE];
  EXPECT_EQ(expected, current_dir('c', out));
  EXPECT_EQ(expected, current_dir('C', out));
  for (char drive : {'a', 'D', 'z', '1', ':'}) EXPECT_STREQ("\\", current_dir(drive, out)) << drive;
  ASSERT_EQ(0, chdir("/"));
  reset_dos_view();  // the tool never changes its working directory; a test does
  EXPECT_STREQ("\\", current_dir('c', out));
}

}  // namespace

#include "platform/dos/find_first.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/dos_names.h"
#include "platform/host/faults_control.h"
#include "tests/mapped_drives.h"
#include "tests/scratch_directory.h"

namespace {

using Names = std::vector<std::string>;

Names search(DosSearch& s, const char* pattern, unsigned attributes) {
  Names names;
  for (const SearchBlock* b = find_first(s, pattern, attributes); b != nullptr; b = find_next(s))
    names.push_back(b->name);
  return names;
}

Names search(const char* pattern, unsigned attributes) {
  DosSearch s;
  return search(s, pattern, attributes);
}

Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The found entry's attribute bits, or -1 when the search finds nothing.
int attributes_of(const char* pattern) {
  DosSearch s;
  const SearchBlock* b = find_first(s, pattern, 23);
  return b != nullptr ? b->attribute : -1;
}

uint32_t size_of(const SearchBlock& b) {
  return b.size[0] | b.size[1] << 8 | b.size[2] << 16 | static_cast<uint32_t>(b.size[3]) << 24;
}

// A directory with a file of each kind the attribute bits tell apart.
struct SearchFixture {
  ScratchDirectory dir;
  SearchFixture() {
    dir.write("main.prg", "twelve bytes");
    dir.write("customers.prg", "");
    dir.write("Makefile", "");
    dir.write(".profile", "");
    mkdir("Sub", 0755);
    dir.write("Sub/inner.txt", "");
    mkdir(".hiddendir", 0755);
    symlink("missing-target", "gone.lnk");
    reset_dos_view();
  }
};

// The host names of the working directory in the host's own order, as DOS names.
Names host_order_as_dos() {
  const std::map<std::string, std::string> dos = {
      {"main.prg", "MAIN.PRG"}, {"customers.prg", "CUSTOMER.PRG"},
      {"Makefile", "MAKEFILE"}, {".profile", ".PRO"},
      {"Sub", "SUB"},           {".hiddendir", ".HID"},
      {"gone.lnk", "GONE.LNK"}};
  Names names;
  DIR* dir = opendir(".");
  while (const dirent* entry = readdir(dir)) {
    auto found = dos.find(entry->d_name);
    if (found != dos.end()) names.push_back(found->second);
  }
  closedir(dir);
  return names;
}

// The host name in the working directory of the file of `size` bytes.
std::string first_of_size(uint32_t size) {
  std::string found;
  DIR* dir = opendir(".");
  while (const dirent* entry = readdir(dir)) {
    struct stat status;
    if (found.empty() && stat(entry->d_name, &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size == static_cast<off_t>(size))
      found = entry->d_name;
  }
  closedir(dir);
  return found;
}

TEST(FindFirst, ListsDotsFirstThenTheDirectoryInItsOwnOrder) {
  SearchFixture fixture;
  Names expected = {".", ".."};
  for (const std::string& name : host_order_as_dos()) expected.push_back(name);
  DosSearch s;
  EXPECT_EQ(expected, search(s, "*.*", 23));
  EXPECT_EQ(nullptr, find_next(s));  // the search stays over
}

// Each search keeps its state in its own block: two searches stepped in turn, one of
// them started again halfway, each go on as if alone.
TEST(FindFirst, SearchesStepInTurnEachInItsOwnBlock) {
  SearchFixture fixture;
  const Names all = search("*.*", 23);
  const Names sub = search("SUB\\*.*", 23);
  ASSERT_EQ((Names{".", "..", "INNER.TXT"}), sub);
  DosSearch outer, inner;
  Names outer_names, inner_names;
  const SearchBlock* a = find_first(outer, "*.*", 23);
  const SearchBlock* b = nullptr;
  for (int step = 0; a != nullptr; ++step) {
    outer_names.push_back(a->name);
    if (step == 1 || step == 3) {  // the inner search starts (again)
      inner_names.clear();
      b = find_first(inner, "SUB\\*.*", 23);
    } else if (b != nullptr) {
      b = find_next(inner);
    }
    if (b != nullptr) inner_names.push_back(b->name);
    a = find_next(outer);
  }
  while (b != nullptr && (b = find_next(inner)) != nullptr) inner_names.push_back(b->name);
  EXPECT_EQ(all, outer_names);
  EXPECT_EQ(sub, inner_names);
  EXPECT_EQ(0, find_failure(outer));
  EXPECT_EQ(nullptr, find_first(inner, "NOSUCH\\*.*", 23));
  EXPECT_EQ(ENOENT, find_failure(inner));
  EXPECT_EQ(0, find_failure(outer)) << "a failure is its own search's";
}

struct AttributeSetCase {
  unsigned attributes;
  Names names;
};

TEST(FindFirst, AttributeSetAdmitsHiddenAndDirectoriesOnlyWhenAsked) {
  SearchFixture fixture;
  const Names plain = {"CUSTOMER.PRG", "GONE.LNK", "MAIN.PRG", "MAKEFILE"};
  auto with = [&](Names more) {
    more.insert(more.end(), plain.begin(), plain.end());
    return sorted(more);
  };
  const AttributeSetCase cases[] = {
      {0, with({})},
      {1, with({})},
      {7, with({".PRO"})},
      {16, with({".", "..", "SUB"})},
      {18, with({".", "..", "SUB", ".PRO", ".HID"})},
      {23, with({".", "..", "SUB", ".PRO", ".HID"})},
  };
  for (const AttributeSetCase& c : cases)
    EXPECT_EQ(c.names, sorted(search("*.*", c.attributes))) << c.attributes;
}

TEST(FindFirst, FoundEntryCarriesItsAttributesAndSize) {
  SearchFixture fixture;
  EXPECT_EQ(0, attributes_of("MAIN.PRG"));
  EXPECT_EQ(16, attributes_of("SUB"));
  EXPECT_EQ(16, attributes_of("."));
  EXPECT_EQ(2, attributes_of(".PRO"));
  EXPECT_EQ(18, attributes_of(".HID"));
  EXPECT_EQ(0, attributes_of("GONE.LNK"));  // a dangling link is a plain file
  DosSearch s;
  const SearchBlock* b = find_first(s, "main.prg", 23);
  ASSERT_NE(nullptr, b);
  EXPECT_STREQ("MAIN.PRG", b->name);
  EXPECT_EQ(12u, size_of(*b));
  EXPECT_STREQ("MAIN.PRG", reinterpret_cast<const char*>(b) + 30);
}

// Runs the check of read-only bits as a user other than root when the tests run as
// root, for whom every file is writable.
TEST(FindFirst, EntryTheUserMayNotWriteIsReadOnly) {
  ScratchDirectory dir;
  dir.write("locked", "");
  dir.write("open", "");
  ASSERT_EQ(0, chmod("locked", 0444));
  ASSERT_EQ(0, chmod("open", 0666));
  ASSERT_EQ(0, chmod(".", 0755));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(99);
    int locked = attributes_of("LOCKED");
    int open = attributes_of("OPEN");
    _exit(locked < 0 || open < 0 ? 98 : (locked & 1) | (open & 1) << 1);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(1, WEXITSTATUS(status)) << "1: only the locked file is read-only";
}

struct DirectoryCase {
  const char* pattern;
  Names names;
};

TEST(FindFirst, PatternDirectoryIsResolvedLikeAnyPath) {
  SearchFixture fixture;
  std::string absolute = "C:";
  for (char c : fixture.dir.path()) absolute += c == '/' ? '\\' : static_cast<char>(toupper(c));
  absolute += "\\*.PRG";
  const DirectoryCase cases[] = {
      {"SUB\\*.*", {".", "..", "INNER.TXT"}},
      {"sub/*.txt", {"INNER.TXT"}},
      {"C:*.PRG", {"CUSTOMER.PRG", "MAIN.PRG"}},
      {"c:.\\*.prg", {"CUSTOMER.PRG", "MAIN.PRG"}},
      {"SUB\\..\\*.PRG", {"CUSTOMER.PRG", "MAIN.PRG"}},
      {absolute.c_str(), {"CUSTOMER.PRG", "MAIN.PRG"}},
      {"*.XYZ", {}},
      {"D:*.*", {}},
      {"\\\\server\\share\\*.*", {}},
      {"NOPE\\*.*", {}},
      {"MAIN.PRG\\*.*", {}},
  };
  for (const DirectoryCase& c : cases)
    EXPECT_EQ(sorted(c.names), sorted(search(c.pattern, 23))) << c.pattern;
}

// Host names whose DOS names have the same fields, each with its own size so that
// the order in which a search returns them shows.
struct AlikeFixture {
  ScratchDirectory dir;
  AlikeFixture() {
    const char* names[] = {"customers.prg", "CUSTOMER.PRG", "customerx.prg", "ab.prg",
                           "ab .prg",       "abc.",         "abc",           "other.prg"};
    for (size_t i = 0; i < std::size(names); ++i) dir.write(names[i], std::string(i + 1, 'x'));
    mkdir("sub", 0755);
    dir.write("sub/abc", "");
    reset_dos_view();
  }
};

// The sizes of what a search returns, in its order.
std::vector<uint32_t> sizes_found(const char* pattern, unsigned attributes) {
  std::vector<uint32_t> sizes;
  DosSearch s;
  for (const SearchBlock* b = find_first(s, pattern, attributes); b != nullptr; b = find_next(s))
    sizes.push_back(size_of(*b));
  return sizes;
}

// What a search with wildcards over every entry says a pattern matches, in order.
std::vector<uint32_t> sizes_matching(const char* pattern) {
  std::vector<uint32_t> sizes;
  DosSearch s;
  for (const SearchBlock* b = find_first(s, "*.*", 23); b != nullptr; b = find_next(s))
    if (dos_name_matches(pattern, b->name)) sizes.push_back(size_of(*b));
  return sizes;
}

TEST(FindFirst, NameWithoutWildcardsFindsEveryAlikeEntryInDirectoryOrder) {
  AlikeFixture fixture;
  // Names whose DOS names differ but whose fields agree (a trailing blank or dot
  // pads like the field) match too, as they do among wildcards.
  for (const char* pattern : {"CUSTOMER.PRG", "customers.prg", "AB.PRG", "ab .prg", "ABC", "abc.",
                              "OTHER.PRG", "NOSUCH.PRG", ".", "..", "SUB", "sub\abc"}) {
    std::vector<uint32_t> expected =
        strchr(pattern, '\\') != nullptr ? std::vector<uint32_t>{0} : sizes_matching(pattern);
    EXPECT_EQ(expected, sizes_found(pattern, 23)) << pattern;
  }
  EXPECT_EQ(3u, sizes_found("CUSTOMER.PRG", 23).size());
  EXPECT_EQ(2u, sizes_found("ABC", 23).size());
  EXPECT_EQ(Names({"."}), search(".", 23));
  EXPECT_EQ(Names({".."}), search("..", 23));
  EXPECT_EQ(Names({"SUB"}), search("SUB", 23));
  EXPECT_EQ(Names(), search("SUB", 0));  // the attribute set still decides
}

TEST(FindFirst, NameWithoutWildcardsFollowsTheToolsOwnChanges) {
  AlikeFixture fixture;
  std::vector<uint32_t> before = sizes_found("CUSTOMER.PRG", 23);
  ASSERT_EQ(3u, before.size());
  // Removing the first of them, then creating it again, puts it last.
  std::string first = first_of_size(before[0]);
  ASSERT_EQ(0, remove_file(first.c_str()));
  EXPECT_EQ(std::vector<uint32_t>(before.begin() + 1, before.end()),
            sizes_found("CUSTOMER.PRG", 23));
  Stream* s = stream_open_write(first.c_str());
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(1u, stream_write(s, "z", 1));
  ASSERT_EQ(0, stream_close(s));
  EXPECT_EQ((std::vector<uint32_t>{before[1], before[2], 1}), sizes_found("CUSTOMER.PRG", 23));
  EXPECT_EQ(sizes_matching("CUSTOMER.PRG"), sizes_found("CUSTOMER.PRG", 23));
}

TEST(FindFirstName, SameMatchesWithoutTheDetailsWhenEveryEntryIsAdmitted) {
  SearchFixture fixture;
  DosSearch s;
  for (unsigned attributes : {0u, 1u, 7u, 16u, 18u, 23u}) {
    Names full = search("*.*", attributes);
    Names names;
    for (const SearchBlock* b = find_first_name(s, "*.*", attributes); b != nullptr;
         b = find_next(s))
      names.push_back(b->name);
    EXPECT_EQ(full, names) << attributes;
  }
  const SearchBlock* b = find_first_name(s, "main.prg", 23);
  ASSERT_NE(nullptr, b);
  EXPECT_STREQ("MAIN.PRG", b->name);
  EXPECT_EQ(0u, size_of(*b));
  b = find_first_name(s, "main.prg", 0);  // a set that can turn entries away looks
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(12u, size_of(*b));
}

// The searches that an intake makes of one directory, argument after argument, ask
// the host nothing once its listing is read, until the tool itself changes it.
TEST(FindFirstName, SearchesOfOneDirectoryAskTheHostOnce) {
  ScratchDirectory dir;
  mkdir("sub", 0755);
  for (const char* name : {"a.prg", "b.prg", "sub/a.prg", "sub/b.prg"}) dir.write(name, "");
  DosSearch s;
  for (const std::string directory : {"", "SUB\\"}) {
    fault_reset();
    EXPECT_NE(nullptr, find_first_name(s, (directory + "A.PRG").c_str(), 23));
    long first = fault_calls(FAULT_STATUS);
    for (const char* name : {"B.PRG", "*.PRG", "A.PRG"})
      EXPECT_NE(nullptr, find_first_name(s, (directory + name).c_str(), 23)) << name;
    EXPECT_EQ(first, fault_calls(FAULT_STATUS)) << directory;
    EXPECT_EQ(1, fault_calls(FAULT_LIST)) << directory;
    ASSERT_EQ(0, remove_file((directory + "b.prg").c_str()));
    fault_reset();
    EXPECT_EQ(nullptr, find_first_name(s, (directory + "B.PRG").c_str(), 23));
    EXPECT_NE(nullptr, find_first_name(s, (directory + "A.PRG").c_str(), 23));
    EXPECT_EQ(0, fault_calls(FAULT_LIST)) << "the listing stays true";
    EXPECT_GE(first, fault_calls(FAULT_STATUS)) << directory;
  }
  fault_reset();
}

TEST(FindFirst, RootHasNoDotEntries) {
  Names names = search("\\*.*", 23);
  EXPECT_FALSE(names.empty());
  EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), "."));
  EXPECT_EQ(names.end(), std::find(names.begin(), names.end(), ".."));
}

// "." and ".." are reported everywhere but at the root of the drive a search is on:
// a mapped drive's directory is such a root however the search reaches it (from the
// drive's current directory, by its letter, or by climbing there), while the same
// host directory reached on another drive is an ordinary subdirectory of that one.
TEST(FindFirst, NoDotEntriesAtTheRootOfAMappedDrive) {
  ScratchDirectory dir;
  for (const char* made : {"app", "app/src", "nest"}) ASSERT_EQ(0, mkdir(made, 0755));
  dir.write("app/a.prg", "");
  dir.write("app/src/b.prg", "");
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  const std::string root = cwd;
  const std::string mapping = "D=" + root + "/app;E=" + root;
  struct Case {
    const char* cwd;
    std::string pattern;
    Names names;
  };
  const Case cases[] = {
      {"app", "*.*", {"A.PRG", "SRC"}},
      {"app", "\\*.*", {"A.PRG", "SRC"}},
      {"app", "..\\*.*", {"A.PRG", "SRC"}},
      {"app/src", "..\\*.*", {"A.PRG", "SRC"}},
      {"app/src", "..\\..\\*.*", {"A.PRG", "SRC"}},
      {"app/src", "*.*", {".", "..", "B.PRG"}},
      {"app/src", "*.", {".", ".."}},
      {"app/src", "D:\\SRC\\*.*", {".", "..", "B.PRG"}},
      {"nest", "D:\\*.*", {"A.PRG", "SRC"}},
      {"nest", "D:*.", {"SRC"}},
      {"nest", "*.*", {".", ".."}},
      {"nest", "\\*.*", {"APP", "NEST"}},
      {"nest", "..\\APP\\*.*", {".", "..", "A.PRG", "SRC"}},  // E:\APP: D's root, not E's
      {"app", (root + "/app/*.*"), {"A.PRG", "SRC"}},         // a host path: D:\ again
  };
  for (const Case& c : cases) {
    ASSERT_EQ(0, chdir((root + "/" + c.cwd).c_str()));
    MappedDrives drives(mapping);  // the tool's view starts afresh in each place
    EXPECT_EQ(sorted(c.names), sorted(search(c.pattern.c_str(), 23))) << c.cwd << " " << c.pattern;
  }
  ASSERT_EQ(0, chdir(root.c_str()));
}

}  // namespace

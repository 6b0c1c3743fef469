#include "dump/extract/extract_target.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "tests/scratch_directory.h"

namespace {

// How many entries the working directory holds: what a test made, and a work file
// left behind would be one more.
size_t entries_here() {
  size_t count = 0;
  DIR* dir = opendir(".");
  while (const dirent* entry = readdir(dir))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") ++count;
  closedir(dir);
  return count;
}

// The file of the member `name` in the working directory, as DIR ".".
TargetName here(const std::string& name) { return {name, ".", name}; }

TEST(ExtractTarget, NamesThatCouldLeaveTheDirectory) {
  struct {
    std::string name;
    const char* reason;
  } const cases[] = {
      {"menu.prg", ""},
      {"..x", ""},
      {".prg", ""},
      {"a b\x01", ""},
      {"", "an empty name"},
      {".", "the name of a directory"},
      {"..", "the name of a directory"},
      {"../x", "it holds a separator"},
      {"a/b", "it holds a separator"},
      {"a\\b", "it holds a separator"},
      {std::string("a\0b", 3), "it holds a NUL"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.reason, unsafe_name_reason(c.name)) << c.name;
}

TEST(ExtractTarget, PathInTheDirectory) {
  struct {
    const char* directory;
    const char* path;
  } const cases[] = {
      {"out", "out/a.prg"},
      {"out/", "out/a.prg"},
      {"C:\\OUT\\", "C:\\OUT\\a.prg"},
      {"D:", "D:a.prg"},
      {".", "./a.prg"},
      {"/", "/a.prg"},
      {"C:\\OUT", "C:\\OUT/a.prg"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.path, path_in_directory(c.directory, "a.prg"));
}

// Without --force a file is made only where there is none, not even one whose name
// differs in letter case (varc x would write that one) or a link that leads nowhere.
TEST(ExtractTarget, NeverOverAFileThatIsThere) {
  ScratchDirectory dir;
  dir.write("MENU.PRG", "old");
  ASSERT_EQ(0, symlink("nowhere", "link.prg"));
  for (const char* path : {"menu.prg", "MENU.PRG", "link.prg"}) {
    ExtractTarget target;
    EXPECT_EQ(TARGET_EXISTS, open_target(here(path), false, nullptr, target)) << path;
    EXPECT_EQ(nullptr, target.stream);
  }
  EXPECT_EQ("old", dir.read("MENU.PRG"));
  struct stat status;
  EXPECT_NE(0, lstat("nowhere", &status));

  ExtractTarget target;
  ASSERT_EQ(TARGET_OPEN, open_target(here("new.prg"), false, nullptr, target));
  stream_write(target.stream, "new", 3);
  EXPECT_EQ("<missing>", dir.read("new.prg")) << "the name is taken only by the whole file";
  EXPECT_EQ(TARGET_KEPT, close_target(target, true));
  EXPECT_EQ("new", dir.read("new.prg"));
  // A file that fails leaves nothing.
  ASSERT_EQ(TARGET_OPEN, open_target(here("gone.prg"), false, nullptr, target));
  EXPECT_EQ(TARGET_DROPPED, close_target(target, false));
  EXPECT_EQ("<missing>", dir.read("gone.prg"));
  EXPECT_EQ(TARGET_FAILED,
            open_target({"nosuch/a.prg", "nosuch", "a.prg"}, false, nullptr, target));
  // A name taken while the file was written stays as it is then.
  ASSERT_EQ(TARGET_OPEN, open_target(here("late.prg"), false, nullptr, target));
  stream_write(target.stream, "mine", 4);
  dir.write("late.prg", "theirs");
  EXPECT_EQ(TARGET_TAKEN, close_target(target, true));
  EXPECT_EQ("theirs", dir.read("late.prg"));
  EXPECT_EQ(4u, entries_here()) << "a work file was left";
}

// With --force the file that varc x writes is replaced by the whole new file, with
// its bits, unless it is the library being read, which is left as it is; a file that
// fails leaves the one that was there as it was.
TEST(ExtractTarget, ForceReplacesAllButTheLibrary) {
  ScratchDirectory dir;
  dir.write("MENU.PRG", "old text");
  ASSERT_EQ(0, chmod("MENU.PRG", 0604));
  dir.write("app.ilf", "library");
  ASSERT_EQ(0, symlink("app.ilf", "app.prg"));
  Stream* library = stream_open_read("app.ilf");
  ASSERT_NE(nullptr, library);
  ExtractTarget target;
  EXPECT_EQ(TARGET_IS_LIBRARY, open_target(here("app.prg"), true, library, target));
  EXPECT_EQ(TARGET_IS_LIBRARY, open_target(here("APP.ILF"), true, library, target));
  EXPECT_EQ("library", dir.read("app.ilf"));
  ASSERT_EQ(TARGET_OPEN, open_target(here("menu.prg"), true, library, target));
  stream_write(target.stream, "new", 3);
  EXPECT_EQ(TARGET_DROPPED, close_target(target, false));
  EXPECT_EQ("old text", dir.read("MENU.PRG"));
  ASSERT_EQ(TARGET_OPEN, open_target(here("menu.prg"), true, library, target));
  stream_write(target.stream, "new", 3);
  EXPECT_EQ("old text", dir.read("MENU.PRG")) << "replaced only by the whole file";
  EXPECT_EQ(TARGET_KEPT, close_target(target, true));
  EXPECT_EQ("new", dir.read("MENU.PRG"));
  struct stat status;
  ASSERT_EQ(0, stat("MENU.PRG", &status));
  EXPECT_EQ(0604u, status.st_mode & 0777);
  EXPECT_EQ("<missing>", dir.read("menu.prg"));
  ASSERT_EQ(0, mkdir("sub.prg", 0755));
  EXPECT_EQ(TARGET_FAILED, open_target(here("sub.prg"), true, library, target));
  EXPECT_EQ(EISDIR, errno);
  stream_close(library);
  EXPECT_EQ(4u, entries_here()) << "a work file was left";
}

}  // namespace

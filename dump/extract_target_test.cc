#include "dump/extract_target.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/scratch_directory.h"

namespace {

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
    EXPECT_EQ(TARGET_EXISTS, open_target(path, false, nullptr, target)) << path;
    EXPECT_EQ(nullptr, target.stream);
  }
  EXPECT_EQ("old", dir.read("MENU.PRG"));
  struct stat status;
  EXPECT_NE(0, lstat("nowhere", &status));

  ExtractTarget target;
  ASSERT_EQ(TARGET_OPEN, open_target("new.prg", false, nullptr, target));
  stream_write(target.stream, "new", 3);
  EXPECT_TRUE(close_target(target, true));
  EXPECT_EQ("new", dir.read("new.prg"));
  // A file that fails is removed again when this run made it.
  ASSERT_EQ(TARGET_OPEN, open_target("gone.prg", false, nullptr, target));
  EXPECT_TRUE(close_target(target, false));
  EXPECT_EQ("<missing>", dir.read("gone.prg"));
  EXPECT_EQ(TARGET_FAILED, open_target("nosuch/a.prg", false, nullptr, target));
}

// With --force the file that varc x writes is emptied and written, unless it is the
// library being read, which is left as it is.
TEST(ExtractTarget, ForceOverwritesAllButTheLibrary) {
  ScratchDirectory dir;
  dir.write("MENU.PRG", "old text");
  dir.write("app.ilf", "library");
  ASSERT_EQ(0, symlink("app.ilf", "app.prg"));
  Stream* library = stream_open_read("app.ilf");
  ASSERT_NE(nullptr, library);
  ExtractTarget target;
  EXPECT_EQ(TARGET_IS_LIBRARY, open_target("app.prg", true, library, target));
  EXPECT_EQ(TARGET_IS_LIBRARY, open_target("APP.ILF", true, library, target));
  EXPECT_EQ("library", dir.read("app.ilf"));
  ASSERT_EQ(TARGET_OPEN, open_target("menu.prg", true, library, target));
  stream_write(target.stream, "new", 3);
  // A file that was there is not this run's to remove, whatever becomes of it.
  EXPECT_TRUE(close_target(target, false));
  EXPECT_EQ("new", dir.read("MENU.PRG"));
  stream_close(library);
}

}  // namespace

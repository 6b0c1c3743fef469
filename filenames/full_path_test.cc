#include "filenames/full_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/scratch_directory.h"

namespace {

struct PathCase {
  const char* path;
  const char* result;
};

// The DOS form of a host directory: backslashes, upper case, drive C.
std::string dos_form(const std::string& host) {
  std::string out = "C:";
  for (char c : host) out += c == '/' ? '\\' : static_cast<char>(toupper(c));
  return out;
}

// Runs of backslashes made one, for expectations whose cut may end in a separator.
std::string single_separators(std::string text) {
  for (size_t at; (at = text.find("\\\\")) != std::string::npos;) text.erase(at, 1);
  return text;
}

TEST(FullPath, AbsolutePathsAreFoldedAndStepsRemoved) {
  const std::string long_tail(100, 'a');
  const std::string long_path = "C:\\" + long_tail;
  const std::string long_result = "C:\\" + std::string(76, 'A');
  const std::string long_network = "\\\\" + long_tail;
  const std::string long_network_result = long_network.substr(0, 79);
  const PathCase cases[] = {
      {"D:/A/./B/../C.PRG", "D:\\A\\C.PRG"},
      {"c:/a//b.prg", "C:\\A\\B.PRG"},
      {"\\\\server\\Share\\x.prg", "\\\\server\\Share\\x.prg"},
      {"\\\\srv/a/../b", "\\\\srv/a/../b"},
      {"C:\\A\\.", "C:\\A\\."},
      {"C:\\A\\..", "C:\\A\\.."},
      {"C:/../X.PRG", "C:\\X.PRG"},  // the root's parent is the root
      {"C:\\..\\..\\X", "C:\\X"},
      {"C:\\A\\B\\..\\..\\X", "C:\\X"},
      {"C:\\A\\..\\..\\X", "C:\\X"},
      {"C:\\A\\.\\..\\B", "C:\\B"},
      {"C:\\A\\.\\.\\B", "C:\\A\\B"},
      {"C:\\A\\...\\B", "C:\\A\\...\\B"},
      {"/a/b", "C:\\A\\B"},
      {"\\a\\\\b\\", "C:\\A\\B\\"},
      {"C:\\", "C:\\"},
      {"a:\\x", "A:\\X"},
      {"D:x.prg", "D:\\X.PRG"},  // a drive without a current directory: its root
      {"c:\\\xe9t\xe9", "C:\\\xe9T\xe9"},
      {long_path.c_str(), long_result.c_str()},
      {long_network.c_str(), long_network_result.c_str()},
  };
  for (const PathCase& c : cases) EXPECT_STREQ(c.result, full_path(c.path)) << c.path;
}

TEST(FullPath, RelativePathsStartAtTheCurrentDirectory) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("work", 0755));
  ASSERT_EQ(0, chdir("work"));
  forget_listings();  // the tool never changes its working directory; a test does
  const std::string base = dos_form(dir.path());
  const std::string work = base + "\\WORK";
  const struct {
    const char* path;
    std::string result;
  } cases[] = {
      {"x.prg", work + "\\X.PRG"},
      {"C:x.prg", work + "\\X.PRG"},
      {"../src/x.prg", base + "\\SRC\\X.PRG"},
      {"sub\\.\\x.prg", work + "\\SUB\\X.PRG"},
      {".", work + "\\."},
      {"", work + "\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, full_path(c.path)) << c.path;
}

TEST(FullPath, RelativePathsAtTheRoot) {
  ScratchDirectory dir;
  ASSERT_EQ(0, chdir("/"));
  forget_listings();  // the tool never changes its working directory; a test does
  const PathCase cases[] = {
      {"x.prg", "C:\\X.PRG"},
      {"..\\x.prg", "C:\\X.PRG"},
      {"src/x.prg", "C:\\SRC\\X.PRG"},
      {"", "C:\\"},
  };
  for (const PathCase& c : cases) EXPECT_STREQ(c.result, full_path(c.path)) << c.path;
}

TEST(FullPath, DeepCurrentDirectoryIsCutAndTheResultFits) {
  ScratchDirectory dir;
  std::string deep = dir.path();
  while (deep.size() < 120) {
    deep += "/deeper";
    ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
  }
  ASSERT_EQ(0, chdir(deep.c_str()));
  forget_listings();
  // "C:", the backslash and the 63 characters DOS gives, then the path, cut at 79.
  std::string cut = dos_form(deep).substr(0, 2 + 1 + 63);
  EXPECT_EQ(single_separators(cut + "\\X.PRG"), full_path("x.prg"));
  std::string long_name(40, 'n');
  std::string expected = (cut + "\\" + std::string(40, 'N')).substr(0, 79);
  EXPECT_EQ(single_separators(expected), full_path(long_name.c_str()));
}

TEST(FoldPath, SeparatorsBecomeOneBackslashAndLettersUpperCase) {
  const PathCase cases[] = {
      {"a/b\\\\c//d", "A\\B\\C\\D"},
      {"", ""},
      {"///", "\\"},
      {"\\/x/\\", "\\X\\"},
      {"c:\xe9", "C:\xe9"},
      {"Mixed.Case", "MIXED.CASE"},
      {"\\\\server", "\\SERVER"},
  };
  for (const PathCase& c : cases) {
    char text[80];
    strcpy(text, c.path);
    EXPECT_EQ(text, fold_path(text));
    EXPECT_STREQ(c.result, text) << c.path;
  }
}

}  // namespace

#include "filenames/full_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "tests/mapped_drives.h"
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

// Makes a directory more than 120 characters deep in `dir` and enters it, with the
// tool's view of the host afresh: its path, or empty when it could not be made.
std::string enter_deep_directory(const ScratchDirectory& dir) {
  std::string deep = dir.path();
  while (deep.size() < 120) {
    deep += "/deeper";
    if (mkdir(deep.c_str(), 0755) != 0) return "";
  }
  if (chdir(deep.c_str()) != 0) return "";
  reset_dos_view();
  return deep;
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
  reset_dos_view();  // the tool never changes its working directory; a test does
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
  reset_dos_view();  // the tool never changes its working directory; a test does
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
  std::string deep = enter_deep_directory(dir);
  ASSERT_FALSE(deep.empty());
  // "C:", the backslash and the 63 characters DOS gives, then the path, cut at 79.
  std::string cut = dos_form(deep).substr(0, 2 + 1 + 63);
  EXPECT_EQ(single_separators(cut + "\\X.PRG"), full_path("x.prg"));
  std::string long_name(40, 'n');
  std::string expected = (cut + "\\" + std::string(40, 'N')).substr(0, 79);
  EXPECT_EQ(single_separators(expected), full_path(long_name.c_str()));
}

// Whether the text names no file travels with it: set when the result had to be cut
// to fit its 79 characters, kept when the caller says the path was cut already, and
// never cleared; the text is the same either way.
TEST(FullPath, SaysWhenItsResultNamesNoFile) {
  ScratchDirectory dir;
  ASSERT_EQ(0, chdir("/"));
  reset_dos_view();
  const std::string fits = "C:\\" + std::string(76, 'A');  // 79 characters
  const std::string one_more = "C:\\" + std::string(77, 'A');
  const std::string relative_fits(76, 'a');
  const struct {
    std::string path;
    bool cut_before;
    std::string result;
    bool cut_after;
  } cases[] = {
      {"x.prg", false, "C:\\X.PRG", false},
      {"x.prg", true, "C:\\X.PRG", true},
      {fits, false, fits, false},
      {one_more, false, fits, true},
      {relative_fits, false, fits, false},
      {relative_fits + "a", false, fits, true},
      {"/" + std::string(77, 'a'), false, fits, true},
      {fits + "\\..\\X", false, fits, true},  // a step past the cut is never seen
  };
  for (const auto& c : cases) {
    bool cut = c.cut_before;
    EXPECT_EQ(c.result, full_path(c.path.c_str(), &cut)) << c.path;
    EXPECT_EQ(c.cut_after, cut) << c.path;
    EXPECT_EQ(c.result, full_path(c.path.c_str())) << c.path;
  }
}

TEST(FullPath, APathMadeFromACutCurrentDirectoryNamesNoFile) {
  ScratchDirectory dir;
  std::string deep = enter_deep_directory(dir);
  ASSERT_FALSE(deep.empty());
  bool cut = false;
  full_path("x.prg", &cut);
  EXPECT_TRUE(cut) << "relative to a cut current directory";
  cut = false;
  EXPECT_STREQ("C:\\X.PRG", full_path("\\x.prg", &cut));
  EXPECT_FALSE(cut) << "from the root: the current directory plays no part";
}

// A path that begins with '/' is a host path: the DOS path of the drive that holds it,
// so that it gives the same text (and a source the same seed) as the path typed
// inside the project; one that climbs out of the drive is C's, and with C mapped
// elsewhere one that no drive holds names no file. A path that begins with '\'
// keeps its DOS meaning.
TEST(FullPath, HostPathsLieOnTheDriveThatHoldsThem) {
  ScratchDirectory dir;
  for (const char* made : {"app", "app/src", "c"}) ASSERT_EQ(0, mkdir(made, 0755));
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  const std::string root = cwd;
  const std::string app = root + "/app";
  const struct {
    std::string mapping;
    std::string path;
    std::string result;
    bool names_no_file;
  } cases[] = {
      {"D=" + app, app + "/src/menu.prg", "D:\\SRC\\MENU.PRG", false},
      {"D=" + app, "menu.prg", "D:\\SRC\\MENU.PRG", false},
      {"D=" + app, app, "D:\\", false},
      {"D=" + app, app + "/src/../../app/x", "D:\\X", false},
      {"D=" + app, app + "/../c/x", dos_form(root) + "\\C\\X", false},
      {"D=" + app, "\\x", "D:\\X", false},
      {"D=" + app, "../../../x", "D:\\X", false},
      {"D=" + app, "D:\\..\\..\\x", "D:\\X", false},
      {"C=" + root + "/c;D=" + app, app + "/src/x", "D:\\SRC\\X", false},
      {"C=" + root + "/c;D=" + app, root + "/c/y", "C:\\Y", false},
      {"C=" + root + "/c;D=" + app, "/etc/x", "C:\\ETC\\X", true},
      {"C=" + root + "/c;D=" + app, app + "/../x", dos_form(root) + "\\X", true},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(0, chdir((app + "/src").c_str()));
    MappedDrives drives(c.mapping);
    bool names_no_file = false;
    EXPECT_EQ(c.result, full_path(c.path.c_str(), &names_no_file)) << c.mapping << " " << c.path;
    EXPECT_EQ(c.names_no_file, names_no_file) << c.mapping << " " << c.path;
    ASSERT_EQ(0, chdir(root.c_str()));
  }
}

// A host path from the command line is, under a mapping, the DOS path of the drive
// that holds it, so that the 79 characters count that DOS path: a project far below
// the host's root still has short paths. Without a mapping, and for every path that is
// no host path, the text stays as it is.
TEST(DosFormOf, AHostPathUnderAMappingIsItsDosPath) {
  ScratchDirectory dir;
  std::string deep = std::string(60, 'p') + "/" + std::string(60, 'q');
  for (const std::string& made : {std::string(60, 'p'), deep, deep + "/Src", std::string("c")})
    ASSERT_EQ(0, mkdir(made.c_str(), 0755));
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  const std::string root = cwd;
  const std::string app = root + "/" + deep;
  const struct {
    std::string mapping;
    std::string path;
    std::string dos;
    bool names_no_file;
  } cases[] = {
      {"", app + "/Src/menu.prg", app + "/Src/menu.prg", false},
      {"D=" + app, app + "/Src/menu.prg", "D:\\Src\\menu.prg", false},
      {"D=" + app, app + "/Src/", "D:\\Src\\", false},
      {"D=" + app, app, "D:\\", false},
      {"D=" + app, "Src/menu.prg", "Src/menu.prg", false},
      {"D=" + app, "\\Src\\menu.prg", "\\Src\\menu.prg", false},
      {"D=" + app, "C:/x", "C:/x", false},
      {"D=" + app, "/x/y", "C:\\x\\y", false},
      {"C=" + root + "/c;D=" + app, "/x/y", "/x/y", true},
  };
  for (const auto& c : cases) {
    MappedDrives drives(c.mapping);
    bool names_no_file = false;
    EXPECT_EQ(c.dos, dos_form_of(c.path.c_str(), &names_no_file)) << c.mapping << " " << c.path;
    EXPECT_EQ(c.names_no_file, names_no_file) << c.mapping << " " << c.path;
  }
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

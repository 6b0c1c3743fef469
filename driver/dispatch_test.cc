#include "driver/dispatch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/mapped_drives.h"
#include "tests/scratch_directory.h"

namespace {

TEST(LibraryPath, DefaultExtensionThenLowerCase) {
  struct Case {
    const char* argument;
    const char* path;
  };
  const Case cases[] = {
      {"APP", "app.ilf"},
      {"C:\\LIBS\\APP.LIB", "c:\\libs\\app.lib"},
      {"APP.", "app."},
      {"LongLibraryName", "longlibr.ilf"},
      {"../Libs/App", "../libs/app.ilf"},
      {"\xC4PP", "\xC4pp.ilf"},  // bytes from 128 up are not letters
  };
  for (const Case& c : cases) {
    char out[80];
    compose_library_path(c.argument, out);
    EXPECT_STREQ(c.path, out) << c.argument;
  }
}

// A library path cut to fit names no file; one that merely lost its name to 8.3 is
// not cut.
TEST(LibraryPath, SaysWhenItWasCut) {
  const std::string no_room = std::string(70, 'L') + "/myproj";  // 77: ".ilf" does not fit
  const struct {
    std::string argument;
    std::string path;
    bool cut;
  } cases[] = {
      {"APP", "app.ilf", false},
      {"LongLibraryName", "longlibr.ilf", false},
      {std::string(66, 'L') + "/app", std::string(66, 'l') + "/app.ilf", false},  // 78
      {no_room, std::string(70, 'l') + "/myproj.i", true},
      {std::string(70, 'L') + "/myproject.ilf", std::string(70, 'l') + "/myprojec", true},
      {std::string(90, 'A'), "aaaaaaaa.ilf", true},
  };
  for (const auto& c : cases) {
    char out[80];
    EXPECT_EQ(c.cut, compose_library_path(c.argument.c_str(), out)) << c.argument;
    EXPECT_EQ(c.path, out) << c.argument;
  }
}

// Under a drive mapping a host path is the DOS path of its drive before it is
// composed, so a deep project's library is not cut; one that no drive holds names no
// file.
TEST(LibraryPath, AHostPathUnderAMappingIsComposedAsItsDosPath) {
  ScratchDirectory dir;
  const std::string deep = std::string(60, 'p') + "/" + std::string(60, 'q');
  ASSERT_EQ(0, mkdir(std::string(60, 'p').c_str(), 0755));
  ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
  ASSERT_EQ(0, mkdir("c", 0755));
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  const std::string project = std::string(cwd) + "/" + deep;
  char out[80];
  {
    MappedDrives drives("D=" + project);
    EXPECT_FALSE(compose_library_path((project + "/Libs/App").c_str(), out));
    EXPECT_STREQ("d:\\libs\\app.ilf", out);
  }
  {
    MappedDrives drives("C=" + std::string(cwd) + "/c;D=" + project);
    EXPECT_TRUE(compose_library_path("/srv/app", out));
    EXPECT_STREQ("/srv/app.ilf", out);
  }
  EXPECT_FALSE(compose_library_path("/srv/app", out));  // no mapping: the path as given
  EXPECT_STREQ("/srv/app.ilf", out);
}

TEST(LibraryPath, AnyLengthFitsTheBuffer) {
  std::string argument(5000, 'A');
  char out[80 + 8];
  memset(out, '#', sizeof out);
  compose_library_path(argument.c_str(), out);
  EXPECT_EQ("aaaaaaaa.ilf", std::string(out));
  std::string deep = std::string(200, 'D') + "\\X";
  compose_library_path(deep.c_str(), out);
  EXPECT_LE(strlen(out), 79u);
  EXPECT_EQ('#', out[80]);
}

}  // namespace

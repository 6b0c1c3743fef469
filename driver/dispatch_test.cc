#include "driver/dispatch.h"

#include <gtest/gtest.h>

#include <string>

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

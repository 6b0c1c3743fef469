// The command line as a user meets it: banner, usage, command letters, library names.
#include <gtest/gtest.h>

#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

const char* const USAGE_LINE = "usage: varc {udtx} afile [files ...]\n";

TEST(Driver, NoArgumentsGiveBannerEmptyLineAndUsage) {
  ScratchDirectory dir;
  VarcRun run = run_varc({});
  EXPECT_EQ(banner_text() + "\n", run.out);
  EXPECT_EQ(USAGE_LINE, run.err);
  EXPECT_EQ(1, run.status);
}

TEST(Driver, AnUnknownOrIncompleteCommandGivesTheUsageAndTouchesNothing) {
  ScratchDirectory dir;
  dir.write("app.ilf", std::string("\xFE\x17\x00\x00", 4));
  const std::vector<std::vector<std::string>> cases = {
      {"t"},         // letter alone, no library
      {"q", "app"},  // unknown letter
      {"d", "app"},  // d, u, x need names
      {"x", "app"},
      {"u", "app"},
      {"", "app", "a"},  // empty first argument
      {"?", "app", "a.prg"},
  };
  for (const auto& args : cases) {
    VarcRun run = run_varc(args);
    EXPECT_EQ(banner_text() + "\n", run.out) << args[0];
    EXPECT_EQ(USAGE_LINE, run.err) << args[0];
    EXPECT_EQ(1, run.status) << args[0];
  }
  // Usage before any command: the library was not touched, no work file made.
  EXPECT_EQ(std::string("\xFE\x17\x00\x00", 4), dir.read("app.ilf"));
}

TEST(Driver, LettersInEitherCaseAndLongerWords) {
  ScratchDirectory dir;
  dir.write("app.ilf", std::string("\xFE\x17\x00\x00", 4));
  for (const char* letter : {"t", "T", "table", "tx"}) {
    VarcRun run = run_varc({letter, "APP"});
    EXPECT_EQ(banner_text(), run.out) << letter;
    EXPECT_EQ("", run.err) << letter;
    EXPECT_EQ(0, run.status) << letter;
  }
}

TEST(Driver, LibraryNameTakesDefaultExtensionInLowerCase) {
  ScratchDirectory dir;
  struct Case {
    const char* argument;
    const char* shown;
  };
  const Case cases[] = {
      {"APP", "app.ilf"},
      {"C:\\LIBS\\APP.LIB", "c:\\libs\\app.lib"},
      {"APP.", "app."},
      {"Sub/Lib", "sub/lib.ilf"},
  };
  for (const Case& c : cases) {
    for (const char* letter : {"t", "x"}) {
      std::vector<std::string> args = {letter, c.argument};
      if (letter[0] == 'x') args.push_back("a.prg");
      VarcRun run = run_varc(args);
      EXPECT_EQ(std::string("varc: cannot open ") + c.shown + "\n", run.err) << c.argument;
      EXPECT_EQ(1, run.status);
    }
  }
}

}  // namespace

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

TEST(Driver, UsageCases) {
  ScratchDirectory dir;
  dir.write("app.ilf", std::string("\xFE\x17\x00\x00", 4));
  const std::vector<std::vector<std::string>> cases = {
      {"t"},                 // letter alone, no library
      {"q", "app"},          // unknown letter
      {"d", "app"},          // d, u, x need names
      {"x", "app"},
      {"u", "app"},
      {"", "app", "a"},      // empty first argument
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

}  // namespace

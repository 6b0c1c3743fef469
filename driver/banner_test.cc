#include "driver/banner.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string written;
void collect(const char* text) { written += text; }

TEST(Banner, ReadsAsTheProductPrintsIt) {
  written.clear();
  print_banner("VARC ", "2.5", collect);
  // An empty line, the title with two blanks before Ver, two notice lines, an empty line.
  ASSERT_EQ(0u, written.find("\nVELK VARC  Ver 2.5\n"));
  size_t notice = written.find('\n', 1) + 1;
  std::string rest = written.substr(notice);
  ASSERT_GE(rest.size(), 3u);
  EXPECT_EQ("\n\n", rest.substr(rest.size() - 2));
  size_t lines = 0;
  for (char c : rest) lines += c == '\n';
  EXPECT_EQ(3u, lines);  // two notice lines, then the empty line
  EXPECT_EQ(std::string::npos, rest.find("\n\n\n"));
  EXPECT_NE('\n', rest[0]);
}

}  // namespace

#include "dump/source_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/keywords.h"
#include "tests/compile_text.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"

namespace {

std::string compiled(const std::string& text) {
  std::vector<unsigned char> member = compile_text(text);
  return std::string(member.begin(), member.end());
}

int printed(const std::string& bytes, const std::vector<std::string>& members, DumpOutput& output) {
  LibraryView view{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  return print_sources(make_dump_input("app.ilf", view), members, output);
}

TEST(SourceListing, OneMemberIsItsTextAlone) {
  ScratchDirectory dir;
  build_keyword_index();
  std::string bytes = sound_library({{"a.prg", compiled("x = 1\n"), 0, 0}});
  DumpOutput output;
  EXPECT_EQ(0, printed(bytes, {"a.prg"}, output));
  EXPECT_EQ("X = 1\n", output.out);
  EXPECT_EQ("", output.err);
}

// Several members: each after a heading that compiles to nothing, and a member that
// cannot be printed is left out with the reason.
TEST(SourceListing, SeveralMembersWithHeadings) {
  ScratchDirectory dir;
  build_keyword_index();
  // An unqualified name IF: a keyword's word, so no text gives it back.
  std::string keyword_name = "\x7E\x41" + std::string(1, static_cast<char>(~247 ^ 0x41)) +
                             static_cast<char>(~0 ^ 0x41) + static_cast<char>(~'I' ^ 0x41) +
                             static_cast<char>(~'F' ^ 0x41) + static_cast<char>(~0 ^ 0x41) +
                             static_cast<char>(~243 ^ 0x41) + static_cast<char>(~0 ^ 0x41);
  std::string bytes = sound_library({{"a.prg", compiled("x = 1\n"), 0, 0},
                                     {"b*.prg", compiled("y"), 0, 0},
                                     {"c.prg", keyword_name, 0, 0x7E}});
  DumpOutput output;
  EXPECT_EQ(1, printed(bytes, {"a.prg", "c.prg", "nosuch", "b*.prg"}, output));
  EXPECT_EQ("/* a.prg */\\\nX = 1\n/* b?.prg */\\\nY\\\n", output.out);
  EXPECT_EQ(
      "varcdump: c.prg: cannot be printed as source without loss: the name IF is a keyword, "
      "and an unqualified name is looked up, at offset 2\n"
      "varcdump: nosuch not in library\n",
      output.err);
  // The whole output still compiles to a's tokens and then b's.
  std::vector<unsigned char> both = compile_text(output.out);
  std::vector<unsigned char> expected = compile_text("x = 1\ny");
  EXPECT_EQ(plain_stream(expected), plain_stream(both));
}

}  // namespace

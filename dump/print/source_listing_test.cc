#include "dump/print/source_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compile_text.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_input.h"

namespace {

std::string compiled(const std::string& text) {
  std::vector<unsigned char> member = compile_text(text);
  return std::string(member.begin(), member.end());
}

int printed(const std::string& bytes, const std::vector<std::string>& members, DumpOutput& output) {
  MemoryInput memory(bytes);
  return print_sources(memory.input(), members, output);
}

TEST(SourceListing, OneMemberIsItsTextAlone) {
  ScratchDirectory dir;
  std::string bytes = sound_library({{"a.prg", compiled("x = 1\n"), 0, 0}});
  DumpOutput output;
  EXPECT_EQ(0, printed(bytes, {"a.prg"}, output));
  EXPECT_EQ("X = 1\n", output.out.text);
  EXPECT_EQ("", output.err.text);
}

// Several members: each after a heading that compiles to nothing, and a member that
// cannot be printed is left out with the reason.
TEST(SourceListing, SeveralMembersWithHeadings) {
  ScratchDirectory dir;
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
  EXPECT_EQ("/* a.prg */\\\nX = 1\n/* b?.prg */\\\nY\\\n", output.out.text);
  EXPECT_EQ(
      "varcdump: c.prg: cannot be printed as source without loss: the name IF is a keyword, "
      "and an unqualified name is looked up, at offset 2\n"
      "varcdump: nosuch not in library\n",
      output.err.text);
  // The whole output still compiles to a's tokens and then b's.
  std::vector<unsigned char> both = compile_text(output.out.text);
  std::vector<unsigned char> expected = compile_text("x = 1\ny");
  EXPECT_EQ(plain_stream(expected), plain_stream(both));
}

// Without member names: every compiled member in name order, each behind its heading,
// even when there is only one; a member whose type is not a compiled one is not asked
// for.
TEST(SourceListing, EveryCompiledMemberWhenNoneIsNamed) {
  ScratchDirectory dir;
  struct {
    std::string bytes;
    const char* text;
  } const cases[] = {
      {sound_library({{"b.prg", compiled("b = 2\n"), 0, 0},
                      {"c.frm", "\x14", 0, 0x14},
                      {"a.prg", compiled("a\n"), 0, 0x7E}}),
       "/* a.prg */\\\nA\n/* b.prg */\\\nB = 2\n"},
      {sound_library({{"one.prg", compiled("x"), 0, 0}}), "/* one.prg */\\\nX\\\n"},
      {sound_library({{"c.frm", "\x14", 0, 0x14}}), ""},
  };
  for (const auto& c : cases) {
    DumpOutput output;
    EXPECT_EQ(0, printed(c.bytes, {}, output));
    EXPECT_EQ(c.text, output.out.text);
    EXPECT_EQ("", output.err.text);
  }
}

// A member whose stream breaks after tokens that print is reported by the stream's
// fault, and nothing of it is printed.
TEST(SourceListing, AMalformedMemberPrintsNothing) {
  ScratchDirectory dir;
  std::string member = compiled("x = 1\ny = 2\n");
  member.resize(member.size() - 1);  // the end marker loses its 0
  DumpOutput output;
  EXPECT_EQ(1, printed(sound_library({{"a.prg", member, 0, 0}}), {"a.prg"}, output));
  EXPECT_EQ("", output.out.text);
  EXPECT_EQ("varcdump: a.prg: token stream: truncated end marker at offset " +
                std::to_string(member.size() - 1) + "\n",
            output.err.text);
}

}  // namespace

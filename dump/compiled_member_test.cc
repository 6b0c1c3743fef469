/*
 * Looks up members of one small library, built in memory, by the names a user might type, and
 * checks either the diagnostic or the decoded result. A table covers the reasons for refusal; the
 * lines after it look closer at a member that decodes in part and at one that decodes whole.
 */
#include "dump/compiled_member.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/library_bytes.h"

namespace {

// The empty member under the key 0x41: 243 and 0 scrambled.
const std::string EMPTY_MEMBER = "\x7E\x41\x4D\xBE";

TEST(CompiledMember, FindsAndDecodesOrSaysWhyNot) {
  // Six entries end at 4 + 6 * 28 = 172, and the 5 data bytes end at 177. So d.prg, 170 + 9 = 179,
  // runs past the end, and e.prg gets just the final "~", a mark without a seed.
  std::string bytes = library_bytes(6,
                                    {{"a.prg", 0, 0, 172, 4},
                                     {"b.prg", 0x7E, 0, 172, 4},
                                     {"c.frm", 0x14, 0, 172, 4},
                                     {"d.prg", 0, 0, 170, 9},
                                     {"e.prg", 0, 0, 176, 1},
                                     {"f.prg", 0, 0, 172, 3}},
                                    EMPTY_MEMBER + "~");
  // The view borrows the bytes, so `bytes` has to live as long as `input`.
  LibraryView view{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  DumpInput input = make_dump_input("app.ilf", view);
  struct {
    const char* argument;
    bool found;
    const char* problem;
  } const cases[] = {
      {"a.prg", true, ""},
      {"B.PRG", true, ""},
      {"c.frm", false, "c.frm is not a compiled member (binary form 0x14)"},
      {"d.prg", false, "d.prg: its data lies outside the library file"},
      {"e.prg", false, "e.prg: its data is not a compiled member"},
      {"f.prg", true, ""},  // found, but cut: it decodes in part
      {"C:\\X\\NoSuchName.Text", false, "nosuchna.tex not in library"},
  };
  for (const auto& c : cases) {
    CompiledMember member;
    std::string problem;
    EXPECT_EQ(c.found, find_compiled_member(input, c.argument, member, problem)) << c.argument;
    EXPECT_EQ(c.problem, problem) << c.argument;
  }
  CompiledMember member;
  std::string problem;
  ASSERT_TRUE(find_compiled_member(input, "f.prg", member, problem));
  EXPECT_FALSE(member.whole);
  // Size 3 leaves out the zero of the end marker; the fault offset counts from the member's start,
  // not the file's.
  EXPECT_EQ("token stream: truncated end marker at offset 2", decode_problem(member));
  // Reuses the `member` of the cut case, so its old results must be replaced.
  ASSERT_TRUE(find_compiled_member(input, "b.prg", member, problem));
  EXPECT_TRUE(member.whole);
  EXPECT_EQ(1u, member.index);
  EXPECT_EQ("b.prg", member.name);
  EXPECT_EQ(4u, member.size);
  // The end marker is not stored as a token.
  EXPECT_TRUE(member.tokens.empty());
}

}  // namespace

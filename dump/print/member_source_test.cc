/*
 * Checks the two walks over a compiled member, the one that decides whether it prints and the one
 * that hands its text to a sink. Each test builds a one-member library in memory, opens that
 * member and runs the walks on it. The streamed text is compared with what decoding and printing
 * the whole member at once gives, and refusals are compared by their exact diagnostic.
 */
#include "dump/print/member_source.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump/print/source_printer.h"
#include "tests/compile_text.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_input.h"

namespace {

std::string compiled(const std::string& text) {
  std::vector<unsigned char> member = compile_text(text);
  return std::string(member.begin(), member.end());
}

// The empty name list chooses every compiled member, so the library must hold at least one for the
// index 0 to be valid.
CompiledMember opened(const MemoryInput& memory) {
  CompiledMember member;
  MemberProblem problem;
  EXPECT_TRUE(
      open_compiled_member(memory.input(), chosen_members(memory.input(), {})[0], member, problem));
  return member;
}

// The text comes a token at a time, and the pieces make the text that the printer of
// whole members gives.
TEST(MemberSource, PiecesMakeTheWholeText) {
  ScratchDirectory dir;
  std::string member = compiled("x = 1\nPRINT \"a\", 2.5, y\n");
  MemoryInput memory(sound_library({{"a.prg", member, 0, 0}}));
  CompiledMember a = opened(memory);
  std::string why;
  ASSERT_EQ(SOURCE_PRINTS, check_member_source(memory.input(), a, why)) << why;
  std::vector<std::string> pieces;
  ASSERT_TRUE(write_member_source(memory.input(), a, [&](const std::string& piece) {
    pieces.push_back(piece);
    return true;
  }));
  EXPECT_GT(pieces.size(), 5u);
  std::string text;
  for (const std::string& piece : pieces) text += piece;
  std::vector<DecodedToken> tokens;
  std::string problem;
  ASSERT_TRUE(decode_member(reinterpret_cast<const unsigned char*>(member.data()), member.size(),
                            tokens, problem));
  std::string whole;
  SourceFault fault;
  ASSERT_TRUE(print_source(tokens, whole, fault));
  EXPECT_EQ(whole, text);

  // A sink that fails stops the walk at once.
  int calls = 0;
  // A stop by the sink is no read error, hence true; the single call also shows that no closing
  // piece follows it.
  EXPECT_TRUE(write_member_source(memory.input(), a, [&](const std::string&) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(1, calls);
}

// A member that does not decode, or that no text gives back, is refused with why.
TEST(MemberSource, RefusedWithTheReason) {
  ScratchDirectory dir;
  std::string cut = compiled("x = 1\n");
  // The end marker loses its last byte, so the fault lies at the last byte left, offset cut.size()
  // - 1.
  cut.resize(cut.size() - 1);
  std::string keyword_name = "\x7E\x41";  // the unqualified name IF
  // Each byte is complemented, then XORed with 0x41: 'I' (0x49) becomes 0xB6, then 0xF7. The
  // braces make the letters int, as the list needs one element type. The two bytes already in the
  // string put the first of these at offset 2, which the diagnostic names.
  for (int byte : {247, 0, int{'I'}, int{'F'}, 0, 243, 0})
    keyword_name += static_cast<char>(~byte ^ 0x41);
  struct {
    std::string member;
    std::string why;
  } const cases[] = {
      {cut,
       "a.prg: token stream: truncated end marker at offset " + std::to_string(cut.size() - 1)},
      {keyword_name,
       "a.prg: cannot be printed as source without loss: the name IF is a keyword, and an "
       "unqualified name is looked up, at offset 2"},
  };
  for (const auto& c : cases) {
    MemoryInput memory(sound_library({{"a.prg", c.member, 0, 0}}));
    std::string why;
    EXPECT_EQ(SOURCE_REFUSED, check_member_source(memory.input(), opened(memory), why));
    EXPECT_EQ(c.why, why);
  }
}

}  // namespace

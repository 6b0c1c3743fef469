/*
 * Checks how compiled members are chosen, opened and surveyed, on small libraries built as bytes
 * in memory. The first two tests run tables of cases over one shared library, whose entries either
 * open or are refused for different reasons. The last test builds its own, with a repeated name
 * and types that are passed over.
 */
#include "dump/tokens/compiled_member.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/varcdump_input.h"

namespace {

// The empty member under the key 0x41: 243 and 0 scrambled.
const std::string EMPTY_MEMBER = "\x7E\x41\x4D\xBE";

// The entries a, b, c and f share the four bytes at 172. The data of d would run from 170 to 179,
// past the end at 177; e is the lone mark byte at 176, without a seed; f stops after three bytes,
// which cuts off the 0 of its end marker.
std::string six_members() {
  return library_bytes(6,
                       {{"a.prg", 0, 0, 172, 4},
                        {"b.prg", 0x7E, 0, 172, 4},
                        {"c.frm", 0x14, 0, 172, 4},
                        {"d.prg", 0, 0, 170, 9},
                        {"e.prg", 0, 0, 176, 1},
                        {"f.prg", 0, 0, 172, 3}},
                       EMPTY_MEMBER + "~");
}

TEST(CompiledMember, OpensOrSaysWhyNot) {
  MemoryInput memory(six_members());
  // PROBLEM_CODE_COUNT in this table means that the member opens. The last name shows what becomes
  // of a path in the message: the directory goes, capitals become small, and the two parts are cut
  // to eight and three characters.
  struct {
    const char* argument;
    ProblemCode code;
    const char* problem;
  } const cases[] = {
      {"a.prg", PROBLEM_CODE_COUNT, ""},
      {"B.PRG", PROBLEM_CODE_COUNT, ""},
      {"c.frm", PROBLEM_NOT_COMPILED_TYPE, "c.frm is not a compiled member (binary form 0x14)"},
      {"d.prg", PROBLEM_DATA_OUTSIDE, "d.prg: its data lies outside the library file"},
      {"e.prg", PROBLEM_NOT_COMPILED, "e.prg: its data is not a compiled member"},
      {"f.prg", PROBLEM_CODE_COUNT, ""},  // opens; cut, it decodes in part
      {"C:\\X\\NoSuchName.Text", PROBLEM_NOT_IN_LIBRARY, "nosuchna.tex not in library"},
  };
  for (const auto& c : cases) {
    std::vector<MemberChoice> choices = chosen_members(memory.input(), {c.argument});
    ASSERT_EQ(1u, choices.size());
    CompiledMember member;
    MemberProblem problem;
    bool opened = open_compiled_member(memory.input(), choices[0], member, problem);
    EXPECT_EQ(c.code == PROBLEM_CODE_COUNT, opened) << c.argument;
    if (!opened) {
      EXPECT_EQ(c.code, problem.code) << c.argument;
      EXPECT_EQ(c.problem, problem.text) << c.argument;
    }
  }
  CompiledMember member;
  MemberProblem problem;
  ASSERT_TRUE(open_compiled_member(memory.input(), {"b.prg", 1}, member, problem));
  EXPECT_EQ(1u, member.index);
  EXPECT_EQ("b.prg", member.name);
  EXPECT_EQ(172, member.start);
  EXPECT_EQ(4, member.size);
  EXPECT_EQ(0x41, member.seed);
}

// The end marker is not a token, so a.prg counts none. In f.prg the 243 lies at offset 2 with
// nothing after it, which is the fault.
TEST(CompiledMember, SurveyCountsTokensAndFindsTheFault) {
  MemoryInput memory(six_members());
  struct {
    int entry;
    size_t tokens;
    bool whole;
    const char* fault;
  } const cases[] = {
      {0, 0, true, ""},
      {5, 0, false, "token stream: truncated end marker at offset 2"},
  };
  for (const auto& c : cases) {
    CompiledMember member;
    MemberProblem problem;
    // The argument can be empty, as opening uses it only in the message for a negative entry.
    ASSERT_TRUE(open_compiled_member(memory.input(), {"", c.entry}, member, problem));
    MemberSurvey survey;
    ASSERT_TRUE(survey_member(memory.input(), member, survey));
    EXPECT_EQ(c.tokens, survey.tokens) << c.entry;
    EXPECT_EQ(c.whole, survey.whole) << c.entry;
    if (!c.whole) {
      EXPECT_EQ(c.fault, stream_fault_text(survey.fault));
    }
  }
}

// Without names: every member of a compiled type, in name order, the later of two
// entries of one name standing for it.
TEST(CompiledMember, ChoosesEveryCompiledMemberInNameOrder) {
  // The types of m.frm and a.prg are not compiled ones. B.PRG and b.prg count as one name, and
  // entry 4 stands for it because it comes after entry 2.
  MemoryInput memory(library_bytes(5,
                                   {{"z.prg", 0, 0, 144, 4},
                                    {"m.frm", 0x14, 0, 144, 4},
                                    {"B.PRG", 0x7E, 0, 144, 4},
                                    {"a.prg", 0x16, 0, 144, 4},
                                    {"b.prg", 0, 0, 144, 4}},
                                   EMPTY_MEMBER));
  std::vector<std::pair<std::string, int>> chosen;
  for (const MemberChoice& choice : chosen_members(memory.input(), {})) {
    chosen.emplace_back(choice.argument, choice.entry);
  }
  EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"b.prg", 4}, {"z.prg", 0}}), chosen);
  // Named members keep the order and the repeats of the arguments, and the missing one stays in
  // its place.
  std::vector<MemberChoice> named = chosen_members(memory.input(), {"Z.PRG", "nosuch", "z.prg"});
  ASSERT_EQ(3u, named.size());
  EXPECT_EQ(0, named[0].entry);
  EXPECT_EQ(-1, named[1].entry);
  EXPECT_EQ("nosuch", named[1].argument);
  EXPECT_EQ(0, named[2].entry);
}

}  // namespace

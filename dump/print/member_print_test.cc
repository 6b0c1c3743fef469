#include "dump/print/member_print.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dump/print/source_listing.h"
#include "tests/compile_text.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_input.h"

namespace {

std::string compiled(const std::string& text) {
  std::vector<unsigned char> member = compile_text(text);
  return std::string(member.begin(), member.end());
}

// A compiled member that no text gives: the unqualified name IF, a keyword's word.
std::string keyword_name() {
  return "\x7E\x41" + std::string(1, static_cast<char>(~247 ^ 0x41)) +
         static_cast<char>(~0 ^ 0x41) + static_cast<char>(~'I' ^ 0x41) +
         static_cast<char>(~'F' ^ 0x41) + static_cast<char>(~0 ^ 0x41) +
         static_cast<char>(~243 ^ 0x41) + static_cast<char>(~0 ^ 0x41);
}

struct Printed {
  int status;
  std::string out, err;
};

Printed print(const std::string& bytes, const PrintRequest& request) {
  MemoryInput memory(bytes);
  DumpOutput output;
  int status = print_members(memory.input(), request, output);
  return {status, output.out.text, output.err.text};
}

// The stored bytes of each member named, in the order named, back to back and
// nothing else; a name that is not there is a diagnostic, the others still come out.
TEST(MemberPrint, TheBytesOfEachMemberBackToBack) {
  ScratchDirectory dir;
  const std::string menu = compiled("x = 1\n");
  const std::string logo(
      "\x14"
      "FRM\n\0",
      6);
  const std::string bytes = sound_library(
      {{"logo.frm", logo, 0, 0x14}, {"menu.prg", menu, 0, 0}, {"z.dat", "\x16z", 0, 0x16}});
  struct {
    std::vector<std::string> members;
    int status;
    std::string out, err;
  } const cases[] = {
      {{"menu.prg"}, 0, menu, ""},
      {{"z.dat", "LOGO.FRM"}, 0, "\x16z" + logo, ""},
      {{"z.dat", "z.dat"}, 0, "\x16z\x16z", ""},
      {{"nosuch.prg", "z.dat"}, 1, "\x16z", "varcdump: nosuch.prg not in library\n"},
      {{}, 0, logo + menu + "\x16z", ""},
  };
  for (const auto& c : cases) {
    Printed printed = print(bytes, {c.members, false});
    EXPECT_EQ(c.status, printed.status) << c.out;
    EXPECT_EQ(c.out, printed.out);
    EXPECT_EQ(c.err, printed.err);
  }
}

// With --source a compiled member is exactly the text that --source prints for it
// alone, any other member its bytes; one that no text gives is left out with the
// reason, and one whose data lies outside the file too.
TEST(MemberPrint, SourceTextOfCompiledMembers) {
  ScratchDirectory dir;
  const std::string bytes = sound_library({{"a.prg", compiled("x = 1\n"), 0, 0},
                                           {"b.prg", compiled("show y\n"), 0, 0x7E},
                                           {"c.prg", keyword_name(), 0, 0x7E},
                                           {"d.frm",
                                            "\x14"
                                            "d",
                                            0, 0x14}});
  MemoryInput memory(bytes);
  DumpOutput alone;
  ASSERT_EQ(0, print_sources(memory.input(), {"b.prg"}, alone));
  Printed printed = print(bytes, {{"b.prg", "c.prg", "d.frm", "a.prg"}, true});
  EXPECT_EQ(1, printed.status);
  EXPECT_EQ(alone.out.text +
                "\x14"
                "d" +
                "X = 1\n",
            printed.out);
  EXPECT_EQ(
      "varcdump: c.prg: cannot be printed as source without loss: the name IF is a keyword, "
      "and an unqualified name is looked up, at offset 2\n",
      printed.err);

  std::string outside = library_bytes(1, {{"far.dat", 0x14, 0, 4000, 10}});
  for (bool as_source : {false, true}) {
    Printed far = print(outside, {{"far.dat"}, as_source});
    EXPECT_EQ(1, far.status);
    EXPECT_EQ("", far.out);
    EXPECT_EQ("varcdump: far.dat: its data lies outside the library file\n", far.err);
  }
}

TEST(MemberPrint, NothingOfAFileThatIsNoLibrary) {
  Printed printed = print(std::string("\x12\x34\x00\x00", 4), {{}, false});
  EXPECT_EQ(1, printed.status);
  EXPECT_EQ("", printed.out);
  EXPECT_EQ("varcdump: invalid library format on app.ilf\n", printed.err);
}

}  // namespace

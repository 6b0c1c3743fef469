#include "dump/print/textconv.h"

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

std::string text_of(const std::string& bytes, const std::string& name = "app.ilf") {
  MemoryInput memory(bytes, name);
  DumpOutput output;
  EXPECT_EQ(0, print_textconv(memory.input(), output));
  EXPECT_EQ("", output.err.text);
  return output.out.text;
}

// The directory in name order, then each member: a compiled one as its source, one
// that no text gives as its bytes with the reason, any other as its bytes.
TEST(Textconv, DirectoryThenEachMember) {
  ScratchDirectory dir;
  std::string a = compiled("x = 1\n");
  std::string cut = "\x7E\x41\xB7";  // a symbol, then no end marker
  std::string bytes = library_bytes(4,
                                    {{"d.frm", 0x14, 0, 9000, 2},
                                     {"c.prg", 0x7E, 86400, 116, 3},
                                     {"b.frm", 0x14, -1, 119, 4},
                                     {"a.prg", 0, 573747429, 123, static_cast<int32_t>(a.size())}},
                                    cut +
                                        "\x14"
                                        "FRM" +
                                        a);
  EXPECT_EQ(
      "4 members\n"
      "a.prg          0x0000  compiled source                 13  1988-03-07T14:17:09Z\n"
      "b.frm          0x0014  binary form 0x14                 4  1969-12-31T23:59:59Z\n"
      "c.prg          0x007e  stored compiled member           3  1970-01-02T00:00:00Z\n"
      "d.frm          0x0014  binary form 0x14                 2  1970-01-01T00:00:00Z\n"
      "\n== a.prg: compiled source, 13 bytes\n"
      "X = 1\n"
      "\n== b.frm: binary form 0x14, 4 bytes\n"
      "00000000  14 46 52 4d                                       |.FRM|\n"
      "\n== c.prg: stored compiled member, 3 bytes\n"
      "(not shown as source: c.prg: token stream: missing end marker at offset 3)\n"
      "00000000  7e 41 b7                                          |~A.|\n"
      "\n== d.frm: binary form 0x14, 2 bytes\n"
      "(its data lies outside the library file)\n",
      text_of(bytes));
}

// Nothing in the text depends on the name under which the library is read, as a diff
// tool gives it a name of its own each time.
TEST(Textconv, TheSameWhateverTheLibrarysName) {
  ScratchDirectory dir;
  std::string bytes = sound_library({{"a.prg", compiled("PRINT 1\n"), 0, 0}});
  EXPECT_EQ(text_of(bytes, "app.ilf"), text_of(bytes, "blobs/1234_app.ilf"));
}

// Every file gives a text: one that is no library is shown whole as its bytes.
TEST(Textconv, AFileThatIsNoLibraryIsShownAsItsBytes) {
  struct {
    std::string bytes;
    std::string text;
  } const cases[] = {
      {"hello",
       "not a library: 5 bytes\n"
       "00000000  68 65 6c 6c 6f                                    |hello|\n"},
      {"", "not a library: 0 bytes\n"},
      {"\xFE",
       "not a library: 1 byte\n"
       "00000000  fe                                                |.|\n"},
      {"\xFE\x17\x01", "0 members\n"},
      {library_bytes(2, {}),
       "0 members (the directory is cut short: 0 of 2 entries are in the file)\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.text, text_of(c.bytes));
}

}  // namespace

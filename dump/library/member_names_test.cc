#include "dump/library/member_names.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/library_bytes.h"
#include "tests/varcdump_input.h"

namespace {

// Each member once, under the name varc gives it, in varc's order, its bytes as they
// are: a blank, a line end and bytes from 128 up are no reason to change a name.
TEST(MemberNames, EachMemberOnceByItsOwnBytes) {
  MemoryInput memory(sound_library({{"zeta.prg", "\x14", 0, 0x14},
                                    {"MENU.PRG", "\x14", 0, 0x14},
                                    {"caf\xC3\xA9.prg", "\x14", 0, 0x14},
                                    {"a b\nc.dat", "\x14", 0, 0x14},
                                    {"menu.prg", "\x14", 0, 0x14}}));
  ASSERT_TRUE(memory.read());
  struct {
    bool null_ended;
    std::string names;
  } const cases[] = {
      {false, "a b\nc.dat\ncaf\xC3\xA9.prg\nmenu.prg\nzeta.prg\n"},
      {true, std::string("a b\nc.dat\0caf\xC3\xA9.prg\0menu.prg\0zeta.prg\0", 38)},
  };
  for (const auto& c : cases) {
    DumpOutput output;
    EXPECT_EQ(0, list_names(memory.input(), c.null_ended, output));
    EXPECT_EQ(c.names, output.out.text) << c.null_ended;
    EXPECT_EQ("", output.err.text);
  }
}

TEST(MemberNames, NoneForAnEmptyLibraryAndAnErrorForNoLibrary) {
  MemoryInput empty(sound_library({}));
  DumpOutput output;
  EXPECT_EQ(0, list_names(empty.input(), false, output));
  EXPECT_EQ("", output.out.text + output.err.text);

  MemoryInput other(std::string("\x12\x34\x00\x00", 4), "not.ilf");
  DumpOutput refused;
  EXPECT_EQ(1, list_names(other.input(), false, refused));
  EXPECT_EQ("", refused.out.text);
  EXPECT_EQ("varcdump: invalid library format on not.ilf\n", refused.err.text);
}

}  // namespace

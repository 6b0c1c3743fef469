#include "dump/library/dump_input.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/library_bytes.h"

namespace {

TEST(DumpInput, ReadsTheDirectoryAndIndexesTheMembers) {
  std::string bytes = sound_library({{"b.frm", "\x14", 0, 0x14}, {"a.frm", "\x14", 0, 0x14}});
  LibraryFile file =
      memory_library(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "lib.ilf");
  DumpInput input;
  ASSERT_TRUE(make_dump_input(file, input));
  EXPECT_EQ("lib.ilf", input.library_path);
  EXPECT_EQ(&file, input.file);
  EXPECT_EQ(2u, input.layout.entries.size());
  EXPECT_EQ(1, find_member(input.index, "A.FRM"));
}

}  // namespace

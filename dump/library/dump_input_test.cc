/*
 * Builds small libraries in memory and checks that make_dump_input joins the file, its layout and
 * its index, and that json_opening words the head of a document for each kind of source.
 */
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
  // The members are stored as b.frm, a.frm, so a.frm is entry 1 of the directory although it sorts
  // first in the index: the result is a directory position.
  EXPECT_EQ(1, find_member(input.index, "A.FRM"));
}

// Every JSON document opens with its format, the library's path (its bytes beside it
// when they are not UTF-8) or null, and where the library came from.
TEST(DumpInput, JsonOpening) {
  std::string bytes = sound_library({});
  struct {
    const char* name;
    bool standard_input;
    const char* opening;
  } const cases[] = {
      {"lib.ilf", false, "{\n  \"format\": 1,\n  \"library\": \"lib.ilf\",\n  \"input\": \"file\""},
      {"(standard input)", true,
       "{\n  \"format\": 1,\n  \"library\": null,\n  \"input\": \"standard input\""},
      {"d\xE9j\xE0.ilf", false,
       "{\n  \"format\": 1,\n  \"library\": \"d\\u00e9j\\u00e0.ilf\", \"library_bytes\": "
       "\"64e96ae02e696c66\",\n  \"input\": \"file\""},
  };
  for (const auto& c : cases) {
    LibraryFile file =
        memory_library(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), c.name);
    // memory_library leaves the flag false, so it is set here, before make_dump_input takes the
    // file in.
    file.standard_input = c.standard_input;
    DumpInput input;
    ASSERT_TRUE(make_dump_input(file, input));
    EXPECT_EQ(c.opening, json_opening(input)) << c.name;
  }
}

}  // namespace

/*
 * Builds small libraries in memory, lists them as text or JSON into a DumpOutput and compares the
 * status and the texts with fixed expectations. A wrong magic word is the failure with status 1;
 * an incomplete or untidy library still lists with 0 and has its state told in the summary line.
 */
#include "dump/directory_listing.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/library_bytes.h"

namespace {

// The name is only a label here, and comes back in the diagnostic. The size goes along with the
// pointer, so zero bytes inside a library do not end it.
int listed(const std::string& bytes, bool json, DumpOutput& output) {
  LibraryView view{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
  return list_directory(make_dump_input("app.ilf", view), json, output);
}

// The last line of the text listing.
std::string summary_of(const std::string& out) {
  // Starting at size - 2 steps over the final line end: in "a\nb\n" the search begins at 2, finds
  // 1 and leaves "b\n".
  size_t start = out.rfind('\n', out.size() - 2);
  return out.substr(start + 1);
}

TEST(DirectoryListing, SummaryLine) {
  // Two members of 4 bytes each: a header of 4, two entries of 28 and 8 data bytes make the 68
  // bytes expected below.
  std::string sound = sound_library({{"a.prg", "~A\x4D\xBE", 0, 0}, {"b.frm", "\x14xyz", 0, 0x14}});
  struct {
    const char* what;
    std::string bytes;
    const char* summary;
  } const cases[] = {
      {"sound", sound, "2 members, 8 data bytes, file size 68 bytes, canonical form\n"},
      {"no members", library_bytes(0, {}),
       "0 members, 0 data bytes, file size 4 bytes, canonical form\n"},
      {"empty file", "",
       "0 members, 0 data bytes, file size 0 bytes, not in canonical form: no complete header\n"},
      {"trailing", sound + "zz",
       "2 members, 8 data bytes, file size 70 bytes, not in canonical form: bytes after the last "
       "member's data\n"},
      {"cut short", library_bytes(2, {{"b.frm", 0x14, 0, 32, 0}}),
       "1 member, 0 data bytes, file size 32 bytes, not in canonical form: directory cut short; "
       "member data not back to back behind the directory\n"},
  };
  for (const auto& c : cases) {
    DumpOutput output;
    EXPECT_EQ(0, listed(c.bytes, false, output)) << c.what;
    EXPECT_EQ(c.summary, summary_of(output.out)) << c.what;
    EXPECT_EQ("", output.err) << c.what;
  }
}

TEST(DirectoryListing, NotALibrary) {
  for (bool json : {false, true}) {
    DumpOutput output;
    EXPECT_EQ(1, listed("\x34\x12\0\0", json, output));
    EXPECT_EQ("", output.out);
    EXPECT_EQ("varcdump: invalid library format on app.ilf\n", output.err);
  }
}

}  // namespace

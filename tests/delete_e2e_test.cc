// The `d` command end to end: the rewrite cycle on real files, and every way it can
// refuse, each leaving the library byte for byte as it was and no work file behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/rewrite_support.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

// Each test builds a library in a fresh scratch directory, runs `d` on it as a separate process,
// and compares the streams, the exit status and the bytes left on disk. The expected results come
// from the same helpers that build the inputs, so a whole library can be compared in one step.
// These three members are the shared input; they are not listed in name order.
const std::vector<StoredMember> THREE = {
    {"prog.prg", std::string("\x7E\x33\x01\x02", 4), 573747429, 0x7E},
    {"a.prg", "alpha data", 100, 0x14},
    {"z.frm", std::string(700, 'z'), 200, 0x16},
};

TEST(Delete, RemovesTheMemberAndWritesTheRestInCanonicalForm) {
  ScratchDirectory dir;
  // Entries out of order, with a gap and a stray byte between the data.
  std::vector<EntryBytes> entries = {
      {"z.frm", 0x16, 200, 4 + 28 * 3 + 20, 700},
      {"prog.prg", 0x7E, 300, 4 + 28 * 3, 4},
      {"a.prg", 0x14, 100, 4 + 28 * 3 + 8, 10},
  };
  std::string bytes = library_bytes(entries.size(), entries) + std::string("\x7E\x33\x01\x02", 4) +
                      "GAP!" + "alpha data" + "??" + std::string(700, 'z');
  dir.write("app.ilf", bytes);
  VarcRun run = run_varc({"d", "app", "PROG.PRG"});
  EXPECT_EQ("", run.err);
  EXPECT_EQ(banner_text(), run.out);
  EXPECT_EQ(0, run.status);
  std::string result = dir.read("app.ilf");
  EXPECT_EQ(sound_library(
                {{"a.prg", "alpha data", 100, 0x14}, {"z.frm", std::string(700, 'z'), 200, 0x16}}),
            result);
  EXPECT_TRUE(stray_files().empty());
}

TEST(Delete, NamesAreReducedToMemberNames) {
  ScratchDirectory dir;
  dir.write("app.ilf", sound_library(THREE));
  // The runs share one library, so each removes one member from what the last one left. The
  // directory part is dropped, case is ignored, and FRMX is cut to three characters to match
  // z.frm.
  for (const char* name : {"C:\\WORK\\PROG.PRG", "sub/A.Prg", "Z.FRMX"}) {
    VarcRun run = run_varc({"d", "app", name});
    EXPECT_EQ(0, run.status) << name << run.err;
  }
  // With the last member gone the file remains, as the two magic bytes and a zero count.
  EXPECT_EQ(std::string("\xFE\x17\x00\x00", 4), dir.read("app.ilf"));
}

TEST(Delete, OffsetsAreReckonedForLargeDirectories) {
  ScratchDirectory dir;
  std::vector<StoredMember> members;
  // Starting at 10000 keeps every number at five digits, so name order equals numeric order and
  // m10001 comes first after the deletion.
  for (int i = 0; i < 1201; ++i) members.push_back({"m" + std::to_string(10000 + i), "d", i, 0x14});
  dir.write("app.ilf", sound_library(members));
  VarcRun run = run_varc({"d", "app", "m10000"});
  ASSERT_EQ(0, run.status) << run.err;
  ParsedLibrary lib = parse_library(dir.read("app.ilf"));
  ASSERT_TRUE(lib.ok);
  ASSERT_EQ(1200u, lib.entries.size());
  // 4 + 28 * 1200 = 33604, which is past 32767, the largest signed 16-bit value.
  EXPECT_EQ(33604, lib.entries[0].offset);
  EXPECT_EQ("m10001", lib.entries[0].name);
  EXPECT_TRUE(is_canonical(lib, dir.read("app.ilf").size()));
}

TEST(Delete, RefusalsLeaveTheLibraryAsItWas) {
  struct Refusal {
    const char* what;
    std::string library;  // bytes of app.ilf, or "<none>"
    std::vector<std::string> names;
    std::string err;
  };
  std::string good = sound_library(THREE);
  std::string bad_magic = std::string("\xFE\x18", 2) + good.substr(2);
  // The file is 4 + 28 * 2 + 4 = 64 bytes long. The member that cannot be read is b.prg at 1000,
  // which is to be kept: the rewrite fails while copying a survivor, not on the deleted name.
  std::string outside =
      library_bytes(2, {{"a.prg", 0x14, 0, 32, 4}, {"b.prg", 0x14, 0, 1000, 8}}, "data");
  const char* not_altered = "varc: fatal errors - library not altered\n";
  const std::vector<Refusal> refusals = {
      {"missing name",
       good,
       {"nosuch"},
       std::string("varc: nosuch not in library\n") + not_altered},
      {"named twice",
       good,
       {"a.prg", "A.PRG"},
       std::string("varc: a.prg not in library\n") + not_altered},
      {"one of two missing",
       good,
       {"nosuch.prg", "a.prg"},
       std::string("varc: nosuch.prg not in library\n") + not_altered},
      {"no library", "<none>", {"a.prg"}, "varc: cannot open app.ilf\n"},
      {"wrong magic",
       bad_magic,
       {"a.prg"},
       std::string("varc: invalid library format on app.ilf\nvarc: a.prg not in library\n") +
           not_altered},
      {"data outside the file",
       outside,
       {"a.prg"},
       std::string("varc: read error on app.ilf\n") + not_altered},
  };
  for (const Refusal& r : refusals) {
    ScratchDirectory dir;
    if (r.library != "<none>") dir.write("app.ilf", r.library);
    std::vector<std::string> args = {"d", "app"};
    args.insert(args.end(), r.names.begin(), r.names.end());
    VarcRun run = run_varc(args);
    EXPECT_EQ(r.err, run.err) << r.what;
    EXPECT_EQ(1, run.status) << r.what;
    EXPECT_EQ(banner_text(), run.out) << r.what;
    // A refused run must not create a library where there was none, either.
    EXPECT_EQ(r.library == "<none>" ? "<missing>" : r.library, dir.read("app.ilf")) << r.what;
    EXPECT_TRUE(stray_files().empty()) << r.what;
  }
}

TEST(Delete, KeepsThePermissionBitsOfTheLibrary) {
  ScratchDirectory dir;
  dir.write("app.ilf", sound_library(THREE));
  ASSERT_EQ(0, chmod("app.ilf", 0640));
  ASSERT_EQ(0, run_varc({"d", "app", "a.prg"}).status);
  struct stat status;
  ASSERT_EQ(0, stat("app.ilf", &status));
  // The mask drops the file type from st_mode but keeps the set-id and sticky bits in the
  // comparison.
  EXPECT_EQ(0640u, status.st_mode & 07777);
}

TEST(Delete, PlantedLinkWithTheWorkFileNameIsNotFollowed) {
  ScratchDirectory dir;
  dir.write("app.ilf", sound_library(THREE));
  dir.write("victim", "precious");
  // The work file's name depends on the process number, so the link can only be planted once the
  // process exists. If planting fails, exit status 99 fails the status check below.
  VarcRun run = run_program(varc_binary(), {"d", "app", "a.prg"}, {}, [](pid_t pid) {
    if (symlink("victim", work_file_name(pid).c_str()) != 0) _exit(99);
  });
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ("precious", dir.read("victim"));
  ParsedLibrary lib = parse_library(dir.read("app.ilf"));
  ASSERT_TRUE(lib.ok);
  EXPECT_EQ(2u, lib.entries.size());
  EXPECT_TRUE(stray_files().empty());
}

}  // namespace

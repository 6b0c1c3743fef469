/*
 * Runs whole salvages from library bytes held in memory to a new library on disk. Each test makes
 * a scratch directory before it calls the common helper, since the relative names it passes are
 * read back through that directory. The tests then compare the exit status, the exact text of both
 * output streams and the bytes of the new file. The decisions on single entries are tested with
 * the plan; here it is the account, the refusals and the file's permission bits.
 */
#include "dump/salvage/library_salvage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "dump/check/library_check.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_input.h"

namespace {

struct Salvaged {
  int status;
  DumpOutput output;
};

// The bytes come from memory, so "app.ilf" need not exist on disk; the salvage uses that path only
// to look up permission bits.
Salvaged salvage(const std::string& bytes, const std::string& new_library) {
  MemoryInput memory(bytes);
  SalvageRequest request;
  request.new_library = new_library;
  request.library = "app.ilf";
  Salvaged done;
  done.status = salvage_library(memory.input(), request, done.output);
  return done;
}

// One line per entry, in directory order, and a closing line; the new library is
// sound and holds what the lines say it keeps.
TEST(LibrarySalvage, TellsWhatBecameOfEachEntry) {
  ScratchDirectory dir;
  // The header's 4 bytes and four entries of 28 put the data at 4 + 4 * 28 = 116, and its 4 bytes
  // end the file at 120. Entries 0 and 3 share the bytes at 116, which alone would drop neither.
  // The literal is split before "a" because a hex escape would take that letter as another digit.
  std::string bytes = library_bytes(4,
                                    {{"Z.FRM", 0x14, 5, 116, 2},
                                     {"far.frm", 0x14, 6, 9000, 2},
                                     {"a.frm", 0x14, 7, 118, 2},
                                     {"z.frm", 0x14, 8, 116, 2}},
                                    "\x14z\x14"
                                    "a");
  Salvaged done = salvage(bytes, "new.ilf");
  EXPECT_EQ(1, done.status);
  EXPECT_EQ(
      "entry 0 \"Z.FRM\": kept as \"z.frm\"\n"
      "entry 1 \"far.frm\": dropped: the data ends at 9002, past the end of the file (120 "
      "bytes)\n"
      "entry 2 \"a.frm\": kept\n"
      "entry 3 \"z.frm\": dropped: the same member name as entry 0, which is kept\n"
      "new.ilf: 2 members kept, 2 entries dropped\n",
      done.output.out.text);
  EXPECT_EQ("", done.output.err.text);
  std::string salvaged = dir.read("new.ilf");
  // The time 5 shows that "z.frm" comes from entry 0, not from entry 3 with its time 8. The
  // members stand in name order, though the account above follows the directory.
  EXPECT_EQ(sound_library({{"a.frm",
                            "\x14"
                            "a",
                            7, 0x14},
                           {"z.frm", "\x14z", 5, 0x14}}),
            salvaged);
  MemoryInput again(salvaged);
  EXPECT_TRUE(library_findings(again.input()).empty());
}

// A sound library in varc's own form comes back byte for byte, with the status 0.
TEST(LibrarySalvage, ASoundLibraryComesBackAsItWas) {
  ScratchDirectory dir;
  // The names are already reduced and in order, so nothing is rewritten; "b.dat" shows that a
  // member without data is kept too.
  std::string bytes = sound_library({{"a.frm",
                                      "\x14"
                                      "a",
                                      7, 0x14},
                                     {"b.dat", "", 8, 0x16}});
  Salvaged done = salvage(bytes, "copy.ilf");
  EXPECT_EQ(0, done.status) << done.output.err.text;
  EXPECT_EQ(
      "entry 0 \"a.frm\": kept\nentry 1 \"b.dat\": kept\ncopy.ilf: 2 members kept, none dropped\n",
      done.output.out.text);
  EXPECT_EQ(bytes, dir.read("copy.ilf"));
}

// What ends a salvage before it writes: no library, or a file where the new one would go.
TEST(LibrarySalvage, RefusedBeforeAnythingIsWritten) {
  ScratchDirectory dir;
  dir.write("there.ilf", "mine");
  std::string bytes = sound_library({{"a.frm",
                                      "\x14"
                                      "a",
                                      7, 0x14}});
  // A wrong magic word, a file too short to hold one, and a new name that differs from the
  // existing file's only in case, which still finds "there.ilf".
  struct {
    std::string bytes;
    const char* new_library;
    const char* err;
  } const cases[] = {
      {"\x34\x12" + bytes.substr(2), "new.ilf", "varcdump: invalid library format on app.ilf\n"},
      {"\xFE", "new.ilf", "varcdump: invalid library format on app.ilf\n"},
      {bytes, "THERE.ILF", "varcdump: THERE.ILF exists: a salvage never overwrites a file\n"},
  };
  for (const auto& c : cases) {
    Salvaged done = salvage(c.bytes, c.new_library);
    EXPECT_EQ(1, done.status);
    EXPECT_EQ("", done.output.out.text);
    EXPECT_EQ(c.err, done.output.err.text);
  }
  EXPECT_EQ("<missing>", dir.read("new.ilf"));
  EXPECT_EQ("mine", dir.read("there.ilf"));
}

// A directory cut short: the entries it lacks count as dropped.
TEST(LibrarySalvage, ADirectoryCutShort) {
  ScratchDirectory dir;
  // The count says 3 but one entry follows, so the file is 4 + 28 = 32 bytes long and the empty
  // member at 32 ends exactly at its end.
  Salvaged done = salvage(library_bytes(3, {{"a.frm", 0x14, 7, 32, 0}}), "new.ilf");
  EXPECT_EQ(1, done.status);
  EXPECT_EQ(
      "header: the directory is cut short: 2 of its 3 entries are not in the file\n"
      "entry 0 \"a.frm\": kept\n"
      "new.ilf: 1 member kept, 2 entries dropped\n",
      done.output.out.text);
  EXPECT_EQ(sound_library({{"a.frm", "", 7, 0x14}}), dir.read("new.ilf"));
}

// The new library is no more open to others than the library it comes from.
TEST(LibrarySalvage, KeepsAPrivateLibraryPrivate) {
  ScratchDirectory dir;
  std::string bytes = sound_library({{"a.frm",
                                      "\x14"
                                      "a",
                                      7, 0x14}});
  // This test needs the library on disk as well, because its permission bits are read from the
  // file.
  dir.write("app.ilf", bytes);
  ASSERT_EQ(0, chmod("app.ilf", 0600));
  // This mask lets others read a new file, so 0600 can only come from the library. The mask
  // belongs to the whole process and is put back before any check that could end the test early.
  mode_t mask = umask(022);
  Salvaged done = salvage(bytes, "new.ilf");
  umask(mask);
  EXPECT_EQ(0, done.status);
  struct stat status;
  ASSERT_EQ(0, stat("new.ilf", &status));
  EXPECT_EQ(0600u, status.st_mode & 0777);
}

}  // namespace

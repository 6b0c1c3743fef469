// The `t` command as a user meets it: libraries written byte by byte, sound and
// damaged, listed in name order or by the names given, with times in the zone of TZ.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

// Each test writes an app.ilf into its own scratch directory, runs the `t` command on it as a
// separate run, and compares standard output, standard error and exit status exactly. Expected
// output starts with the banner even when loading fails, so the tests build it as banner_text()
// plus the lines due. The libraries come from the byte builders, which lets a directory contradict
// its own data. Apart from the time-zone test, the runs fix TZ at GMT0, so the expected dates
// don't depend on the machine.
const Environment GMT = {"TZ=GMT0"};

// 22:07:09 UTC on 5 March 1988; 14:07:09 in Pacific standard time.
constexpr int32_t MARCH_5_1988 = 573602829;

// A library of four members, stored out of name order.
std::string four_members() {
  // The data lengths 7, 2, 0 and 3 are the sizes the listing must show. The times cover both ends
  // of the signed range that matter: INT32_MAX falls in 2038, and -1 is one second before 1970, so
  // a reader that took times as unsigned would fail. The names test byte order: '.' (0x2E) sorts
  // before '_' (0x5F), which puts a.prg ahead of a_b.prg.
  return sound_library({{"prog.prg", "PROGRAM", MARCH_5_1988, 0x7E},
                        {"a_b.prg", "ab", 0, 0x7E},
                        {"a.prg", "", INT32_MAX, 0x16},
                        {"1.prg", "one", -1, 0x14}});
}

TEST(Listing, LibrariesWithoutMembersListNothing) {
  ScratchDirectory dir;
  // A file cut off before its count is complete lists as an empty library, not as an invalid one.
  // The explicit length 4 keeps the two NUL count bytes, since a plain C string would end at the
  // first of them.
  const std::string cases[] = {"", "\xFE", "\xFE\x17", std::string("\xFE\x17\0\0", 4),
                               std::string("\xFE\x17\0\0", 4) + "trailing bytes"};
  for (const std::string& bytes : cases) {
    dir.write("app.ilf", bytes);
    VarcRun run = run_varc({"t", "app"}, GMT);
    EXPECT_EQ(banner_text(), run.out) << bytes.size();
    EXPECT_EQ("", run.err) << bytes.size();
    EXPECT_EQ(0, run.status) << bytes.size();
  }
}

TEST(Listing, WholeLibraryInAscendingByteOrder) {
  ScratchDirectory dir;
  dir.write("app.ilf", four_members());
  VarcRun run = run_varc({"t", "app"}, GMT);
  EXPECT_EQ(banner_text() +
                "         3  Wed Dec 31 23:59:59 1969  1.prg\n"
                "         0  Tue Jan 19 03:14:07 2038  a.prg\n"
                "         2  Thu Jan 01 00:00:00 1970  a_b.prg\n"
                "         7  Sat Mar 05 22:07:09 1988  prog.prg\n",
            run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0, run.status);
}

TEST(Listing, EachNamedMemberIsFoundByItsReducedNameOrReported) {
  ScratchDirectory dir;
  dir.write("app.ilf", four_members());
  const std::string prog = "         7  Sat Mar 05 22:07:09 1988  prog.prg\n";
  const std::string one = "         3  Wed Dec 31 23:59:59 1969  1.prg\n";
  struct Case {
    std::vector<std::string> names;
    std::string out;
    std::string err;
  };
  // Names are reduced before the lookup: directory dropped, letters lowered, base cut to 8
  // characters and extension to 3, so NoSuchName.Text is reported as nosuchna.tex. Found members
  // are listed in argument order, once per mention, and a miss doesn't stop the names after it. In
  // the last case the first 79 characters are all D, so the backslash and PROG.PRG are never seen.
  const Case cases[] = {
      {{"prog.prg"}, prog, ""},
      {{"PROG.PRG"}, prog, ""},
      {{"C:\\SRC\\PROG.PRG"}, prog, ""},
      {{"src/Prog.Prg"}, prog, ""},
      {{"prog.prg", "prog.prg"}, prog + prog, ""},
      {{"prog.prg", "1.PRG"}, prog + one, ""},
      {{"nosuch", "prog.prg"}, prog, "varc: nosuch not in library\n"},
      {{"prog.prg", "C:\\X\\NoSuchName.Text", "1.prg", "a"},
       prog + one,
       "varc: nosuchna.tex not in library\nvarc: a not in library\n"},
      // Only the first 79 characters of a name are looked at.
      {{std::string(300, 'D') + "\\PROG.PRG"}, "", "varc: dddddddd not in library\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"t", "app"};
    args.insert(args.end(), c.names.begin(), c.names.end());
    VarcRun run = run_varc(args, GMT);
    EXPECT_EQ(banner_text() + c.out, run.out) << c.names[0];
    EXPECT_EQ(c.err, run.err) << c.names[0];
    // One missing name is enough for status 1, even when other members were listed.
    EXPECT_EQ(c.err.empty() ? 0 : 1, run.status) << c.names[0];
  }
}

TEST(Listing, DamagedDirectoriesListAsTheyLoad) {
  ScratchDirectory dir;
  struct Case {
    const char* what;
    std::string bytes;
    std::string out;
  };
  // Two entries end at 4 + 28 * 2 = 60, where the data would begin. In the first case the count
  // claims 5, but the 3 bytes left over make no further entry, so two are listed. Sizes and
  // offsets are not checked against the file: several cases have no data at all. INT32_MIN takes
  // 11 characters and overflows the ten-wide size column, shifting its line.
  const Case cases[] = {
      {"count larger than the entries",
       library_bytes(5, {{"b.prg", 0, 0, 60, 1}, {"a.prg", 0, 0, 61, 2}}) + "xyz",
       "         2  Thu Jan 01 00:00:00 1970  a.prg\n"
       "         1  Thu Jan 01 00:00:00 1970  b.prg\n"},
      {"duplicate reduced names keep the later",
       library_bytes(2, {{"PROG.PRG", 0, 0, 60, 1}, {"SUB\\prog.prg", 0, MARCH_5_1988, 61, 2}}),
       "         2  Sat Mar 05 22:07:09 1988  prog.prg\n"},
      {"directories and capitals in stored names",
       library_bytes(2, {{"SUB\\PROG.PRG", 0, 0, 60, 1}, {"C:LONGNAME.TEXT", 0, 0, 60, 1}}),
       "         1  Thu Jan 01 00:00:00 1970  longname.tex\n"
       "         1  Thu Jan 01 00:00:00 1970  prog.prg\n"},
      {"names without a terminator", library_bytes(1, {{"ABCDEFGHIJKLMN", 0x2E, 0, 60, 1}}),
       "         1  Thu Jan 01 00:00:00 1970  abcdefgh\n"},
      {"negative and huge sizes and offsets",
       library_bytes(3, {{"n.prg", 0, 0, -1, INT32_MIN},
                         {"m.prg", 0, 0, INT32_MIN, -5},
                         {"h.prg", 0, 0, INT32_MAX, INT32_MAX}}),
       "2147483647  Thu Jan 01 00:00:00 1970  h.prg\n"
       "        -5  Thu Jan 01 00:00:00 1970  m.prg\n"
       "-2147483648  Thu Jan 01 00:00:00 1970  n.prg\n"},
  };
  for (const Case& c : cases) {
    dir.write("app.ilf", c.bytes);
    VarcRun run = run_varc({"t", "app"}, GMT);
    EXPECT_EQ(banner_text() + c.out, run.out) << c.what;
    EXPECT_EQ("", run.err) << c.what;
    EXPECT_EQ(0, run.status) << c.what;
  }
}

TEST(Listing, InvalidFormatListsNothing) {
  ScratchDirectory dir;
  // The magic bytes swapped, a foreign signature, and a right first byte with a wrong second.
  // Unlike a lone 0xFE, which counts as empty, a wrong second byte is refused.
  for (const std::string& bytes : {std::string("\x17\xFE\x01\0", 4) + std::string(28, 'a'),
                                   std::string("PK\x03\x04"), std::string("\xFE") + "\x18"}) {
    dir.write("app.ilf", bytes);
    // With a member named, the format error must be the sole message: no "not in library" line
    // follows for `a`.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"t", "app"}, std::vector<std::string>{"t", "app", "a"}}) {
      VarcRun run = run_varc(args, GMT);
      EXPECT_EQ(banner_text(), run.out);
      EXPECT_EQ("varc: invalid library format on app.ilf\n", run.err);
      EXPECT_EQ(1, run.status);
    }
  }
}

TEST(Listing, ReadErrorWhileLoadingListsNothing) {
  ScratchDirectory dir;
  dir.write("app.ilf", four_members());
  // The library itself is sound, so the error can come only from the injected read fault.
  VarcRun run = run_varc_faults({"t", "app"}, {"TZ=GMT0", "VARC_FAULT=read:1:EIO"});
  EXPECT_EQ(banner_text(), run.out);
  EXPECT_EQ("varc: read error on app.ilf\n", run.err);
  EXPECT_EQ(1, run.status);
}

// Listed times follow TZ: whole hours west of UTC, and the daylight-saving rule when the
// zone names a daylight-saving zone. Unset or empty, it is 8 hours west with one.
TEST(Listing, TimesInTheZoneOfTz) {
  ScratchDirectory dir;
  // 12:00:00 UTC on 1 July 1990, in daylight-saving time wherever a zone has one.
  constexpr int32_t JULY_1_1990 = 646833600;
  dir.write("app.ilf", sound_library({{"prog.prg", std::string(512, 'p'), MARCH_5_1988, 0x7E},
                                      {"summer.prg", "s", JULY_1_1990, 0x7E}}));
  struct Case {
    Environment environment;
    const char* march;
    const char* july;
  };
  // An entry without '=' unsets the variable. Under PST8PDT, 22:07:09 less 8 hours is 14:07:09 in
  // March, while 12:00 in July less 8 plus 1 is 05:00; PST8 has no daylight zone and gives 04:00.
  // Europe/Berlin is not looked up as a region: it has no offset number, so March stays at UTC,
  // but the text after the name counts as a daylight zone and moves July to 13:00.
  const Case cases[] = {
      {{"TZ"}, "Sat Mar 05 14:07:09 1988", "Sun Jul 01 05:00:00 1990"},
      {{"TZ="}, "Sat Mar 05 14:07:09 1988", "Sun Jul 01 05:00:00 1990"},
      {{"TZ=PST8PDT"}, "Sat Mar 05 14:07:09 1988", "Sun Jul 01 05:00:00 1990"},
      {{"TZ=PST8"}, "Sat Mar 05 14:07:09 1988", "Sun Jul 01 04:00:00 1990"},
      {{"TZ=EST5EDT"}, "Sat Mar 05 17:07:09 1988", "Sun Jul 01 08:00:00 1990"},
      {{"TZ=CET-1CEST"}, "Sat Mar 05 23:07:09 1988", "Sun Jul 01 14:00:00 1990"},
      {{"TZ=JST-9"}, "Sun Mar 06 07:07:09 1988", "Sun Jul 01 21:00:00 1990"},
      {{"TZ=GMT0"}, "Sat Mar 05 22:07:09 1988", "Sun Jul 01 12:00:00 1990"},
      // No offset after the name; a daylight-saving zone only when something follows.
      {{"TZ=UTC"}, "Sat Mar 05 22:07:09 1988", "Sun Jul 01 12:00:00 1990"},
      {{"TZ=X"}, "Sat Mar 05 22:07:09 1988", "Sun Jul 01 12:00:00 1990"},
      {{"TZ=Europe/Berlin"}, "Sat Mar 05 22:07:09 1988", "Sun Jul 01 13:00:00 1990"},
  };
  for (const Case& c : cases) {
    VarcRun run = run_varc({"t", "app"}, c.environment);
    EXPECT_EQ(banner_text() + "       512  " + c.march + "  prog.prg\n" + "         1  " + c.july +
                  "  summer.prg\n",
              run.out)
        << c.environment[0];
    EXPECT_EQ(0, run.status);
  }
}

// The count field's whole range: 65,535 members, each listed once, in order.
TEST(Listing, EveryOf65535MembersIsListedOnceInOrder) {
  ScratchDirectory dir;
  std::vector<EntryBytes> entries;
  std::string expected = banner_text();
  char name[16];
  for (unsigned i = 0; i < 65535; ++i) {
    snprintf(name, sizeof name, "M%05u.PRG", 65534 - i);  // stored in descending order
    // Every member is empty, and its offset is the end of the directory, which is also the end of
    // the file. The six-character bases fit within 8, so reduction merges no two names.
    entries.push_back({name, 0x7E, 0, 4 + 28 * 65535, 0});
    snprintf(name, sizeof name, "m%05u.prg", i);
    expected += std::string("         0  Thu Jan 01 00:00:00 1970  ") + name + "\n";
  }
  dir.write("app.ilf", library_bytes(65535, entries));
  VarcRun run = run_varc({"t", "app"}, GMT);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0, run.status);
  // Compared as a plain truth value because each text is over 3 MB, and a failing EXPECT_EQ would
  // print both.
  EXPECT_TRUE(expected == run.out) << run.out.size() << " bytes listed";
}

}  // namespace

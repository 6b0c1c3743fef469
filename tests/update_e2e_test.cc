// The `u` command end to end: intake by first byte, compiled and stored members,
// replacement of members, creation of libraries, and every refusal, each leaving the
// library byte for byte as it was and no work file behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/rewrite_support.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

// Every run here takes its intake time from SOURCE_DATE_EPOCH and lists in UTC, so
// that the listing lines are known in advance: 573747429 is Mon Mar 07 14:17:09 1988.
const Environment FIXED = {"SOURCE_DATE_EPOCH=573747429", "TZ=GMT0"};
// The moment of FIXED as a listing prints it. FIXED, WHEN and EPOCH have to change together, since
// the tests compare whole listings and stored times.
const std::string WHEN = "Mon Mar 07 14:17:09 1988";
const int32_t EPOCH = 573747429;
// Standard error of a refused run ends with this line, so the tests below append it to the
// diagnostics they expect.
const char* const NOT_ALTERED = "varc: fatal errors - library not altered\n";

// Runs `varc u app` with `files` as the further arguments, in the current working directory, so a
// test makes its ScratchDirectory first. The library is named without its extension; the tests
// then read it as app.ilf.
VarcRun update(const std::vector<std::string>& files, const Environment& env = FIXED) {
  std::vector<std::string> args = {"u", "app"};
  args.insert(args.end(), files.begin(), files.end());
  return run_varc(args, env);
}

// The files are given as b, a, c, d, yet both the listing and the entries are expected as a, b, c,
// d.
TEST(Update, CreatesALibraryOfCompiledAndStoredMembersInNameOrder) {
  ScratchDirectory dir;
  dir.write("b.prg", "X");
  dir.write("a.dat", std::string("\x14 binary form", 13));
  // The length is given because a string made from the bare literal would end at its first zero
  // byte, leaving one byte of three here.
  dir.write("c.frm", std::string("\x16\x00\x01", 3));
  dir.write("d.mem", std::string("\x7E\x42\x00\x01\x02", 5));
  VarcRun run = update({"b.prg", "a.dat", "c.frm", "d.mem"});
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0, run.status);
  // The size listed for b.prg is that of its compiled form, 8 bytes, not of its single byte of
  // source; the other three are listed at the size of their files.
  EXPECT_EQ(banner_text() + listing_line(13, WHEN, "a.dat") + listing_line(8, WHEN, "b.prg") +
                listing_line(3, WHEN, "c.frm") + listing_line(5, WHEN, "d.mem"),
            run.out);
  std::string bytes = dir.read("app.ilf");
  ParsedLibrary lib = parse_library(bytes);
  ASSERT_TRUE(lib.ok);
  ASSERT_TRUE(is_canonical(lib, bytes.size()));
  ASSERT_EQ(4u, lib.entries.size());
  // In name order: a stored member has the first byte of its file as its type, while b.prg,
  // compiled from text, has type 0.
  const uint16_t types[] = {0x14, 0, 0x16, 0x7E};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(types[i], lib.entries[i].type) << i;
    EXPECT_EQ(EPOCH, lib.entries[i].time) << i;
  }
  EXPECT_EQ(dir.read("a.dat"), lib.data[0]);
  EXPECT_EQ(dir.read("c.frm"), lib.data[2]);
  EXPECT_EQ(dir.read("d.mem"), lib.data[3]);  // already compiled: stored as it is
  // X compiles to the name token and the end marker behind the header.
  ASSERT_EQ(8u, lib.data[1].size());
  EXPECT_EQ('\x7E', lib.data[1][0]);
  EXPECT_EQ(std::string("\xF7\x00X\x00\xF3\x00", 6), plain_stream(lib.data[1]));
  EXPECT_TRUE(stray_files().empty());
}

TEST(Update, EmptyFilesAndTheLibraryMagicByteAreTextSources) {
  ScratchDirectory dir;
  dir.write("empty.prg", "");
  dir.write("fe.prg", std::string("\xFE\x17", 2));  // not letters: both bytes vanish
  VarcRun run = update({"empty.prg", "fe.prg"});
  ASSERT_EQ(0, run.status) << run.err;
  ParsedLibrary lib = parse_library(dir.read("app.ilf"));
  ASSERT_TRUE(lib.ok);
  ASSERT_EQ(2u, lib.entries.size());
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(0, lib.entries[i].type);
    // Two bytes of header and the end marker F3 00 make 4, the size of a source that holds nothing
    // to compile.
    EXPECT_EQ(4, lib.entries[i].size);
    EXPECT_EQ(std::string("\xF3\x00", 2), plain_stream(lib.data[i]));
  }
}

TEST(Update, ReplacesAMemberOfTheSameNameAndKeepsTheOthers) {
  ScratchDirectory dir;
  // Each member is given as name, data, time and type. The times 5 and 6 differ from EPOCH, so a
  // kept member can be told from one taken in again.
  dir.write("app.ilf",
            sound_library({{"main.prg", "old main", 5, 0x14}, {"a.prg", "keep", 6, 0x14}}));
  ASSERT_EQ(0, mkdir("src", 0755));
  dir.write("src/main.prg", "A=1\n");
  // The argument is in DOS form and upper case, while the file is src/main.prg; the member is
  // expected under its bare name in lower case.
  VarcRun run = update({"SRC\\MAIN.PRG"});
  EXPECT_EQ("", run.err);
  // The kept a.prg gets no listing line. The 13 bytes are 2 of header and the 11 of the stream
  // checked below.
  EXPECT_EQ(banner_text() + listing_line(13, WHEN, "main.prg"), run.out);
  ParsedLibrary lib = parse_library(dir.read("app.ilf"));
  ASSERT_TRUE(lib.ok);
  ASSERT_EQ(2u, lib.entries.size());
  EXPECT_EQ("a.prg", lib.entries[0].name);
  EXPECT_EQ("keep", lib.data[0]);
  EXPECT_EQ(6, lib.entries[0].time);
  EXPECT_EQ("main.prg", lib.entries[1].name);
  EXPECT_EQ(0, lib.entries[1].type);
  // The literal is cut in pieces because a hexadecimal escape runs on as long as hexadecimal
  // digits follow: \x00 joined to the A would be read as the one byte 0A.
  EXPECT_EQ(std::string("\xF7\x00"
                        "A\x00"
                        "\x3D"
                        "\xF9\x01\x00"
                        "\x0A"
                        "\xF3\x00",
                        11),
            plain_stream(lib.data[1]));
}

TEST(Update, APatternThatMatchesNothingRewritesTheLibraryUnchangedInContent) {
  ScratchDirectory dir;
  // The entries are out of name order: z.prg comes first but has its 2 bytes at 63, behind the 3
  // bytes of a.prg at 60 (4 + 56). The text "trailing" belongs to no member.
  std::vector<EntryBytes> entries = {{"z.prg", 0x14, 1, 4 + 56 + 3, 2},
                                     {"a.prg", 0x14, 2, 4 + 56, 3}};
  dir.write("app.ilf", library_bytes(entries.size(), entries) + "aaa" + "zz" + "trailing");
  VarcRun run = update({"nosuch*.prg"});
  EXPECT_EQ("", run.err);
  EXPECT_EQ(banner_text(), run.out);
  EXPECT_EQ(0, run.status);
  // The rewrite puts the entries in name order and drops the trailing bytes, while data, times and
  // types stay as they were.
  EXPECT_EQ(sound_library({{"a.prg", "aaa", 2, 0x14}, {"z.prg", "zz", 1, 0x14}}),
            dir.read("app.ilf"));
}

TEST(Update, RefusalsLeaveTheLibraryAsItWas) {
  struct Refusal {
    const char* what;
    std::vector<std::string> files;
    std::string err;  // with @ for the working directory in DOS form
    std::string out;  // listing lines after the banner
  };
  // The `out` field shows how far a run came: a duplicate is refused after its first file was
  // listed, and bad.dat is listed with size 0 though refused, while x.prg behind it is not listed.
  // The directory and the bad epoch give no line.
  const std::vector<Refusal> refusals = {
      {"same file twice",
       {"x.prg", "x.prg"},
       "varc: duplicate name x.prg\n",
       listing_line(8, WHEN, "x.prg")},
      {"two arguments match one file",
       {"x.prg", "*.PRG"},
       "varc: duplicate name x.prg\n",
       listing_line(8, WHEN, "x.prg")},
      {"two directories, one name",
       {"one\\x.prg", "two/X.PRG"},
       "varc: duplicate name x.prg\n",
       listing_line(8, WHEN, "x.prg")},
      {"invalid file type",
       {"bad.dat", "x.prg"},
       "varc: invalid file type - @\\BAD.DAT\n",
       listing_line(0, WHEN, "bad.dat")},
      {"a directory matched", {"one"}, "varc: cannot open @\\ONE\n", ""},
      {"bad epoch", {"x.prg"}, "varc: invalid SOURCE_DATE_EPOCH - 12x\n", ""},
  };
  for (const Refusal& r : refusals) {
    ScratchDirectory dir;
    std::string library = sound_library({{"old.prg", "old", 9, 0x14}});
    dir.write("app.ilf", library);
    dir.write("x.prg", "X");
    dir.write("bad.dat", std::string("\x13 not for libraries", 19));
    ASSERT_EQ(0, mkdir("one", 0755));
    ASSERT_EQ(0, mkdir("two", 0755));
    dir.write("one/x.prg", "X");
    dir.write("two/x.prg", "X");
    Environment env = FIXED;
    // The case is chosen by its text: changing `what` in the table but not here would run it with
    // the valid epoch.
    if (std::string(r.what) == "bad epoch") env = {"SOURCE_DATE_EPOCH=12x", "TZ=GMT0"};
    VarcRun run = update(r.files, env);
    std::string err = r.err;
    // The search starts from the beginning each time, so dos_cwd() must not hold an @ itself, or
    // the loop would not end.
    for (size_t at; (at = err.find('@')) != std::string::npos;) err.replace(at, 1, dos_cwd());
    EXPECT_EQ(err + NOT_ALTERED, run.err) << r.what;
    EXPECT_EQ(banner_text() + r.out, run.out) << r.what;
    EXPECT_EQ(1, run.status) << r.what;
    EXPECT_EQ(library, dir.read("app.ilf")) << r.what;
    EXPECT_TRUE(stray_files().empty()) << r.what;
  }
}

TEST(Update, WrongMagicLeavesTheLibraryAndOnlyOpensTheFiles) {
  ScratchDirectory dir;
  std::string library = "not a library at all";
  dir.write("app.ilf", library);
  dir.write("x.prg", "X");
  VarcRun run = update({"x.prg", "missing.prg"});
  // After the first diagnostic every file is still opened, so a missing one is reported.
  EXPECT_EQ("varc: invalid library format on app.ilf\nvarc: cannot open " + dos_cwd() +
                "\\MISSING.PRG\n" + NOT_ALTERED,
            run.err);
  EXPECT_EQ(banner_text(), run.out);  // nothing was taken in, so nothing is listed
  EXPECT_EQ(library, dir.read("app.ilf"));
  EXPECT_TRUE(stray_files().empty());
}

// A source that changes between its intake and the write-out: grown, or gone. The
// listing line of a member taken in is printed whatever happens to its data.
TEST(Update, SourceChangedBetweenIntakeAndWriteOut) {
  struct Change {
    const char* command;     // run by the test build's hook after the intake
    const char* diagnostic;  // about the source's path
  };
  const Change changes[] = {
      {"printf 'B=2\\n' >> src.prg", "varc: file synchronization error "},
      {"rm src.prg", "varc: cannot open "},
  };
  for (const Change& change : changes) {
    ScratchDirectory dir;
    std::string library = sound_library({{"old.prg", "old", 9, 0x14}});
    dir.write("app.ilf", library);
    dir.write("src.prg", "A=1\n");
    Environment env = FIXED;
    env.push_back("VARC_HOOK=after-intake");
    env.push_back(std::string("VARC_HOOK_COMMAND=") + change.command);
    // The hook belongs to the test build, so this run takes that binary in place of the release
    // one.
    VarcRun run = run_varc_faults({"u", "app", "src.prg"}, env);
    EXPECT_EQ(change.diagnostic + dos_cwd() + "\\SRC.PRG\n" + NOT_ALTERED, run.err)
        << change.command;
    // The 13 bytes are the compiled size of A=1 as it was taken in; the line B=2 added afterwards
    // does not count.
    EXPECT_EQ(banner_text() + listing_line(13, WHEN, "src.prg"), run.out) << change.command;
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(library, dir.read("app.ilf"));
    EXPECT_TRUE(stray_files().empty());
  }
}

TEST(Update, ReproducibleWithSourceDateEpoch) {
  ScratchDirectory dir;
  dir.write("a.prg", "PRINT \"hello\\34\"\n");
  dir.write("b.dat", std::string("\x14xyz", 4));
  ASSERT_EQ(0, update({"a.prg", "b.dat"}).status);
  std::string first = dir.read("app.ilf");
  // Without the old library the second run creates one too, and its files come in the other order.
  // Equal bytes then show that the order of the arguments does not reach the library.
  ASSERT_EQ(0, unlink("app.ilf"));
  ASSERT_EQ(0, update({"b.dat", "a.prg"}).status);
  EXPECT_EQ(first, dir.read("app.ilf"));
}

TEST(Update, AllFilesPatternMatchesTheDirectoryEntriesToo) {
  ScratchDirectory dir;
  std::string library = sound_library({{"old.prg", "old", 9, 0x14}});
  dir.write("app.ilf", library);
  // In a directory other than the root, *.* matches "." and "..", which cannot be
  // opened as files, and the run's own work file, which is never a source, so the run
  // fails.
  RunningProgram program = start_program(varc_binary(), {"u", "app", "*.*"}, FIXED);
  std::string work = work_file_name(program.pid);
  for (char& c : work) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  VarcRun run = finish_program(program);
  EXPECT_EQ("varc: cannot open " + dos_cwd() + "\\.\n" + "varc: cannot open " + dos_cwd() +
                "\\..\n" + "varc: cannot open " + dos_cwd() + "\\" + work + "\n" + NOT_ALTERED,
            run.err);
  EXPECT_EQ(library, dir.read("app.ilf"));
  EXPECT_TRUE(stray_files().empty());
}

TEST(Update, APatternMatchingMoreThanOneCountTakesInEveryFile) {
  ScratchDirectory dir;
  // One count of a search stops at 32,000 names; the pattern matches more.
  const int files = 32005;
  // Counting from 100000 keeps the numbers at six digits, so name order is number order; the last
  // is 100000 + 32004 = 132004.
  for (int i = 0; i < files; ++i) dir.write("f" + std::to_string(100000 + i) + ".dat", "\x14");
  VarcRun run = update({"*.DAT"});
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0, run.status);
  ParsedLibrary lib = parse_library(dir.read("app.ilf"));
  ASSERT_TRUE(lib.ok);
  ASSERT_EQ(static_cast<size_t>(files), lib.entries.size());
  EXPECT_EQ("f100000.dat", lib.entries.front().name);
  EXPECT_EQ("f132004.dat", lib.entries.back().name);
}

TEST(Update, UnreadableLibraryIsNotReplacedByANewOne) {
  ScratchDirectory dir;
  std::string library = sound_library({{"old.prg", "old", 9, 0x14}});
  dir.write("app.ilf", library);
  ASSERT_EQ(0, chmod("app.ilf", 0));
  // The directory is opened to everyone, so that the run, which has another user, is not stopped
  // by being unable to create files there.
  ASSERT_EQ(0, chmod(".", 0777));
  dir.write("x.prg", "X");
  ASSERT_EQ(0, chmod("x.prg", 0644));
  // The user is changed in the child, before exec, because root may read a file whatever its mode.
  VarcRun run = run_program(varc_binary(), {"u", "app", "x.prg"}, FIXED, drop_to_nobody);
  EXPECT_EQ(std::string("varc: cannot open app.ilf\n") + NOT_ALTERED, run.err);
  // The test itself may not be root, and then needs the permission back to read the file.
  chmod("app.ilf", 0644);
  EXPECT_EQ(library, dir.read("app.ilf"));
}

TEST(Update, TooManyMembersIsRefusedButReplacingStillWorks) {
  ScratchDirectory dir;
  std::vector<StoredMember> members;
  // 65535 is the largest number that 16 bits hold; one member more has to be refused.
  for (int i = 0; i < 65535; ++i)
    members.push_back({"m" + std::to_string(100000 + i), "", 0, 0x14});
  std::string library = sound_library(members);
  dir.write("app.ilf", library);
  dir.write("new.prg", "X");
  VarcRun run = update({"new.prg"});
  EXPECT_EQ("varc: too many members - " + dos_cwd() + "\\NEW.PRG\n" + NOT_ALTERED, run.err);
  EXPECT_EQ(library, dir.read("app.ilf"));
  // This name is already there at index 7 (100000 + 7), so the count stays at 65535, and the
  // entry's size goes from 0 to the 8 bytes of a compiled X.
  dir.write("m100007", "X");
  run = update({"m100007"});
  EXPECT_EQ("", run.err);
  ParsedLibrary lib = parse_library(dir.read("app.ilf"));
  ASSERT_TRUE(lib.ok);
  EXPECT_EQ(65535u, lib.entries.size());
  EXPECT_EQ(8, lib.entries[7].size);
}

TEST(Update, FilesAndLibrariesPastTheFormatsLimitsAreRefused) {
  ScratchDirectory dir;
  // Writes the first byte and extends the file to `size`, so that gigabytes need not be written.
  // An ASSERT that fails in here leaves the lambda, not the test.
  auto sparse = [](const char* name, off_t size) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(1, write(fd, "\x14", 1));
    ASSERT_EQ(0, ftruncate(fd, size));
    close(fd);
  };
  // 1 << 31 is 2147483648, one more than a signed 32-bit number holds. The shift is done in off_t,
  // since the value does not fit an int.
  sparse("huge.dat", off_t{1} << 31);
  // 3 << 29 is 1610612736, below the size refused above, so neither file is too large by itself;
  // together they make 3221225472, and the library is refused instead.
  sparse("big1.dat", off_t{3} << 29);
  sparse("big2.dat", off_t{3} << 29);
  std::string library = sound_library({{"old.prg", "old", 9, 0x14}});
  dir.write("app.ilf", library);
  VarcRun run = update({"huge.dat"});
  EXPECT_EQ("varc: file too large - " + dos_cwd() + "\\HUGE.DAT\n" + NOT_ALTERED, run.err);
  run = update({"big1.dat", "big2.dat"});
  EXPECT_EQ(std::string("varc: library too large\n") + NOT_ALTERED, run.err);
  EXPECT_EQ(library, dir.read("app.ilf"));
  EXPECT_TRUE(stray_files().empty());
}

}  // namespace

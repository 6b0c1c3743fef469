// The `x` command as a user meets it: members written out byte for byte under the
// paths given, the order in which names are reported and files written, and damaged
// libraries whose data cannot be read as their directory promises.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"

namespace {

const char* const MISSING = "<missing>";

// Bytes of every value, longer than one 512-byte chunk.
std::string binary_data(size_t n, unsigned seed) {
  std::string data;
  for (size_t i = 0; i < n; ++i) data += static_cast<char>((i * 131 + seed) % 256);
  return data;
}

// Three members whose data stands out of directory order, with gaps, and a member of
// 0 bytes.
struct Fixture {
  std::string prog = binary_data(1500, 1);
  std::string form = binary_data(512, 2);
  std::string library;
  Fixture() {
    std::string gap = "----";
    int32_t data_start = 4 + 28 * 4;
    int32_t form_at = data_start + 4;
    int32_t prog_at = form_at + 512 + 4;
    library = library_bytes(4,
                            {{"prog.prg", 0x7E, 0, prog_at, 1500},
                             {"empty.prg", 0x7E, 0, data_start, 0},
                             {"FORM.FMT", 0x14, 0, form_at, 512},
                             {"a.prg", 0x16, 0, data_start, 3}},
                            gap + form + gap + prog);
  }
};

VarcRun extract(const std::vector<std::string>& names, const Environment& environment = {}) {
  std::vector<std::string> args = {"x", "app"};
  args.insert(args.end(), names.begin(), names.end());
  return run_varc(args, environment);
}

TEST(Extract, MembersComeOutByteForByte) {
  ScratchDirectory dir;
  Fixture fixture;
  dir.write("app.ilf", fixture.library);
  VarcRun run = extract({"prog.prg", "empty.prg", "form.fmt", "a.prg"});
  EXPECT_EQ(banner_text(), run.out);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(fixture.prog, dir.read("prog.prg"));
  EXPECT_EQ("", dir.read("empty.prg"));
  EXPECT_EQ(fixture.form, dir.read("form.fmt"));
  EXPECT_EQ("---", dir.read("a.prg"));
  EXPECT_EQ(fixture.library, dir.read("app.ilf"));  // the library is only read
}

TEST(Extract, OutputPathIsTheArgumentAsGiven) {
  struct Case {
    const char* argument;
    const char* host_file;
  };
  const Case cases[] = {
      {"prog.prg", "prog.prg"},
      {"PROG.PRG", "PROG.PRG"},  // the member prog.prg, under the name given
      {"out\\PROG.PRG", "out/PROG.PRG"},
      {"C:out/Prog.Prg", "out/Prog.Prg"},  // a drive prefix and the other separator
      {"./out/prog.prg", "out/prog.prg"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    Fixture fixture;
    dir.write("app.ilf", fixture.library);
    mkdir("out", 0777);
    dir.write(c.host_file, std::string(3000, 'o'));  // an existing file is emptied first
    VarcRun run = extract({c.argument});
    EXPECT_EQ("", run.err) << c.argument;
    EXPECT_EQ(0, run.status) << c.argument;
    EXPECT_EQ(fixture.prog, dir.read(c.host_file)) << c.argument;
  }
}

TEST(Extract, SameNameTwiceWritesTheSameContent) {
  ScratchDirectory dir;
  Fixture fixture;
  dir.write("app.ilf", fixture.library);
  mkdir("copy", 0777);
  VarcRun run = extract({"prog.prg", "prog.prg", "copy/PROG.PRG"});
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(fixture.prog, dir.read("prog.prg"));
  EXPECT_EQ(fixture.prog, dir.read("copy/PROG.PRG"));
}

// Once a diagnostic has been counted no further file is written, but every name is
// still looked up.
TEST(Extract, NothingIsWrittenAfterTheFirstDiagnostic) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> written;
    std::vector<std::string> not_written;
    std::string err;
  };
  const Case cases[] = {
      {{"nosuch", "prog.prg"}, {}, {"prog.prg"}, "varc: nosuch not in library\n"},
      {{"prog.prg", "nosuch"}, {"prog.prg"}, {}, "varc: nosuch not in library\n"},
      {{"form.fmt", "C:\\X\\NOSUCH.PRG", "prog.prg", "other.prg"},
       {"form.fmt"},
       {"prog.prg"},
       "varc: nosuch.prg not in library\nvarc: other.prg not in library\n"},
      {{std::string(300, 'D') + "\\PROG.PRG", "prog.prg"},
       {},
       {"prog.prg"},
       "varc: dddddddd not in library\n"},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    Fixture fixture;
    dir.write("app.ilf", fixture.library);
    VarcRun run = extract(c.names);
    EXPECT_EQ(banner_text(), run.out);
    EXPECT_EQ(c.err, run.err) << c.names[0];
    EXPECT_EQ(1, run.status);
    for (const std::string& file : c.written) EXPECT_NE(MISSING, dir.read(file)) << file;
    for (const std::string& file : c.not_written) EXPECT_EQ(MISSING, dir.read(file)) << file;
  }
}

TEST(Extract, InvalidFormatWritesNothingAndReportsEveryName) {
  ScratchDirectory dir;
  dir.write("app.ilf", std::string("\x17\xFE\x01\0", 4) + entry_bytes({"prog.prg", 0, 0, 32, 1}));
  VarcRun run = extract({"prog.prg", "a.prg"});
  EXPECT_EQ(
      "varc: invalid library format on app.ilf\n"
      "varc: prog.prg not in library\n"
      "varc: a.prg not in library\n",
      run.err);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ(MISSING, dir.read("prog.prg"));
}

TEST(Extract, DuplicateReducedNamesGiveTheLaterMember) {
  ScratchDirectory dir;
  dir.write("app.ilf", library_bytes(2, {{"PROG.PRG", 0, 0, 60, 3}, {"sub\\prog.prg", 0, 0, 63, 4}},
                                     "oldnew!"));  // the data starts at 4 + 2 * 28 = 60
  VarcRun run = extract({"prog.prg"});
  EXPECT_EQ("", run.err);
  EXPECT_EQ("new!", dir.read("prog.prg"));
}

// Member data outside the library cannot be copied: the file gets what could be read
// (the rest of its chunk as zeros), the library a read error, and nothing further is
// written.
TEST(Extract, DataOutsideTheLibraryIsAReadError) {
  const int32_t data_at = 4 + 28 * 2;
  struct Case {
    const char* what;
    int32_t offset;
    int32_t size;
    std::string written;
  };
  const Case cases[] = {
      {"ends past the end", data_at + 2, 10, "cdef" + std::string(6, '\0')},
      {"long member past the end", data_at, 2000, "abcdef" + std::string(506, '\0')},
      {"starts past the end", INT32_MAX, 600, std::string(512, '\0')},
      {"negative offset", -4, 3, ""},
      {"negative size", data_at, -1, ""},
  };
  for (const Case& c : cases) {
    ScratchDirectory dir;
    dir.write(
        "app.ilf",
        library_bytes(2, {{"bad.prg", 0, 0, c.offset, c.size}, {"good.prg", 0, 0, data_at, 6}},
                      "abcdef"));
    VarcRun run = extract({"bad.prg", "good.prg"});
    EXPECT_EQ("varc: read error on app.ilf\n", run.err) << c.what;
    EXPECT_EQ(1, run.status) << c.what;
    EXPECT_EQ(c.written, dir.read("bad.prg")) << c.what;
    EXPECT_EQ(MISSING, dir.read("good.prg")) << c.what;
  }
}

TEST(Extract, AnOutputThatCannotBeCreatedEndsTheRunBeforeTheNextMember) {
  ScratchDirectory dir;
  Fixture fixture;
  dir.write("app.ilf", fixture.library);
  mkdir("form.fmt", 0777);  // a directory cannot be opened as a file
  struct Case {
    std::vector<std::string> names;
    std::string err;
  };
  const Case cases[] = {
      {{"form.fmt", "prog.prg"}, "varc: cannot open form.fmt\n"},
      {{"nodir\\prog.prg", "prog.prg"}, "varc: cannot open nodir\\prog.prg\n"},
      {{"D:\\prog.prg", "prog.prg"}, "varc: cannot open D:\\prog.prg\n"},
  };
  for (const Case& c : cases) {
    VarcRun run = extract(c.names);
    EXPECT_EQ(c.err, run.err);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(MISSING, dir.read("prog.prg"));
  }
}

// A member named like the library file itself must not empty the library while it is
// read: that output cannot be opened.
TEST(Extract, NeverWritesOverTheLibraryItReads) {
  ScratchDirectory dir;
  std::string library =
      sound_library({{"app.ilf", "member data", 0, 0x14}, {"b.prg", "b data", 0, 0x14}});
  dir.write("app.ilf", library);
  ASSERT_EQ(0, symlink(".", "here"));
  for (const char* name : {"app.ilf", "APP.ILF", "./app.ilf", "here\\app.ilf"}) {
    VarcRun run = extract({name});
    EXPECT_EQ(std::string("varc: cannot open ") + name + "\n", run.err) << name;
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(library, dir.read("app.ilf")) << name;
  }
}

// A failing write or close of the output is a write error on it; the partial file
// stays, and nothing further is written.
TEST(Extract, WriteErrorOnTheOutput) {
  for (const char* fault : {"VARC_FAULT=write:1:ENOSPC", "VARC_FAULT=close:1:EIO"}) {
    ScratchDirectory dir;
    Fixture fixture;
    dir.write("app.ilf", fixture.library);
    VarcRun run = run_varc_faults({"x", "app", "prog.prg", "form.fmt"}, {fault});
    EXPECT_EQ("varc: write error on prog.prg\n", run.err) << fault;
    EXPECT_EQ(1, run.status);
    EXPECT_NE(MISSING, dir.read("prog.prg")) << fault;
    EXPECT_EQ(MISSING, dir.read("form.fmt")) << fault;
  }
  // The write error is the one reported, even when the data could not be read either.
  ScratchDirectory dir;
  dir.write("app.ilf", library_bytes(1, {{"prog.prg", 0, 0, 1000, 10}}));
  VarcRun run = run_varc_faults({"x", "app", "prog.prg"}, {"VARC_FAULT=close:1:EIO"});
  EXPECT_EQ("varc: write error on prog.prg\n", run.err);
  EXPECT_EQ(1, run.status);
}

// A library larger than the stream's buffer, so that copying a member reads from the
// host again.
TEST(Extract, ReadErrorWhileCopying) {
  ScratchDirectory dir;
  std::string big = binary_data(200000, 3);
  dir.write("app.ilf", sound_library({{"big.prg", big, 0, 0x7E}, {"small.prg", "s", 0, 0x7E}}));
  VarcRun run = run_varc_faults({"x", "app", "big.prg", "small.prg"}, {"VARC_FAULT=read:2:EIO"});
  EXPECT_EQ("varc: read error on app.ilf\n", run.err);
  EXPECT_EQ(1, run.status);
  std::string written = dir.read("big.prg");
  EXPECT_LT(written.size(), big.size());
  EXPECT_EQ(big.substr(0, 60000), written.substr(0, 60000));
  EXPECT_EQ(MISSING, dir.read("small.prg"));
}

// A read error in the middle of the directory: `x` does not look at it after loading,
// so the first member it writes comes out, and the error is reported after it.
TEST(Extract, ReadErrorWhileLoadingIsReportedAfterTheFirstMember) {
  ScratchDirectory dir;
  std::vector<StoredMember> members;
  char name[16];
  for (unsigned i = 0; i < 3000; ++i) {  // a directory of 84,004 bytes
    snprintf(name, sizeof name, "m%04u.prg", i);
    members.push_back({name, std::string(1, static_cast<char>('a' + i % 26)), 0, 0x7E});
  }
  dir.write("app.ilf", sound_library(members));
  const Environment fault = {"VARC_FAULT=read:2:EIO"};
  VarcRun run = run_varc_faults({"x", "app", "m0001.prg", "m2999.prg", "m0002.prg"}, fault);
  EXPECT_EQ("varc: read error on app.ilf\nvarc: m2999.prg not in library\n", run.err);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("b", dir.read("m0001.prg"));
  EXPECT_EQ(MISSING, dir.read("m0002.prg"));
  VarcRun listing = run_varc_faults({"t", "app"}, fault);
  EXPECT_EQ(banner_text(), listing.out);
  EXPECT_EQ("varc: read error on app.ilf\n", listing.err);
  EXPECT_EQ(1, listing.status);
}

}  // namespace

/*
 * Runs extract_members over libraries built in memory and compares its exit status, summary line,
 * diagnostics and the files it made with what is expected. A test builds a library's bytes, makes
 * a request with into, adjusts its flags and hands both to extract. The paths are relative, so the
 * ScratchDirectory has to exist before mkdir or an extraction runs. Reading an absent file through
 * it gives "<missing>", which keeps absent and empty files apart. The last test counts the host
 * calls of a clean run, then repeats the run with one of them failing at a time.
 */
#include "dump/extract/member_extract.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <string>
#include <utility>
#include <vector>

#include "platform/host/faults_control.h"
#include "tests/compile_text.h"
#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_input.h"

namespace {

// Built from the iterator range, the string keeps zero bytes, so it can serve both as a member's
// data and as the expected content of a file.
std::string compiled(const std::string& text) {
  std::vector<unsigned char> member = compile_text(text);
  return std::string(member.begin(), member.end());
}

struct Extracted {
  int status;
  DumpOutput output;
};

// With no members given the list stays empty, which extract_members takes as a request for every
// member. The flags keep their false defaults until a test sets them.
ExtractRequest into(const std::string& directory, std::vector<std::string> members = {}) {
  ExtractRequest request;
  request.directory = directory;
  request.members = std::move(members);
  return request;
}

Extracted extract(const std::string& bytes, ExtractRequest request) {
  MemoryInput memory(bytes);
  // Only library_stream reads this path, and only with force; the path in the "invalid library
  // format" message comes from the input instead. No test here makes a file of this name.
  request.library = "app.ilf";
  Extracted done;
  done.status = extract_members(memory.input(), request, done.output);
  return done;
}

// Every member as varc x writes it: its stored bytes, under its member name; of two
// entries of one name, the later, as varc loads the directory.
TEST(MemberExtract, EveryMemberAsItIsStored) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("out", 0755));
  std::string a = compiled("x = 1\n");
  std::string bytes = sound_library({{"a.prg", a, 0, 0},
                                     {"B.FRM", "\x14old", 0, 0x14},
                                     {"b.frm", "\x14new", 0, 0x14},
                                     {"e.dat", "", 0, 0x16}});
  Extracted done = extract(bytes, into("out"));
  EXPECT_EQ(0, done.status) << done.output.err.text;
  // Four entries but three members: the two spellings of b.frm count once, so written equals
  // chosen and the summary has no "of".
  EXPECT_EQ("3 members written to out\n", done.output.out.text);
  EXPECT_EQ("", done.output.err.text);
  EXPECT_EQ(a, dir.read("out/a.prg"));
  EXPECT_EQ("\x14new", dir.read("out/b.frm"));
  // An empty string here means the file was made with no bytes; had it not been made, the read
  // would give "<missing>".
  EXPECT_EQ("", dir.read("out/e.dat"));
  EXPECT_EQ("<missing>", dir.read("out/B.FRM"));
}

// Named members, each once however often it is named; a name that is not in the
// library is reported and the others still written.
TEST(MemberExtract, EachNamedMemberIsWrittenOnceAndAMissingOneReported) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("out", 0755));
  // The literals are split because a hex escape takes in every hex digit after it: "\x14a" would
  // be one escape, not the byte 0x14 and an "a".
  std::string bytes = sound_library({{"a.frm",
                                      "\x14"
                                      "a",
                                      0, 0x14},
                                     {"b.frm",
                                      "\x14"
                                      "b",
                                      0, 0x14}});
  // The first two arguments find the same entry, and the set in chosen_entries drops the second.
  // The third finds none: it sets the status to 1 but is never counted as chosen, hence "1 member"
  // and not "1 of 2".
  Extracted done = extract(bytes, into("out/", {"B.FRM", "C:\\X\\b.frm", "nosuch"}));
  EXPECT_EQ(1, done.status);
  EXPECT_EQ("1 member written to out/\n", done.output.out.text);
  EXPECT_EQ("varcdump: nosuch not in library\n", done.output.err.text);
  EXPECT_EQ(
      "\x14"
      "b",
      dir.read("out/b.frm"));
  EXPECT_EQ("<missing>", dir.read("out/a.frm"));
}

// What cannot be written is told, member by member, and nothing is made for it: a name
// that would leave the directory, data outside the file, a file that is there.
TEST(MemberExtract, RefusalsLeaveEverythingElseWritten) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("out", 0755));
  dir.write("out/there.frm", "mine");
  std::string data =
      "\x14"
      "ok";
  // The last two numbers are offset and size. The data are the 3 bytes from 172 to the file's end
  // at 175; far.frm starts at 170 but would end at 179, past that end.
  std::vector<EntryBytes> entries = {{"..", 0x14, 0, 172, 3},     {".", 0x14, 0, 172, 3},
                                     {"C:", 0x14, 0, 172, 3},     {"far.frm", 0x14, 0, 170, 9},
                                     {"ok.frm", 0x14, 0, 172, 3}, {"there.frm", 0x14, 0, 172, 3}};
  std::string bytes = library_bytes(6, entries, data);
  // Guards the offsets written by hand above: they hold only while the six entries end at 172.
  ASSERT_EQ(172u + 3, bytes.size());
  Extracted done = extract(bytes, into("out"));
  EXPECT_EQ(1, done.status);
  EXPECT_EQ("1 of 6 members written to out\n", done.output.out.text);
  // The messages come in name order, not entry order: "C:" reduces to the empty name and so is
  // first.
  EXPECT_EQ(
      "varcdump: refusing the member name \"\": an empty name\n"
      "varcdump: refusing the member name \".\": the name of a directory\n"
      "varcdump: refusing the member name \"..\": the name of a directory\n"
      "varcdump: far.frm: its data lies outside the library file\n"
      "varcdump: out/there.frm exists: not overwritten (--force overwrites it)\n",
      done.output.err.text);
  EXPECT_EQ(
      "\x14"
      "ok",
      dir.read("out/ok.frm"));
  EXPECT_EQ("mine", dir.read("out/there.frm"));
  EXPECT_EQ("<missing>", dir.read("out/far.frm"));

  // The first run left ok.frm in place, so force now replaces both it and there.frm. The three bad
  // names and far.frm are refused as before, which gives 2 of 6.
  ExtractRequest forced = into("out");
  forced.force = true;
  done = extract(bytes, forced);
  EXPECT_EQ(
      "\x14"
      "ok",
      dir.read("out/there.frm"));
  EXPECT_EQ("2 of 6 members written to out\n", done.output.out.text);
}

// With --source a compiled member is its text; one that no text gives is not written,
// and members of other types are their bytes.
TEST(MemberExtract, CompiledMembersAsSource) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("src", 0755));
  std::string cut = compiled("y = 2\n");
  // Leaves only the first byte of the end marker, so the offset reported is that of the last byte
  // kept.
  cut.resize(cut.size() - 1);
  std::string bytes = sound_library({{"a.prg", compiled("x = 1\n"), 0, 0},
                                     {"b.frm",
                                      "\x14"
                                      "FRM",
                                      0, 0x14},
                                     {"c.prg", compiled("PRINT x"), 0, 0x7E},
                                     {"d.prg", cut, 0, 0}});
  ExtractRequest request = into("src");
  request.as_source = true;
  Extracted done = extract(bytes, request);
  EXPECT_EQ(1, done.status);
  EXPECT_EQ("3 of 4 members written to src\n", done.output.out.text);
  EXPECT_EQ("varcdump: d.prg: token stream: truncated end marker at offset " +
                std::to_string(cut.size() - 1) + "\n",
            done.output.err.text);
  EXPECT_EQ("X = 1\n", dir.read("src/a.prg"));
  EXPECT_EQ(
      "\x14"
      "FRM",
      dir.read("src/b.frm"));
  // The text compiled without a line end, so it prints with a backslash before the newline.
  EXPECT_EQ("PRINT X\\\n", dir.read("src/c.prg"));
  EXPECT_EQ("<missing>", dir.read("src/d.prg"));
}

// These failures return before any member is chosen, so there is one diagnostic and no summary.
// The third case names a usable directory, leaving the magic word as the only cause.
TEST(MemberExtract, NoDirectoryOrNoLibrary) {
  ScratchDirectory dir;
  dir.write("file", "");
  std::string bytes = sound_library({{"a.frm", "\x14", 0, 0x14}});
  struct {
    std::string bytes;
    const char* directory;
    const char* err;
  } const cases[] = {
      {bytes, "nosuch", "varcdump: cannot open directory nosuch: No such file or directory\n"},
      {bytes, "file", "varcdump: cannot open directory file: Not a directory\n"},
      {"\xFF\xFF" + bytes.substr(2), ".", "varcdump: invalid library format on app.ilf\n"},
  };
  for (const auto& c : cases) {
    Extracted done = extract(c.bytes, into(c.directory));
    EXPECT_EQ(1, done.status);
    EXPECT_EQ("", done.output.out.text);
    EXPECT_EQ(c.err, done.output.err.text);
  }
  EXPECT_EQ("<missing>", dir.read("a.frm"));
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  // A directory that cannot be opened gives an empty list; the first run below relies on this, as
  // "out" does not exist yet.
  for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr;) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  if (dir != nullptr) closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// A fault walked over every host call of an extraction, with and without --force:
// each member's file is either the whole member or what was there before, a member
// that is not written is told, and no work file is ever left.
TEST(MemberExtract, EveryFailedCallLeavesEachFileWholeOrAsItWas) {
  const std::string big = "\x16" + std::string(200000, 'b');
  const std::string bytes =
      sound_library({{"big.dat", big, 0, 0x16}, {"small.dat", "\x14s", 0, 0x14}});
  for (bool force : {false, true}) {
    ScratchDirectory dir;
    auto run = [&] {
      // Rebuilds the same starting state for each run, so that the nth call of a kind is the same
      // call as in the counting run. The result of rmdir is ignored because the first run has
      // nothing to remove.
      for (const std::string& name : names_in("out")) unlink(("out/" + name).c_str());
      rmdir("out");
      EXPECT_EQ(0, mkdir("out", 0755));
      dir.write("out/small.dat", "old\n");
      reset_dos_view();
      ExtractRequest request = into("out");
      request.force = force;
      return extract(bytes, request);
    };
    fault_reset();
    // Without force small.dat is refused because it is there, so even the clean run returns 1.
    ASSERT_EQ(force ? 0 : 1, run().status);
    std::vector<long> calls;
    for (int kind = 0; kind < FAULT_KIND_COUNT; ++kind)
      calls.push_back(fault_calls(static_cast<FaultKind>(kind)));
    // A count of zero would make the loop below pass over that kind without testing anything.
    EXPECT_GT(calls[FAULT_RENAME], 0);
    EXPECT_GT(calls[FAULT_FLUSH], 0);
    for (int kind = 0; kind < FAULT_KIND_COUNT; ++kind) {
      for (long nth = 1; nth <= calls[kind]; ++nth) {
        fault_reset();
        fault_arm(static_cast<FaultKind>(kind), nth, kind == FAULT_WRITE ? ENOSPC : EIO);
        Extracted done = run();
        // Disarmed before the checks, so that a fault which has not fired cannot strike the reads
        // that follow.
        fault_reset();
        std::string what = std::string(fault_kind_name(static_cast<FaultKind>(kind))) + " " +
                           std::to_string(nth) + (force ? " --force: " : ": ") +
                           done.output.err.text;
        std::string big_file = dir.read("out/big.dat");
        EXPECT_TRUE(big_file == big || big_file == "<missing>") << what;
        std::string small_file = dir.read("out/small.dat");
        // Even with force the old text may remain: a write error on big.dat, which comes first,
        // stops the run before small.dat is reached.
        EXPECT_TRUE(small_file == "old\n" || (force && small_file == "\x14s")) << what;
        std::vector<std::string> names = names_in("out");
        for (const std::string& name : names)
          EXPECT_TRUE(name == "big.dat" || name == "small.dat") << what << " left " << name;
        // Checked one way only: a failed call may still leave every file written, and then no
        // particular status is demanded.
        bool all_written = big_file == big && (!force || small_file == "\x14s");
        if (!all_written) {
          EXPECT_EQ(1, done.status) << what;
          EXPECT_NE("", done.output.err.text) << what;
        }
      }
    }
  }
}

}  // namespace

/*
 * Exercises the file replacement layer on real files: making temporary and unique names, copying
 * or renaming over a target, and the life of a work file from creation through writing to its
 * ending or clean-up. Paths are mostly relative, so a test makes its ScratchDirectory before it
 * touches a file. Failures are provoked by fault_arm and calls counted by fault_calls; that state
 * is shared between tests, hence the fault_reset calls around the code under test. A work file is
 * created, written through its stream, closed by finish_work_stream where its bits are set, and
 * then kept, replaced or removed.
 */
#include "rewrite/work_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <sys/file.h>
#include "platform/dos/dos_files.h"
#include "platform/host/faults_control.h"
#include "platform/host/host_calls.h"
#include "platform/host/host_clock.h"
#include "tests/rewrite_support.h"
#include "tests/scratch_directory.h"

namespace {

std::string hex4(unsigned value) {
  // The width pads with zeros to four digits, so 7 gives "0007". Values are expected to fit in 16
  // bits, and callers that subtract from the process number mask with 0xFFFF first.
  char text[8];
  snprintf(text, sizeof text, "%04x", value);
  return text;
}

// The names in host directory `dir` that begin with "fcpy" in any case.
std::vector<std::string> copy_files_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  // A directory that cannot be opened gives the same empty list as one without copies, so an empty
  // result says something just for a directory known to exist.
  if (d == nullptr) return names;
  while (const dirent* entry = readdir(d))
    if (strncasecmp(entry->d_name, "fcpy", 4) == 0) names.push_back(entry->d_name);
  closedir(d);
  return names;
}

// Keeps the permission bits with set-id and sticky, and drops the file type: a regular file's
// 0100640 becomes 0640. Links are followed. A missing file gives 0, which the expected modes in
// these tests never are.
unsigned mode_of(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

struct NumberCase {
  unsigned value;
  int base;
  const char* text;
};

TEST(NumberText, DigitsOfAnyBaseUpTo36) {
  // The base 36 row checks digits beyond f: 1*46656 + 14*1296 + 20*36 + 15 is 65535, written 1ekf.
  // Zero must still give one digit, and the bases 1 and 37, just outside the range, give an empty
  // text.
  const NumberCase cases[] = {
      {0, 16, "0"},        {10, 16, "a"},       {0x1f2e, 16, "1f2e"},
      {65535, 16, "ffff"}, {65535, 36, "1ekf"}, {65535, 2, "1111111111111111"},
      {5, 2, "101"},       {35, 36, "z"},       {36, 36, "10"},
      {255, 10, "255"},    {100, 8, "144"},     {7, 1, ""},
      {7, 37, ""},
  };
  for (const NumberCase& c : cases) {
    // Sixteen binary digits are the longest text a 16-bit value can have, and one more place holds
    // the terminator.
    char out[17];
    EXPECT_STREQ(c.text, number_text(out, static_cast<uint16_t>(c.value), c.base))
        << c.value << " in base " << c.base;
  }
}

// The base is cut to four characters but a shorter one is not padded, and the number has no
// leading zeros, unlike the four fixed digits that make_unique writes.
TEST(TempName, FourCharactersOfTheBaseAndTheProcessNumber) {
  char hex[8];
  snprintf(hex, sizeof hex, "%x", process_number());
  EXPECT_EQ(std::string("ltmp") + hex + ".$$$", temp_name("ltmp"));
  const char* first = temp_name("ltmp");
  // Both sides are plain char pointers, so this compares addresses and not text. The neighbouring
  // checks have a std::string on one side and compare the characters.
  EXPECT_EQ(first, temp_name("ltmp"));  // the module's own buffer, same text all run
  EXPECT_EQ(std::string("ab") + hex + ".$$$", temp_name("ab"));
  EXPECT_EQ(std::string("long") + hex + ".$$$", temp_name("longerbase"));
}

// A default UniqueNames starts from the process number and remembers where it is, so the second
// call goes on one lower instead of trying the first name again.
TEST(MakeUnique, FirstCallTriesTheProcessNumberThenCountsDown) {
  ScratchDirectory dir;
  UniqueNames names;
  std::string path = "fcpyXXXX";
  ASSERT_TRUE(make_unique(names, path));
  std::string first = "fcpy" + hex4(process_number());
  EXPECT_EQ(first, path);
  EXPECT_EQ("", dir.read(first));
  EXPECT_NE(0u, mode_of(first) & 0200) << "a new unique file is not read-only";
  std::string again = "fcpyXXXX";
  ASSERT_TRUE(make_unique(names, again));
  // Adding 0xFFFF and masking subtracts one modulo 65536, so the expectation also holds for the
  // process number 0, which is followed by ffff.
  EXPECT_EQ("fcpy" + hex4((process_number() + 0xFFFF) & 0xFFFF), again);
}

TEST(MakeUnique, CounterWrapsFrom0000ToFfff) {
  ScratchDirectory dir;
  dir.write("fcpy0001", "");
  dir.write("fcpy0000", "");
  // Giving both fields fixes the first number tried, here 1. The names 0001 and 0000 are taken, so
  // the third try wraps to ffff, and the next call continues at fffe.
  UniqueNames names{true, 1};
  std::string path = "fcpyXXXX";
  ASSERT_TRUE(make_unique(names, path));
  EXPECT_EQ("fcpyffff", path);
  std::string next = "fcpyXXXX";
  ASSERT_TRUE(make_unique(names, next));
  EXPECT_EQ("fcpyfffe", next);
}

// Names are tested as they are, through no lookup: an entry whose name differs only
// in case is another file, and is neither in the way nor touched.
TEST(MakeUnique, PassesOverEveryKindOfExistingEntry) {
  // From 0100 the search meets a directory, then at 00ff a dangling link, and settles on 00fe.
  // Opening the link for creation would have made missing-target, which is why its absence is
  // checked. The upper-case entry can stand beside the lower-case one because host names are
  // case-sensitive here.
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("fcpy0100", 0755));
  ASSERT_EQ(0, symlink("missing-target", "fcpy00ff"));
  dir.write("FCPY00FE", "the user's");
  UniqueNames names{true, 0x0100};
  std::string path = "fcpyXXXX";
  ASSERT_TRUE(make_unique(names, path));
  EXPECT_EQ("fcpy00fe", path);
  EXPECT_EQ("<missing>", dir.read("missing-target"));
  EXPECT_EQ("the user's", dir.read("FCPY00FE"));
}

TEST(MakeUnique, KeepsTheTemplatesDirectoryAndExtension) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("sub", 0755));
  UniqueNames names{true, 0x0042};
  // The four X's are replaced where they stand, so the extension after them and the directory
  // before them survive, and the file is created inside sub.
  std::string path = "sub/tmplXXXX.ext";
  ASSERT_TRUE(make_unique(names, path));
  EXPECT_EQ("sub/tmpl0042.ext", path);
  EXPECT_EQ("", dir.read("sub/tmpl0042.ext"));
}

TEST(MakeUnique, FailsWithoutChangingThePath) {
  ScratchDirectory dir;
  UniqueNames names{true, 7};
  // No number can help when the directory is missing. The path must keep its X's on failure, so
  // that a caller does not take it for the name of a file that was made.
  std::string path = "nodir/fcpyXXXX";
  EXPECT_FALSE(make_unique(names, path));
  EXPECT_EQ("nodir/fcpyXXXX", path);
}

TEST(MakeUnique, GivesUpWhenEveryNumberIsTaken) {
  ScratchDirectory dir;
  // Takes all 65536 names. The search below starts at 1234, in the middle, so it has to go down
  // past 0000 and round through ffff to the numbers above its start before it may give up.
  for (unsigned n = 0; n <= 0xFFFF; ++n) {
    int fd = open(("fcpy" + hex4(n)).c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // Closed at once, because holding this many files open would run into the usual limit on
    // descriptors.
    close(fd);
  }
  UniqueNames names{true, 0x1234};
  std::string path = "fcpyXXXX";
  EXPECT_FALSE(make_unique(names, path));
  EXPECT_EQ("fcpyXXXX", path);
}

TEST(CopyOver, CopiesWithTheSourcesBitsOverTheTarget) {
  ScratchDirectory dir;
  UniqueNames names;
  ASSERT_EQ(0, mkdir("lib", 0755));
  // Large enough that the copy takes several reads and writes; the fault cases further down rely
  // on the same size to fail a third read and a second write.
  std::string data(200000, 'd');
  dir.write("work.$$$", data);
  dir.write("lib/app.ilf", "old library");
  ASSERT_EQ(0, chmod("work.$$$", 0640));
  // The target's bits differ from the source's, so the 0640 found afterwards can only have come
  // from the source.
  ASSERT_EQ(0, chmod("lib/app.ilf", 0600));
  ASSERT_EQ(0, copy_over(names, "work.$$$", "lib/app.ilf"));
  EXPECT_EQ(data, dir.read("lib/app.ilf"));
  EXPECT_EQ(0640u, mode_of("lib/app.ilf"));
  EXPECT_EQ(data, dir.read("work.$$$"));
  EXPECT_TRUE(copy_files_in("lib").empty());
  EXPECT_TRUE(copy_files_in(".").empty());
}

TEST(CopyOver, MissingSourceChangesNothing) {
  ScratchDirectory dir;
  UniqueNames names;
  dir.write("app.ilf", "old library");
  EXPECT_EQ(-1, copy_over(names, "absent.$$$", "app.ilf"));
  EXPECT_EQ("old library", dir.read("app.ilf"));
  EXPECT_TRUE(copy_files_in(".").empty());
}

// One planted failure: the call numbered nth of this kind, counted from 1, fails with error as its
// errno.
struct CopyFault {
  FaultKind kind;
  long nth;
  int error;
};

TEST(CopyOver, AnyFailureLeavesTargetAndSourceAsTheyWere) {
  // The rows follow the steps of a copy up to the rename that puts it in place. The third read and
  // the second write fail when part of the data is already in the unique file, so they also show
  // that a half-written copy is removed.
  const CopyFault faults[] = {
      {FAULT_OPEN, 1, EACCES},  // the source
      {FAULT_OPEN, 2, ENOSPC},  // creating the unique file
      {FAULT_MODE, 1, EPERM},   // giving it the source's bits
      {FAULT_READ, 1, EIO},     {FAULT_READ, 3, EIO},  {FAULT_WRITE, 1, ENOSPC},
      {FAULT_WRITE, 2, ENOSPC}, {FAULT_FLUSH, 1, EIO}, {FAULT_CLOSE, 1, EIO},
      {FAULT_RENAME, 1, EIO},
  };
  std::string data(200000, 'n');
  for (const CopyFault& f : faults) {
    ScratchDirectory dir;
    UniqueNames names;
    ASSERT_EQ(0, mkdir("lib", 0755));
    dir.write("work.$$$", data);
    dir.write("lib/app.ilf", "old library");
    // Reset after the set-up, so that the count starts with copy_over's own calls. The reset after
    // the call keeps a fault that is still armed from hitting the reads that check the result.
    fault_reset();
    fault_arm(f.kind, f.nth, f.error);
    EXPECT_EQ(-1, copy_over(names, "work.$$$", "lib/app.ilf")) << fault_kind_name(f.kind) << f.nth;
    fault_reset();
    EXPECT_EQ("old library", dir.read("lib/app.ilf")) << fault_kind_name(f.kind) << f.nth;
    EXPECT_EQ(data, dir.read("work.$$$")) << fault_kind_name(f.kind) << f.nth;
    EXPECT_TRUE(copy_files_in("lib").empty()) << fault_kind_name(f.kind) << f.nth;
  }
}

struct SameTextCase {
  const char* src;
  const char* dst;
  long renames;
};

// Equal texts return success without a rename. The second row is compared as text and so goes to
// the host, where POSIX has a rename between two names of the same file succeed and leave the file
// as it is.
TEST(ReplaceFile, TheSameTextDoesNothingLetterCaseCounts) {
  const SameTextCase cases[] = {
      {"work.$$$", "work.$$$", 0},
      {"work.$$$", "./work.$$$", 1},  // a different text, though the same host file
  };
  for (const SameTextCase& c : cases) {
    ScratchDirectory dir;
    UniqueNames names;
    dir.write("work.$$$", "new");
    fault_reset();
    EXPECT_EQ(0, replace_file(names, c.src, c.dst)) << c.dst;
    EXPECT_EQ(c.renames, fault_calls(FAULT_RENAME)) << c.dst;
    EXPECT_EQ("new", dir.read("work.$$$")) << c.dst;
  }
}

// A rename moves no data, yet one flush is expected: on a POSIX host the new directory entry is
// sure to outlast a crash once the directory itself has been flushed.
TEST(ReplaceFile, RenamesOverTheTargetAndFlushesItsDirectory) {
  ScratchDirectory dir;
  UniqueNames names;
  dir.write("ltmp1.$$$", "new library");
  dir.write("app.ilf", "old library");
  fault_reset();
  EXPECT_EQ(0, replace_file(names, "ltmp1.$$$", "app.ilf"));
  EXPECT_EQ("new library", dir.read("app.ilf"));
  EXPECT_EQ(0, file_exists("ltmp1.$$$"));
  EXPECT_EQ(1, fault_calls(FAULT_RENAME));
  EXPECT_EQ(1, fault_calls(FAULT_FLUSH));  // the directory
  EXPECT_TRUE(copy_files_in(".").empty());
}

// The first rename fails as it would between two file systems, so the data goes into a unique file
// in lib and a second rename puts that over the target. The bits 0604 are unlike the target's
// usual ones, so they show that the source's were carried over, and the source is removed at the
// end.
TEST(ReplaceFile, FailedRenameGoesThroughACopy) {
  ScratchDirectory dir;
  UniqueNames names;
  ASSERT_EQ(0, mkdir("lib", 0755));
  dir.write("ltmp1.$$$", "new library");
  dir.write("lib/app.ilf", "old library");
  ASSERT_EQ(0, chmod("ltmp1.$$$", 0604));
  fault_reset();
  fault_arm(FAULT_RENAME, 1, EXDEV);
  EXPECT_EQ(0, replace_file(names, "ltmp1.$$$", "lib/app.ilf"));
  EXPECT_EQ("new library", dir.read("lib/app.ilf"));
  EXPECT_EQ(0604u, mode_of("lib/app.ilf"));
  EXPECT_EQ(0, file_exists("ltmp1.$$$"));
  EXPECT_EQ(2, fault_calls(FAULT_RENAME));
  EXPECT_EQ(2, fault_calls(FAULT_FLUSH));  // the copy, then the directory
  EXPECT_TRUE(copy_files_in("lib").empty());
  fault_reset();
}

// With the directory missing, both the rename and the copy fail. The source is then the one place
// that holds the new contents, so it must not be removed.
TEST(ReplaceFile, FailedCopyKeepsTheSource) {
  ScratchDirectory dir;
  UniqueNames names;
  dir.write("ltmp1.$$$", "new library");
  EXPECT_EQ(-1, replace_file(names, "ltmp1.$$$", "nodir/app.ilf"));
  EXPECT_EQ("new library", dir.read("ltmp1.$$$"));
}

// The work file on disk and the library on a memory file system: the host's rename
// refuses, and the copy goes through a unique file beside the library.
TEST(ReplaceFile, AcrossFileSystemsACopyBesideTheLibraryTakesItsPlace) {
  ScratchDirectory dir;
  UniqueNames names;
  char other[] = "/dev/shm/varc-XXXXXX";
  struct stat here, there;
  // Different device numbers are what make the host refuse a rename. The check comes before
  // mkdtemp, so a skipped test leaves no directory behind.
  if (stat("/dev/shm", &there) != 0 || stat(".", &here) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system beside the scratch directory";
  ASSERT_NE(nullptr, mkdtemp(other));
  std::string library = std::string(other) + "/app.ilf";
  ScratchDirectory::write(library, "old library");
  ASSERT_EQ(0, chmod(library.c_str(), 0600));
  dir.write("ltmp1.$$$", "new library");
  ASSERT_EQ(0, chmod("ltmp1.$$$", 0644));
  fault_reset();
  EXPECT_EQ(0, replace_file(names, "ltmp1.$$$", library));
  EXPECT_EQ("new library", ScratchDirectory::read(library));
  EXPECT_EQ(0644u, mode_of(library));
  EXPECT_EQ(0, file_exists("ltmp1.$$$"));
  EXPECT_EQ(2, fault_calls(FAULT_RENAME));  // the refused one, then the copy's
  EXPECT_TRUE(copy_files_in(other).empty());
  // This directory lies outside the scratch directory, so the test removes it itself.
  EXPECT_EQ(0, system(("rm -rf '" + std::string(other) + "'").c_str()));
}

// The run's work file, its name as temp_name gives it.
std::string work_name() { return temp_name(WORK_FILE_BASE); }

TEST(WorkFile, ReplacesAPlantedLinkWithoutFollowingIt) {
  ScratchDirectory dir;
  dir.write("victim", "precious");
  ASSERT_EQ(0, symlink("victim", work_name().c_str()));
  WorkFile work;
  Diagnostics diagnostics;
  ASSERT_TRUE(create_work_file(work, diagnostics));
  stream_write(work.stream, "new", 3);
  struct stat status;
  // lstat looks at the entry itself. With stat, a link still in place would be followed to victim
  // and reported as a regular file.
  ASSERT_EQ(0, lstat(work_name().c_str(), &status));
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(0600u, status.st_mode & 0777) << "its owner's only while it is written";
  EXPECT_EQ("precious", dir.read("victim"));
  dir.write("app.ilf", "old library");
  testing::internal::CaptureStderr();
  finish_work_file(work, "app.ilf", "app.ilf", diagnostics);
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  EXPECT_EQ(0u, diagnostics.error_count);
  EXPECT_EQ("new", dir.read("app.ilf"));
  EXPECT_EQ("precious", dir.read("victim"));
  EXPECT_EQ("<missing>", dir.read(work_name()));
}

TEST(WorkFile, NameHeldByALiveRunIsLeftAlone) {
  ScratchDirectory dir;
  dir.write(work_name(), "another run's work");
  int other_run = open(work_name().c_str(), O_RDONLY);
  // A flock lock belongs to the open file description, not to the process, so this descriptor
  // conflicts with the one that create_work_file opens and can play the part of another run.
  // Closing it gives up the lock.
  ASSERT_EQ(0, flock(other_run, LOCK_EX));
  WorkFile work;
  Diagnostics diagnostics;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(create_work_file(work, diagnostics));
  EXPECT_EQ("varc: cannot open " + work_name() + "\n", testing::internal::GetCapturedStderr());
  EXPECT_EQ(1u, diagnostics.error_count);
  EXPECT_EQ("another run's work", dir.read(work_name()));
  close(other_run);  // that run has ended: what it left is a leftover now
  Diagnostics next;
  ASSERT_TRUE(create_work_file(work, next));
  // The leftover's text is gone: a name taken over from an ended run starts as an empty file, now
  // locked by this run.
  EXPECT_EQ("", dir.read(work_name()));
  EXPECT_FALSE(lock_free(work_name()));
  dir.write("app.ilf", "old library");
  testing::internal::CaptureStderr();
  finish_work_file(work, "app.ilf", "app.ilf", next);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(lock_free("app.ilf")) << "the lock ends with the replacement";
}

// A failed run, and a run whose work name was given to another file meanwhile: the
// library stays, and no file that is not the run's own is renamed or removed.
TEST(WorkFile, FailedOrDisplacedWorkFileNeverReplacesTheLibrary) {
  for (bool displaced : {false, true}) {
    ScratchDirectory dir;
    dir.write("app.ilf", "old library");
    WorkFile work;
    Diagnostics diagnostics;
    ASSERT_TRUE(create_work_file(work, diagnostics));
    stream_write(work.stream, "new library", 11);
    testing::internal::CaptureStderr();
    if (displaced) {
      dir.write("elsewhere", "not the run's");
      // The name now leads to a different file, while the stream stays open on the run's own,
      // which has lost its name. Writing gives no sign of this, so the ending has to find out
      // whether the name still belongs to the run.
      ASSERT_EQ(0, rename("elsewhere", work_name().c_str()));
    } else {
      report(diagnostics, MSG_NOT_IN_LIBRARY, "gone.prg");  // a diagnostic before the end
    }
    finish_work_file(work, "app.ilf", "app.ilf", diagnostics);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ("old library", dir.read("app.ilf")) << displaced;
    // The first line tells the cause and the second the outcome. In the failed run the cause was
    // already printed by report; in the displaced one it comes from finish_work_file, as no error
    // had been counted before.
    EXPECT_EQ(std::string(displaced ? "varc: cannot replace app.ilf\n"
                                    : "varc: gone.prg not in library\n") +
                  "varc: fatal errors - library not altered\n",
              err);
    EXPECT_EQ(displaced ? "not the run's" : "<missing>", dir.read(work_name()));
  }
}

// The entries of the working directory, sorted, each with what it holds.
std::map<std::string, std::string> entries_here() {
  std::map<std::string, std::string> entries;
  DIR* d = opendir(".");
  while (const dirent* entry = readdir(d)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat status;
    // Links are examined themselves, so a dangling one is listed as a link instead of as a missing
    // file. The map puts the names in order, whatever order readdir gives.
    lstat(name.c_str(), &status);
    // readlink writes no terminator. Zero-filling the array and offering it one byte less than its
    // size keeps the text terminated.
    char target[256] = {};
    if (S_ISLNK(status.st_mode) && readlink(name.c_str(), target, sizeof target - 1) >= 0)
      entries[name] = std::string("<link to ") + target + ">";
    else
      entries[name] = S_ISDIR(status.st_mode) ? "<directory>" : ScratchDirectory::read(name);
  }
  closedir(d);
  return entries;
}

// The name that create_work_file_beside tries first for the prefix "test".
std::string first_beside(const std::string& directory = "") {
  // The directory must end with a slash. The number has four digits here, so the process number
  // 4d2 gives test04d2.$$$, where temp_name would write 4d2 without the zero.
  return directory + "test" + hex4(process_number()) + ".$$$";
}

// A work file beside `target` holding `bytes`, finished with the bits `mode`.
void written_beside(WorkFile& work, const std::string& target, const std::string& bytes,
                    unsigned mode = 0640) {
  // ASSERT_TRUE returns from the function it stands in, which is why this helper returns void. It
  // leaves the stream finished and the file still under its work name, ready for one of the
  // endings.
  ASSERT_TRUE(create_work_file_beside(work, target, "test")) << strerror(errno);
  stream_write(work.stream, bytes.data(), bytes.size());
  ASSERT_TRUE(finish_work_stream(work, mode)) << strerror(errno);
}

TEST(WorkFileBeside, TheFirstFreeNameFromTheProcessNumberDown) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("out", 0755));
  dir.write(first_beside("out/"), "someone's");
  std::string next = "out/test" + hex4((process_number() + 0xFFFF) & 0xFFFF) + ".$$$";
  std::string after = "out/test" + hex4((process_number() + 0xFFFE) & 0xFFFF) + ".$$$";
  // The target itself is passed over too, though nothing is there yet.
  WorkFile work;
  // The first name is taken and the second is the target, so the third is used: a process number
  // of 0001 passes over 0001 and 0000 and takes ffff. The prefix "testing" is cut to its first
  // four characters.
  ASSERT_TRUE(create_work_file_beside(work, next, "testing"));
  EXPECT_EQ(after, work.host);
  struct stat status;
  ASSERT_EQ(0, lstat(after.c_str(), &status));
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(0600u, status.st_mode & 0777) << "its owner's only while it is written";
  EXPECT_FALSE(lock_free(after)) << "held while it is written";
  EXPECT_EQ("someone's", dir.read(first_beside("out/")));
  remove_work_file(work);
  EXPECT_EQ("<missing>", dir.read(after));
  EXPECT_EQ("<missing>", dir.read(next));

  WorkFile nowhere;
  EXPECT_FALSE(create_work_file_beside(nowhere, "nosuch/file", "test"));
  EXPECT_EQ(ENOENT, errno);
}

// A planted link under the first name is passed over, and what it names stays missing.
TEST(WorkFileBeside, NeverThroughALink) {
  ScratchDirectory dir;
  ASSERT_EQ(0, symlink("elsewhere", first_beside().c_str()));
  WorkFile work;
  ASSERT_TRUE(create_work_file_beside(work, "new.dat", "test"));
  EXPECT_NE(first_beside(), work.host);
  EXPECT_EQ("<missing>", dir.read("elsewhere"));
  remove_work_file(work);
}

// How each ending leaves the directory: the entries before, the ending, what it must
// give and the entries after. The work file always holds "new", with the bits 0640.
struct EndingCase {
  const char* what;
  std::map<std::string, std::string> before;  // a value "<link to X>" makes a link
  // True ends the work file with keep_work_file_replacing, false with keep_work_file_as_new.
  bool replacing;
  const char* target;
  WorkFileEnding ending;
  std::map<std::string, std::string> after;
};

void make_entries(const std::map<std::string, std::string>& entries) {
  for (const auto& entry : entries) {
    const std::string& value = entry.second;
    // Reads back the notation that entries_here writes. "<link to gone>" has 14 characters: 9
    // before the name and 1 after it leave the 4 of "gone". The map's order makes the link new.dat
    // before its victim, which works because symlink does not need its target to exist.
    if (value.rfind("<link to ", 0) == 0)
      ASSERT_EQ(0, symlink(value.substr(9, value.size() - 10).c_str(), entry.first.c_str()));
    else if (value == "<directory>")
      ASSERT_EQ(0, mkdir(entry.first.c_str(), 0755));
    else
      ScratchDirectory::write(entry.first, value);
  }
}

TEST(WorkFileEndings, EachEndingLeavesTheTargetOrWhatWasThere) {
  const EndingCase cases[] = {
      {"a new name", {}, false, "new.dat", WORK_FILE_KEPT, {{"new.dat", "new"}}},
      {"a new name that is taken",
       {{"new.dat", "old"}},
       false,
       "new.dat",
       WORK_FILE_NAME_TAKEN,
       {{"new.dat", "old"}}},
      {"a new name that a dangling link takes",
       {{"new.dat", "<link to gone>"}},
       false,
       "new.dat",
       WORK_FILE_NAME_TAKEN,
       {{"new.dat", "<link to gone>"}}},
      {"a new name that a directory takes",
       {{"new.dat", "<directory>"}},
       false,
       "new.dat",
       WORK_FILE_NAME_TAKEN,
       {{"new.dat", "<directory>"}}},
      {"replacing a file",
       {{"new.dat", "old"}},
       true,
       "new.dat",
       WORK_FILE_KEPT,
       {{"new.dat", "new"}}},
      {"replacing where nothing is", {}, true, "new.dat", WORK_FILE_KEPT, {{"new.dat", "new"}}},
      {"replacing a link replaces the link, not what it names",
       {{"victim", "precious"}, {"new.dat", "<link to victim>"}},
       true,
       "new.dat",
       WORK_FILE_KEPT,
       {{"victim", "precious"}, {"new.dat", "new"}}},
      {"replacing a dangling link makes no file where it leads",
       {{"new.dat", "<link to gone>"}},
       true,
       "new.dat",
       WORK_FILE_KEPT,
       {{"new.dat", "new"}}},
      {"replacing a directory is refused",
       {{"new.dat", "<directory>"}},
       true,
       "new.dat",
       WORK_FILE_NOT_RENAMED,
       {{"new.dat", "<directory>"}}},
  };
  for (const EndingCase& c : cases) {
    ScratchDirectory dir;
    make_entries(c.before);
    WorkFile work;
    written_beside(work, c.target, "new");
    WorkFileEnding ending = c.replacing ? keep_work_file_replacing(work, c.target)
                                        : keep_work_file_as_new(work, c.target, 0640);
    EXPECT_EQ(c.ending, ending) << c.what;
    // Compares the whole directory, so it also shows that the work name is gone after a refused
    // ending and that no file appeared where a dangling link leads.
    EXPECT_EQ(c.after, entries_here()) << c.what;
    if (ending == WORK_FILE_KEPT) {
      EXPECT_EQ(0640u, mode_of(c.target)) << c.what;
      EXPECT_TRUE(lock_free(c.target)) << c.what << ": the lock ends with the ending";
    }
    EXPECT_EQ(-1, work.slot) << c.what;
  }
}

// A work file whose name was given to another file meanwhile is neither renamed nor
// removed by either ending: that file is not the run's.
TEST(WorkFileEndings, ADisplacedWorkFileIsLeftToItsOwner) {
  for (bool replacing : {false, true}) {
    ScratchDirectory dir;
    dir.write("new.dat", "old");
    WorkFile work;
    written_beside(work, "new.dat", "new");
    dir.write("elsewhere", "not the run's");
    ASSERT_EQ(0, rename("elsewhere", work.host.c_str()));
    WorkFileEnding ending = replacing ? keep_work_file_replacing(work, "new.dat")
                                      : keep_work_file_as_new(work, "new.dat", 0644);
    EXPECT_EQ(WORK_FILE_DISPLACED, ending) << replacing;
    EXPECT_EQ("old", dir.read("new.dat")) << replacing;
    EXPECT_EQ("not the run's", dir.read(first_beside())) << replacing;
  }
}

// A rename that fails leaves the target as it was and the work file removed, errno
// telling why; so does a failed flush before it.
TEST(WorkFileEndings, AFailedRenameOrFlushLeavesTheTargetAsItWas) {
  for (bool replacing : {false, true}) {
    ScratchDirectory dir;
    // The old file is made for the replacing case alone; with it in place, the other ending would
    // report a taken name and not the failed rename.
    if (replacing) dir.write("new.dat", "old");
    WorkFile work;
    written_beside(work, "new.dat", "new");
    fault_reset();
    fault_arm(FAULT_RENAME, 1, EIO);
    WorkFileEnding ending = replacing ? keep_work_file_replacing(work, "new.dat")
                                      : keep_work_file_as_new(work, "new.dat", 0644);
    // Saved at once, because the calls that follow may change errno.
    int error = errno;
    fault_reset();
    EXPECT_EQ(WORK_FILE_NOT_RENAMED, ending) << replacing;
    EXPECT_EQ(EIO, error) << replacing;
    std::map<std::string, std::string> after;
    if (replacing) after["new.dat"] = "old";
    EXPECT_EQ(after, entries_here()) << replacing;
  }
  ScratchDirectory dir;
  WorkFile work;
  ASSERT_TRUE(create_work_file_beside(work, "new.dat", "test"));
  stream_write(work.stream, "new", 3);
  fault_reset();
  fault_arm(FAULT_FLUSH, 1, EIO);
  // A failed flush makes the finish report failure but still closes the stream and clears the
  // pointer. The work file is then taken away by remove_work_file, not by an ending.
  EXPECT_FALSE(finish_work_stream(work, 0644));
  EXPECT_EQ(EIO, errno);
  fault_reset();
  EXPECT_EQ(nullptr, work.stream) << "closed all the same";
  remove_work_file(work);
  EXPECT_TRUE(entries_here().empty());
}

// Stands in for a host that does not support the operation: EINVAL is what Linux gives when a file
// system cannot do a rename that refuses to replace. It leads to the claim, while the EIO in the
// test above ends as a failed rename.
int cannot_rename_so(const char*, const char*) {
  errno = EINVAL;
  return -1;
}

// A file system that cannot rename only onto a free name: the name is claimed with
// the file's bits and the work file renamed over the claim; a taken name stays.
TEST(WorkFileEndings, AsNewByAClaimWhereTheFileSystemCannotRefuse) {
  ScratchDirectory dir;
  // A copy of the host's table in which a single operation is exchanged. It is static so that the
  // object outlives the test body for as long as its address may be in use.
  static FileSystem claiming = host_file_system();
  claiming.rename_no_replace = cannot_rename_so;
  use_file_system(&claiming);
  WorkFile work;
  written_beside(work, "new.dat", "new");
  EXPECT_EQ(WORK_FILE_KEPT, keep_work_file_as_new(work, "new.dat", 0604));
  WorkFile again;
  written_beside(again, "new.dat", "newer");
  EXPECT_EQ(WORK_FILE_NAME_TAKEN, keep_work_file_as_new(again, "new.dat", 0604));
  use_file_system(nullptr);
  EXPECT_EQ((std::map<std::string, std::string>{{"new.dat", "new"}}), entries_here());
  // The claim was asked for with 0604, but the rename puts the work file in its place, with the
  // 0640 that written_beside gave it.
  EXPECT_EQ(0640u, mode_of("new.dat")) << "the work file's bits, not the claim's";
}

// What the interrupt clean-up removes at each stage of a work file's life: the work
// file from its creation to its ending, whichever it is, and never the file it has
// become nor a file that is not the run's.
TEST(WorkFileRegistry, TheCleanUpRemovesWorkFilesAndNothingElse) {
  ScratchDirectory dir;
  dir.write("kept.dat", "old");
  WorkFile varc_work;
  Diagnostics diagnostics;
  ASSERT_TRUE(create_work_file(varc_work, diagnostics));
  WorkFile created, finished;
  ASSERT_TRUE(create_work_file_beside(created, "a.dat", "test"));
  written_beside(finished, "b.dat", "b");
  WorkFile replaced, made_new;
  written_beside(replaced, "kept.dat", "kept");
  ASSERT_EQ(WORK_FILE_KEPT, keep_work_file_replacing(replaced, "kept.dat"));
  written_beside(made_new, "c.dat", "c");
  ASSERT_EQ(WORK_FILE_KEPT, keep_work_file_as_new(made_new, "c.dat", 0644));
  WorkFile removed;
  written_beside(removed, "d.dat", "d");
  // Noted before the removal, so the test does not depend on what the work file's host holds
  // afterwards. Another file is then put under this name to show that the clean-up has forgotten
  // it.
  std::string removed_name = removed.host;
  remove_work_file(removed);
  dir.write(removed_name, "another run's, under a name this run let go");
  EXPECT_EQ(6u, entries_here().size());  // three work files, and three that are not

  remove_work_files_in_signal_handler();
  EXPECT_EQ((std::map<std::string, std::string>{
                {"kept.dat", "kept"},
                {"c.dat", "c"},
                {removed_name, "another run's, under a name this run let go"}}),
            entries_here());
  // The run's own view of them ends as usual; there is nothing left to remove.
  stream_close(varc_work.stream);
  varc_work.stream = nullptr;
  // The clean-up has already deleted these three files, so the removal has to cope with names that
  // are gone. The count of three afterwards shows that it took nothing else with it.
  for (WorkFile* work : {&varc_work, &created, &finished}) remove_work_file(*work);
  EXPECT_EQ(3u, entries_here().size());
}

// A work file that could not be made is not the run's, and the clean-up leaves the
// file of that name alone.
TEST(WorkFileRegistry, ANameThatAnotherRunHoldsIsNotTheRuns) {
  ScratchDirectory dir;
  dir.write(work_name(), "another run's work");
  int other_run = open(work_name().c_str(), O_RDONLY);
  ASSERT_EQ(0, flock(other_run, LOCK_EX));
  WorkFile work;
  Diagnostics diagnostics;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(create_work_file(work, diagnostics));
  testing::internal::GetCapturedStderr();
  // Runs while the other lock is still held, right after the refused creation. Had that attempt
  // left the name registered, the other run's file would be deleted here.
  remove_work_files_in_signal_handler();
  close(other_run);
  EXPECT_EQ("another run's work", dir.read(work_name()));
}

}  // namespace

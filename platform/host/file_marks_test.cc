/*
 * Marks real files in a scratch directory, makes one change to each, and checks whether
 * file_still_marked notices it. The bare names "f" and "g" go straight to stat, chmod and rename,
 * so the scratch directory has to be the working directory while a case runs. Each case starts
 * with a directory and a file of its own, so no change carries over to the next.
 */
#include "platform/host/file_marks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "tests/host_scratch_directory.h"
#include "tests/host_streams.h"

namespace {

// The mark holds copies, so it stays usable after the stream is closed. A file that does not open
// gives an unknown mark, which the caller's ASSERT_TRUE reports.
FileMark mark_of(const char* name) {
  Stream* s = open_host_read(name);
  if (s == nullptr) return FileMark{};
  FileMark mark = stream_file_mark(s);
  stream_close(s);
  return mark;
}

// Sets the modification time of `name` to `nanoseconds` past a whole second.
void set_modified(const char* name, long nanoseconds) {
  struct stat status;
  ASSERT_EQ(0, stat(name, &status));
  // The access time and the whole seconds are written back as they were, so of the two times set
  // only the nanoseconds of the modification time move.
  struct timespec times[2] = {status.st_atim, status.st_mtim};
  times[1].tv_nsec = nanoseconds;
  ASSERT_EQ(0, utimensat(AT_FDCWD, name, times, 0));
}

// A file still carries its mark until anything about it changes: its bytes (even
// with the size kept), its times, its mode, the file behind the name, or its being.
TEST(FileMarks, AnyChangeOfTheFileIsSeen) {
  struct Change {
    const char* what;
    std::function<void()> make;
    bool still_marked;
  };
  const Change changes[] = {
      {"nothing", [] {}, true},
      {"read again", [] { HostScratchDirectory::read("f"); }, true},
      {"grown", [] { HostScratchDirectory::write("f", "0123456789+"); }, false},
      {"the same size, another modification time",
       [] {
         // Ten bytes again, as in the first write, so the size cannot give the change away.
         HostScratchDirectory::write("f", "9876543210");
         set_modified("f", 123456789);
       },
       false},
      {"touched to another nanosecond", [] { set_modified("f", 987654321); }, false},
      {"its mode", [] { chmod("f", 0600); }, false},
      {"another file renamed over it",
       [] {
         // The same ten bytes as "f" holds, so neither size nor content differs; it is the inode
         // and the times that show another file.
         HostScratchDirectory::write("g", "0123456789");
         rename("g", "f");
       },
       false},
      {"removed", [] { unlink("f"); }, false},
  };
  for (const Change& change : changes) {
    HostScratchDirectory dir;
    dir.write("f", "0123456789");
    // A fixed start value, so that the 123456789 and 987654321 set by the changes are sure to
    // differ from it, however coarse the file system's clock is.
    set_modified("f", 500);
    FileMark mark = mark_of("f");
    ASSERT_TRUE(mark.known) << change.what;
    EXPECT_EQ(10, mark.size);
    change.make();
    EXPECT_EQ(change.still_marked, file_still_marked(mark)) << change.what;
  }
}

TEST(FileMarks, OnlyARegularFileReadHasAMark) {
  HostScratchDirectory dir;
  EXPECT_FALSE(file_still_marked(FileMark{})) << "nothing to compare with";
  Stream* written = open_host_write("w");
  ASSERT_NE(nullptr, written);
  EXPECT_FALSE(stream_file_mark(written).known);
  stream_close(written);
}

}  // namespace

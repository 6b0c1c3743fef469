#include "platform/dos/host_path_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/host/faults_control.h"
#include "tests/rewrite_support.h"
#include "tests/scratch_directory.h"

namespace {

TEST(HostPathFiles, ExclusiveCreationNeverGoesThroughALink) {
  ScratchDirectory dir;
  dir.write("taken", "keep");
  ASSERT_EQ(0, symlink("target", "dangling"));
  ASSERT_EQ(0, symlink("taken", "link"));
  for (const char* name : {"taken", "dangling", "link"}) {
    errno = 0;
    EXPECT_EQ(nullptr, create_exclusive_at(name, 0600)) << name;
    EXPECT_EQ(EEXIST, errno) << name;
  }
  EXPECT_EQ("<missing>", dir.read("target"));
  EXPECT_EQ("keep", dir.read("taken"));
  Stream* w = create_exclusive_at("fresh", 0600);
  ASSERT_NE(nullptr, w);
  EXPECT_EQ(0, stream_close(w));
  struct stat status;
  ASSERT_EQ(0, lstat("fresh", &status));
  EXPECT_EQ(0600u, status.st_mode & 0777);
}

// Exact names only: a file whose name matches another way is never the one meant.
TEST(HostPathFiles, NamesAreTakenAsTheyAreWritten) {
  ScratchDirectory dir;
  dir.write("ltmp7530.$$$old", "the user's");  // its DOS name is LTMP7530.$$$
  dir.write("Work", "the user's too");
  EXPECT_EQ(0, exists_at("ltmp7530.$$$"));
  EXPECT_EQ(0, exists_at("work"));
  EXPECT_EQ(0, remove_unless_locked_at("ltmp7530.$$$"));
  EXPECT_EQ(-1, remove_at("work"));
  EXPECT_EQ("the user's", dir.read("ltmp7530.$$$old"));
  EXPECT_EQ("the user's too", dir.read("Work"));
}

// A rename onto a free name only: never over an entry that is there, a dangling link
// included, and then under the exact name.
TEST(HostPathFiles, RenameToANewNameNeverReplaces) {
  ScratchDirectory dir;
  dir.write("work", "new library");
  dir.write("taken", "the user's");
  ASSERT_EQ(0, symlink("nowhere", "dangling"));
  for (const char* name : {"taken", "dangling"}) {
    errno = 0;
    EXPECT_EQ(-1, rename_new_at("work", name)) << name;
    EXPECT_EQ(EEXIST, errno) << name;
  }
  EXPECT_EQ("the user's", dir.read("taken"));
  EXPECT_EQ("<missing>", dir.read("nowhere"));
  EXPECT_EQ(0, rename_new_at("work", "TAKEN"));
  EXPECT_EQ("new library", dir.read("TAKEN"));
  EXPECT_EQ("the user's", dir.read("taken"));
  EXPECT_EQ("<missing>", dir.read("work"));
}

TEST(HostPathFiles, EntryHeldLockedIsNotRemovedAsALeftover) {
  ScratchDirectory dir;
  dir.write("held", "another run's work");
  int other_run = open("held", O_RDONLY);
  ASSERT_EQ(0, flock(other_run, LOCK_EX));
  errno = 0;
  EXPECT_EQ(-1, remove_unless_locked_at("held"));
  EXPECT_EQ(EBUSY, errno);
  EXPECT_EQ("another run's work", dir.read("held"));
  close(other_run);  // that run has ended: what it left is a leftover now
  EXPECT_EQ(0, remove_unless_locked_at("held"));
  EXPECT_EQ("<missing>", dir.read("held"));
  EXPECT_EQ(0, remove_unless_locked_at("held")) << "a free name";
}

TEST(HostPathFiles, LockOutlastsTheStreamUntilReleased) {
  ScratchDirectory dir;
  Stream* w = create_exclusive_at("locked", 0600);
  ASSERT_NE(nullptr, w);
  int lock = stream_try_lock(w);
  ASSERT_GE(lock, 0);
  EXPECT_FALSE(lock_free("locked"));
  EXPECT_EQ(0, stream_close(w));
  EXPECT_FALSE(lock_free("locked")) << "the lock must outlast the stream";
  release_lock(lock);
  EXPECT_TRUE(lock_free("locked"));
}

TEST(HostPathFiles, IdentityOnlyWhileTheNameHoldsTheFile) {
  ScratchDirectory dir;
  dir.write("made", "x");
  Stream* s = open_read_at("made");
  ASSERT_NE(nullptr, s);
  FileIdentity identity = stream_identity(s);
  stream_close(s);
  ASSERT_TRUE(identity.known);
  EXPECT_EQ(1, has_identity_at("made", identity));
  EXPECT_EQ(0, has_identity_at("MADE", identity)) << "no lookup";
  dir.write("other", "y");
  ASSERT_EQ(0, link("made", "same-file"));
  ASSERT_EQ(0, symlink("made", "link"));
  EXPECT_EQ(1, has_identity_at("same-file", identity));
  EXPECT_EQ(0, has_identity_at("link", identity)) << "a link is not followed";
  EXPECT_EQ(0, has_identity_at("other", identity));
  ASSERT_EQ(0, rename("other", "made"));
  EXPECT_EQ(0, has_identity_at("made", identity));
  EXPECT_EQ(0, has_identity_at("same-file", FileIdentity{}));
}

// A stream's file is found under any name or link that reaches it, and under no
// other name: a copy of its bytes is another file.
TEST(HostPathFiles, StreamIsTheFileOfEveryNameThatReachesIt) {
  ScratchDirectory dir;
  dir.write("app.ilf", "library");
  dir.write("copy.ilf", "library");
  ASSERT_EQ(0, mkdir("sub", 0755));
  ASSERT_EQ(0, symlink("../app.ilf", "sub/link.ilf"));
  ASSERT_EQ(0, link("app.ilf", "hard.ilf"));
  Stream* library = open_read_at("app.ilf");
  ASSERT_NE(nullptr, library);
  const struct {
    const char* host;
    int same;
  } cases[] = {{"app.ilf", 1},  {"./app.ilf", 1}, {"sub/link.ilf", 1}, {"hard.ilf", 1},
               {"copy.ilf", 0}, {"sub", 0},       {"nosuch.ilf", 0},   {"APP.ILF", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.same, stream_is_file_at(library, c.host)) << c.host;
  stream_close(library);
}

// An entry is what it is by itself: a link to a file or to nowhere is a link, and
// only a regular file's bits are told.
TEST(HostPathFiles, EntryKindDoesNotFollowALink) {
  ScratchDirectory dir;
  dir.write("file", "");
  ASSERT_EQ(0, chmod("file", 0640));
  ASSERT_EQ(0, mkdir("dir", 0755));
  ASSERT_EQ(0, symlink("file", "link"));
  ASSERT_EQ(0, symlink("nowhere", "dangling"));
  ASSERT_EQ(0, mkfifo("fifo", 0644));
  const struct {
    const char* name;
    EntryKind kind;
  } cases[] = {{"file", ENTRY_REGULAR},  {"dir", ENTRY_DIRECTORY}, {"link", ENTRY_LINK},
               {"dangling", ENTRY_LINK}, {"fifo", ENTRY_OTHER},    {"missing", ENTRY_MISSING}};
  for (const auto& c : cases) {
    EntryKind kind = ENTRY_OTHER;
    unsigned mode = 0;
    EXPECT_EQ(0, entry_kind_at(c.name, &kind, &mode)) << c.name;
    EXPECT_EQ(c.kind, kind) << c.name;
    if (c.kind == ENTRY_REGULAR) {
      EXPECT_EQ(0640u, mode);
    }
  }
  EntryKind kind;
  unsigned mode;
  EXPECT_EQ(-1, entry_kind_at("file/below", &kind, &mode));
  EXPECT_EQ(ENOTDIR, errno);
}

// A failure path's removal of a file the run made: the file goes while the name holds
// it, and also while the host cannot tell what the name holds, however long that lasts;
// a file known to be another one stays.
TEST(HostPathFiles, OwnFileRemovedUnlessKnownToBeAnother) {
  struct {
    const char* what;
    bool replaced;     // another file took the name after the identity was taken
    bool known;        // the identity was taken at all
    FaultSpan status;  // how long the status calls fail, from the first one on
    bool fails;        // whether they fail at all
    bool removed;
  } const cases[] = {
      {"the name holds the file", false, true, FAULT_ONCE, false, true},
      {"another file took the name", true, true, FAULT_ONCE, false, false},
      {"the identity was never known", false, false, FAULT_ONCE, false, false},
      {"the host cannot tell once", false, true, FAULT_ONCE, true, true},
      {"the host cannot tell from then on", false, true, FAULT_FROM_THEN_ON, true, true},
      {"another file, status failing once", true, true, FAULT_ONCE, true, false},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    dir.write("ltmp1.$$$", "the run's");
    Stream* s = open_read_at("ltmp1.$$$");
    ASSERT_NE(nullptr, s) << c.what;
    FileIdentity identity = c.known ? stream_identity(s) : FileIdentity{};
    stream_close(s);
    if (c.replaced) {
      dir.write("other", "someone's");
      ASSERT_EQ(0, rename("other", "ltmp1.$$$")) << c.what;
    }
    fault_reset();
    if (c.fails) fault_arm(FAULT_STATUS, 1, EIO, c.status);
    int result = remove_own_at("ltmp1.$$$", identity);
    fault_reset();
    EXPECT_EQ(c.removed ? 0 : -1, result) << c.what;
    std::string left = c.replaced ? "someone's" : "the run's";
    EXPECT_EQ(c.removed ? "<missing>" : left, dir.read("ltmp1.$$$")) << c.what;
  }
}

TEST(HostPathFiles, FinalTargetFollowsEveryLink) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("libs", 0755));
  dir.write("libs/app.ilf", "library");
  ASSERT_EQ(0, symlink("libs/app.ilf", "near"));
  ASSERT_EQ(0, symlink("../near", "libs/back"));
  ASSERT_EQ(0, symlink((dir.path() + "/libs/back").c_str(), "far"));
  ASSERT_EQ(0, symlink("missing.ilf", "dangling"));
  ASSERT_EQ(0, symlink("loop", "loop"));
  std::string target;
  ASSERT_TRUE(final_target_at("near", target));
  EXPECT_EQ("libs/app.ilf", target);
  ASSERT_TRUE(final_target_at("far", target));
  EXPECT_EQ(dir.path() + "/libs/../libs/app.ilf", target);
  ASSERT_TRUE(final_target_at("dangling", target));
  EXPECT_EQ("missing.ilf", target) << "a new file is made where the link points";
  ASSERT_TRUE(final_target_at("plain.ilf", target));
  EXPECT_EQ("plain.ilf", target);
  EXPECT_FALSE(final_target_at("loop", target));
  EXPECT_EQ(ELOOP, errno);
}

}  // namespace

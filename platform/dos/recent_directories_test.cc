#include "platform/dos/recent_directories.h"

#include <gtest/gtest.h>

#include <string>

namespace {

ResolvedDirectory resolved(const std::string& dos, const std::string& host, bool valid = true,
                           bool shell = false) {
  ResolvedDirectory directory;
  directory.dos = dos;
  directory.walk.host = host;
  directory.changes = 7;
  directory.valid = valid;
  directory.shell = shell;
  return directory;
}

// What the directory part of `dos_path` (its first `length` characters) finds, by its
// host directory, "<none>" when nothing is remembered for it.
std::string found(RecentDirectories& recent, const char* dos_path, size_t length,
                  unsigned long changes = 7, bool shell = false) {
  ResolvedDirectory* directory = recent_directory(recent, dos_path, length, shell, changes);
  return directory != nullptr ? directory->walk.host : "<none>";
}

// A directory is found by exactly its own DOS text, while the listings stand as they
// stood when it was resolved, and only when it was resolved through listings.
TEST(RecentDirectories, FindOnlyTheSameTextWhileTheListingsStandStill) {
  RecentDirectories recent;
  remember_directory(recent, resolved("SRC\\", "src"));
  remember_directory(recent, resolved("C:\\WORK\\", "/work"));
  remember_directory(recent, resolved("LOCKED\\", "locked", false));
  const struct {
    const char* path;
    size_t length;
    unsigned long changes;
    const char* host;
  } cases[] = {
      {"SRC\\MAIN.PRG", 4, 7, "src"},    {"C:\\WORK\\X", 8, 7, "/work"},
      {"SRC\\MAIN.PRG", 3, 7, "<none>"},  // "SRC": another text
      {"SRC\\SUB\\X", 8, 7, "<none>"},    // a longer directory part
      {"src\\MAIN.PRG", 4, 7, "<none>"},  // the text is compared as it is
      {"SRC\\MAIN.PRG", 4, 8, "<none>"},  // the tool changed a listing since
      {"LOCKED\\X", 7, 7, "<none>"},      // found without a listing: not reused
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.host, found(recent, c.path, c.length, c.changes)) << c.path << " " << c.length;
}

// The same text names one directory as a DOS path and another as the shell reads it
// (a ".." at a drive's root stays there only in the first): each finds only its own.
TEST(RecentDirectories, ShellPathsAndDosPathsFindOnlyTheirOwn) {
  RecentDirectories recent;
  remember_directory(recent, resolved("../", "/srv/d"));
  remember_directory(recent, resolved("../", "/work", true, true));
  EXPECT_EQ("/srv/d", found(recent, "../x", 3));
  EXPECT_EQ("/work", found(recent, "../x", 3, 7, true));
  RecentDirectories dos_only;
  remember_directory(dos_only, resolved("../", "/srv/d"));
  EXPECT_EQ("<none>", found(dos_only, "../x", 3, 7, true));
  RecentDirectories shell_only;
  remember_directory(shell_only, resolved("../", "/work", true, true));
  EXPECT_EQ("<none>", found(shell_only, "../x", 3));
}

// Each directory remembered takes the place of the one remembered longest ago.
TEST(RecentDirectories, TheOldestGivesWay) {
  RecentDirectories recent;
  const char* dos[] = {"A\\", "B\\", "C\\", "D\\", "E\\", "F\\"};
  for (const char* text : dos) {
    ResolvedDirectory& kept = remember_directory(recent, resolved(text, text));
    EXPECT_EQ(text, kept.dos);
  }
  // Four are remembered: the last four.
  EXPECT_EQ("<none>", found(recent, "A\\", 2));
  EXPECT_EQ("<none>", found(recent, "B\\", 2));
  for (const char* text : {"C\\", "D\\", "E\\", "F\\"}) EXPECT_EQ(text, found(recent, text, 2));
}

}  // namespace

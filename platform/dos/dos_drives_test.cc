#include "platform/dos/dos_drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/host/faults_control.h"
#include "tests/host_scratch_directory.h"

namespace {

// The working directory as the host names it, every link resolved: what the current
// place is measured against.
std::string physical_cwd() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

std::string directory_of(const DriveTable& table, int drive) {
  const std::string* directory = drive_directory(table, drive);
  return directory != nullptr ? *directory : "<none>";
}

// A drive table made afresh and mapped by `text`, as the tool maps it at its start.
DriveTable mapped_by(const std::string& text, std::vector<std::string>* invalid = nullptr) {
  DriveTable table;
  std::vector<std::string> refused = map_drives(table, text.c_str());
  if (invalid != nullptr) *invalid = refused;
  return table;
}

TEST(MapDrives, EachEntryMapsALetterOnce) {
  HostScratchDirectory dir;
  ASSERT_EQ(0, mkdir("a", 0755));
  ASSERT_EQ(0, mkdir("b", 0755));
  const std::string a = dir.path() + "/a", b = dir.path() + "/b";
  struct Case {
    std::string text;
    std::vector<std::string> invalid;
    std::string c, d, e;  // the directories of C, D and E afterwards
  };
  const Case cases[] = {
      {"D=" + a, {}, "/", a, "<none>"},
      {"d=" + a + "//", {}, "/", a, "<none>"},
      // A letter mapped twice: the later entry is refused, the first stands.
      {"D=" + a + ";D=" + b, {"D=" + b}, "/", a, "<none>"},
      {"D=" + a + ";d=" + a, {"d=" + a}, "/", a, "<none>"},
      {"C=" + a + ";C=/", {"C=/"}, a, "<none>", "<none>"},
      // An entry that mapped nothing leaves its letter free for a later one.
      {"D=/no/such/directory;D=" + b, {"D=/no/such/directory"}, "/", b, "<none>"},
      // Two letters may share one directory.
      {"D=" + a + ";E=" + a, {}, "/", a, a},
      {"D:" + a + ";;E=" + b, {"D:" + a}, "/", "<none>", b},
      {"E=relative;E=" + b + ";E=" + a, {"E=relative", "E=" + a}, "/", "<none>", b},
  };
  for (const Case& c : cases) {
    std::vector<std::string> invalid;
    DriveTable table = mapped_by(c.text, &invalid);
    EXPECT_EQ(c.invalid, invalid) << c.text;
    EXPECT_EQ(c.c, directory_of(table, 2)) << c.text;
    EXPECT_EQ(c.d, directory_of(table, 3)) << c.text;
    EXPECT_EQ(c.e, directory_of(table, 4)) << c.text;
  }
}

// The current drive is the mapped drive whose directory holds the working directory,
// the deepest when several do, matched as files (so through a link too); C otherwise,
// which lies on no drive when C is mapped elsewhere.
TEST(CurrentPlace, IsTheDeepestMappedDirectoryThatHoldsTheWorkingDirectory) {
  HostScratchDirectory dir;
  ASSERT_EQ(0, mkdir("app", 0755));
  ASSERT_EQ(0, mkdir("app/src", 0755));
  ASSERT_EQ(0, mkdir("app/src/lib", 0755));
  ASSERT_EQ(0, mkdir("other", 0755));
  ASSERT_EQ(0, symlink("app", "alias"));
  const std::string root = physical_cwd();
  const std::string app = root + "/app";
  struct Case {
    std::string text;
    const char* cwd;
    int drive;
    std::string below;
    bool known;
  };
  const Case cases[] = {
      {"D=" + app, "app/src/lib", 3, "src/lib", true},
      {"D=" + app, "app", 3, "", true},
      {"D=" + app + ";E=" + app + "/src", "app/src/lib", 4, "lib", true},
      {"E=" + app + "/src;D=" + app, "app/src/lib", 4, "lib", true},
      {"D=" + root + "/alias", "app/src", 3, "src", true},
      {"D=" + app, "other", 2, root.substr(1) + "/other", true},
      {"D=/", "app", 3, root.substr(1) + "/app", true},
      {"C=" + app, "app/src", 2, "src", true},
      {"C=" + app, "other", 2, "", false},
  };
  for (const Case& c : cases) {
    DriveTable table = mapped_by(c.text);
    ASSERT_EQ(0, chdir(c.cwd));
    const CurrentPlace& place = current_place(table);
    EXPECT_EQ(c.drive, place.drive) << c.text << " in " << c.cwd;
    EXPECT_EQ(c.below, place.below) << c.text << " in " << c.cwd;
    EXPECT_EQ(c.known, place.known) << c.text << " in " << c.cwd;
    ASSERT_EQ(0, chdir(root.c_str()));
  }
}

// A host path lies on the drive that holds it, as the host reads the path: its ".."
// steps are the host's, so a path that climbs out of a mapped directory is not on
// that drive; C takes whatever no mapped drive holds while C is the host's root.
TEST(HostPathDrive, IsTheDriveThatHoldsThePathAsTheHostReadsIt) {
  HostScratchDirectory dir;
  for (const char* made : {"app", "app/src", "c", "outside"}) ASSERT_EQ(0, mkdir(made, 0755));
  ASSERT_EQ(0, symlink("app", "alias"));
  const std::string root = physical_cwd();
  const std::string app = root + "/app";
  const std::string rest = root.substr(1);  // the root as C's rest
  struct Case {
    std::string host;
    int drive;
    std::string below;
  };
  {
    const DriveTable table = mapped_by("D=" + app);
    const Case cases[] = {
        {app + "/src/x.prg", 3, "src/x.prg"},
        {app, 3, ""},
        {app + "/", 3, ""},
        {app + "//src", 3, "src"},
        {app + "/no/such/dir/x", 3, "no/such/dir/x"},
        {root + "/alias/src/x", 3, "src/x"},
        {app + "/src/../../app/x", 3, "x"},
        {app + "/../outside/x", 2, rest + "/app/../outside/x"},
        {root + "/application/x", 2, rest + "/application/x"},
        {"/", 2, ""},
    };
    for (const Case& c : cases) {
      std::string below = "untouched";
      EXPECT_EQ(c.drive, host_path_drive(table, c.host.c_str(), below)) << c.host;
      EXPECT_EQ(c.below, below) << c.host;
    }
  }
  {
    const DriveTable table = mapped_by("C=" + root + "/c;D=" + app);
    const Case cases[] = {
        {app + "/x", 3, "x"},          {root + "/c/x", 2, "x"},       {app + "/../c/y", 2, "y"},
        {root + "/outside/x", -1, ""}, {app + "/../outside", -1, ""}, {"/", -1, ""},
    };
    for (const Case& c : cases) {
      std::string below;
      EXPECT_EQ(c.drive, host_path_drive(table, c.host.c_str(), below)) << c.host;
      if (c.drive >= 0) {
        EXPECT_EQ(c.below, below) << c.host;
      }
    }
  }
  // Without a mapping every host path is C's, and the host is asked nothing.
  fault_reset();
  std::string below;
  EXPECT_EQ(2, host_path_drive(DriveTable{}, "//a/../b", below));
  EXPECT_EQ("a/../b", below);
  EXPECT_EQ(0, fault_calls(FAULT_STATUS));
  fault_reset();
}

}  // namespace

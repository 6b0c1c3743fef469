// Drive mapping (VARC_DRIVES): a project mapped as drive D builds the same library
// byte for byte wherever it lies on the host, works from a host directory far deeper
// than the 63 characters DOS gives the current directory, and is found by drive
// letter; an entry that maps nothing is reported and the run alters nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/rewrite_support.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"
#include "tests/varcdump_run.h"

namespace {

const Environment FIXED = {"SOURCE_DATE_EPOCH=573747429", "TZ=GMT0"};
const std::vector<std::string> SOURCES = {"chart.prg", "invoice.prg", "logo.frm", "menu.prg",
                                          "orders.prg"};

// Makes the directories of `path` (relative to the working directory) and copies the
// example sources into its src/; returns the project's absolute host path.
std::string checkout(const std::string& path) {
  std::string made;
  for (size_t at = 0; at != std::string::npos;) {
    size_t next = path.find('/', at);
    made = path.substr(0, next);
    mkdir(made.c_str(), 0755);
    at = next == std::string::npos ? next : next + 1;
  }
  mkdir((path + "/src").c_str(), 0755);
  for (const std::string& name : SOURCES)
    ScratchDirectory::write(path + "/src/" + name,
                            ScratchDirectory::read(examples_directory() + "/src/" + name));
  char cwd[4096];
  return std::string(getcwd(cwd, sizeof cwd)) + "/" + path;
}

// `u app` of the sources from the project's src/, with `environment`.
VarcRun update_in(const std::string& project, const Environment& environment) {
  std::vector<std::string> args = {"u", "app"};
  args.insert(args.end(), SOURCES.begin(), SOURCES.end());
  char back[4096];
  EXPECT_NE(nullptr, getcwd(back, sizeof back));
  EXPECT_EQ(0, chdir((project + "/src").c_str()));
  VarcRun run = run_varc(args, environment);
  EXPECT_EQ(0, chdir(back));
  return run;
}

Environment mapped(const std::string& project) {
  Environment environment = FIXED;
  environment.push_back("VARC_DRIVES=D=" + project);
  return environment;
}

TEST(DriveMapping, TwoCheckoutsGiveByteIdenticalLibraries) {
  ScratchDirectory dir;
  std::string one = checkout("one/app");
  std::string other = checkout("elsewhere/much/deeper/app");
  VarcRun first = update_in(one, mapped(one));
  VarcRun second = update_in(other, mapped(other));
  ASSERT_EQ("", first.err);
  ASSERT_EQ("", second.err);
  std::string library = dir.read(one + "/src/app.ilf");
  ASSERT_TRUE(parse_library(library).ok);
  EXPECT_EQ(library, dir.read(other + "/src/app.ilf"));
  EXPECT_EQ(first.out, second.out);
  // Without the mapping the seeds come from two different paths.
  unlink((one + "/src/app.ilf").c_str());
  unlink((other + "/src/app.ilf").c_str());
  ASSERT_EQ("", update_in(one, FIXED).err);
  ASSERT_EQ("", update_in(other, FIXED).err);
  EXPECT_NE(dir.read(one + "/src/app.ilf"), dir.read(other + "/src/app.ilf"));
}

TEST(DriveMapping, AWorkingDirectoryFarPast63CharactersWorks) {
  ScratchDirectory dir;
  std::string project = checkout(std::string(40, 'p') + "/" + std::string(40, 'q') + "/app");
  VarcRun unmapped = update_in(project, FIXED);
  EXPECT_EQ(1, unmapped.status);
  EXPECT_NE(std::string::npos, unmapped.err.find("varc: cannot open C:\\")) << unmapped.err;
  EXPECT_EQ("<missing>", dir.read(project + "/src/app.ilf"));
  VarcRun run = update_in(project, mapped(project));
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0, run.status);
  ParsedLibrary library = parse_library(dir.read(project + "/src/app.ilf"));
  ASSERT_TRUE(library.ok);
  EXPECT_EQ(SOURCES.size(), library.entries.size());
}

// Paths by drive letter: the mapped drive's root, another drive's root, no drive.
TEST(DriveMapping, DriveLettersNameTheMappedDirectories) {
  ScratchDirectory dir;
  std::string project = checkout("app");
  ASSERT_EQ("", update_in(project, mapped(project)).err);
  Environment environment = mapped(project);
  VarcRun listed = run_varc({"t", "D:\\SRC\\APP"}, environment);
  EXPECT_EQ("", listed.err);
  EXPECT_NE(std::string::npos, listed.out.find("  menu.prg\n"));
  VarcRun from_root = run_varc({"t", "d:/src/app"}, environment);
  EXPECT_EQ(listed.out, from_root.out);
  VarcRun unmapped = run_varc({"t", "E:\\SRC\\APP"}, environment);
  EXPECT_EQ("varc: cannot open e:\\src\\app.ilf\n", unmapped.err);
  EXPECT_EQ(1, unmapped.status);
  VarcRun dumped = run_varcdump({"D:\\SRC\\APP"}, environment);
  EXPECT_EQ("", dumped.err);
  EXPECT_EQ(0, dumped.status);
  EXPECT_NE(std::string::npos, dumped.out.find("menu.prg"));
}

// A source named by its host path is the same DOS path as when it is named inside the
// project, so it gives the same member and seed: the library is byte for byte the one
// made from the relative names, and so is one made from a host-path pattern.
TEST(DriveMapping, HostPathsGiveTheSameLibraryAsNamesTypedInsideTheProject) {
  ScratchDirectory dir;
  std::string project = checkout("app");
  ASSERT_EQ("", update_in(project, mapped(project)).err);
  const std::string relative = dir.read(project + "/src/app.ilf");
  ASSERT_TRUE(parse_library(relative).ok);
  const struct {
    std::vector<std::string> names;
  } cases[] = {
      {{project + "/src/chart.prg", project + "/src/invoice.prg", project + "/src/logo.frm",
        project + "/src/menu.prg", project + "/src/orders.prg"}},
      {{project + "/src/*.prg", project + "/src/*.frm"}},
      {{project + "/src/../src/*.prg", project + "//src/logo.frm"}},
  };
  for (const auto& c : cases) {
    unlink((project + "/src/app.ilf").c_str());
    std::vector<std::string> args = {"u", "app"};
    args.insert(args.end(), c.names.begin(), c.names.end());
    ASSERT_EQ(0, chdir((project + "/src").c_str()));
    VarcRun run = run_varc(args, mapped(project));
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    EXPECT_EQ("", run.err) << c.names[0];
    EXPECT_TRUE(relative == dir.read(project + "/src/app.ilf")) << c.names[0];
  }
  // varcdump finds the library by its host path as varc does.
  VarcRun dumped = run_varcdump({project + "/src/app"}, mapped(project));
  EXPECT_EQ("", dumped.err);
  EXPECT_NE(std::string::npos, dumped.out.find("menu.prg"));
}

// In a project far below the host's root, whose host paths are far past the 79
// characters of a DOS path, a source and the library named by their host paths are
// their short DOS paths: the library is the one the relative names make.
TEST(DriveMapping, HostPathsPastTheLimitsWorkInADeepProject) {
  ScratchDirectory dir;
  std::string project = checkout(std::string(40, 'p') + "/" + std::string(40, 'q') + "/app");
  ASSERT_GT(project.size() + strlen("/src/invoice.prg"), 79u);
  ASSERT_EQ("", update_in(project, mapped(project)).err);
  const std::string relative = dir.read(project + "/src/app.ilf");
  ASSERT_TRUE(parse_library(relative).ok);
  ASSERT_EQ(0, chdir(project.c_str()));  // D:\, the library named by its host path
  VarcRun run =
      run_varc({"u", project + "/src/other", project + "/src/*.prg", project + "/src/logo.frm"},
               mapped(project));
  ASSERT_EQ(0, chdir(dir.path().c_str()));
  EXPECT_EQ("", run.err);
  EXPECT_TRUE(relative == dir.read(project + "/src/other.ilf"));
}

TEST(DriveMapping, AnEntryThatMapsNothingIsReportedAndNothingIsAltered) {
  ScratchDirectory dir;
  const std::string library = sound_library({{"keep.dat", "\x14kept", 9, 0x14}});
  dir.write("app.ilf", library);
  dir.write("new.dat", "\x16new");
  struct Case {
    std::string setting;
    std::string err;
  };
  const Case cases[] = {
      {"D=relative/dir", "varc: invalid VARC_DRIVES - D=relative/dir\n"},
      {"D=/no/such/directory/here", "varc: invalid VARC_DRIVES - D=/no/such/directory/here\n"},
      {"1=/tmp", "varc: invalid VARC_DRIVES - 1=/tmp\n"},
      {"D:/tmp;;E=/", "varc: invalid VARC_DRIVES - D:/tmp\n"},
      {"D=/;D=/tmp", "varc: invalid VARC_DRIVES - D=/tmp\n"},
      {"e=/tmp;D=/;E=/", "varc: invalid VARC_DRIVES - E=/\n"},
  };
  for (const Case& c : cases) {
    VarcRun run = run_varc({"u", "app", "new.dat"}, {"VARC_DRIVES=" + c.setting});
    EXPECT_EQ(c.err + "varc: fatal errors - library not altered\n", run.err) << c.setting;
    EXPECT_EQ(1, run.status) << c.setting;
    EXPECT_EQ(library, dir.read("app.ilf")) << c.setting;
    EXPECT_TRUE(stray_files().empty()) << c.setting;
  }
  // An empty setting maps nothing and is no error.
  VarcRun plain = run_varc({"t", "app"}, {"VARC_DRIVES="});
  EXPECT_EQ("", plain.err);
  EXPECT_EQ(0, plain.status);
}

}  // namespace

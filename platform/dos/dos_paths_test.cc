#include "platform/dos/dos_paths.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/dos_files.h"
#include "platform/dos/host_path_files.h"
#include "platform/host/faults_control.h"
#include "tests/mapped_drives.h"
#include "tests/scratch_directory.h"

namespace {

// The host path a DOS path resolves to, or "<none>" when it names no host file.
std::string resolved(const char* dos_path) {
  std::string host;
  return resolve_dos_path(dos_path, host) ? host : "<none>";
}

// Which of two names comes first when the host lists the working directory.
std::string first_listed(const std::string& a, const std::string& b) {
  DIR* dir = opendir(".");
  std::string first;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name == a || entry->d_name == b) {
      first = entry->d_name;
      break;
    }
  }
  closedir(dir);
  return first;
}

// The scratch directory's absolute path as DOS would write it, in upper case.
std::string upper_dos_form(const std::string& host) {
  std::string out = "C:";
  for (char c : host) out += c == '/' ? '\\' : static_cast<char>(toupper(c));
  return out;
}

struct ResolveCase {
  const char* dos;
  const char* host;
};

TEST(ResolveDosPath, OnlyDriveCAndPathsWithoutADriveReachTheHost) {
  ScratchDirectory dir;
  const ResolveCase cases[] = {
      {"\\\\server\\share\\f", "<none>"},
      {"D:f", "<none>"},
      {"d:\\f", "<none>"},
      {"1:f", "<none>"},
      {"C:f", "f"},
      {"c:f", "f"},
      {"C:", "."},
      {"", "."},
      {"C:\\", "/"},
      {"/", "/"},
      {"\\/", "/"},
  };
  for (const ResolveCase& c : cases) EXPECT_EQ(c.host, resolved(c.dos)) << c.dos;
}

TEST(ResolveDosPath, EachComponentFindsItsHostEntry) {
  ScratchDirectory dir;
  dir.write("main.prg", "");
  dir.write("customers.prg", "");
  dir.write("Makefile", "");
  ASSERT_EQ(0, mkdir("Sub", 0755));
  dir.write("Sub/Inner.Txt", "");
  ASSERT_EQ(0, symlink("Sub", "Alias"));
  const ResolveCase cases[] = {
      {"main.prg", "main.prg"},
      {"MAIN.PRG", "main.prg"},
      {"CUSTOMER.PRG", "customers.prg"},
      {"customer.prg", "customers.prg"},
      {"CUSTOMERS.PRG", "customers.prg"},
      {"makefile", "Makefile"},
      {"NEW.PRG", "NEW.PRG"},  // nothing matches: as written
      {"SUB\\INNER.TXT", "Sub/Inner.Txt"},
      {"sub/inner.txt", "Sub/Inner.Txt"},
      {"SUB\\\\/INNER.TXT", "Sub/Inner.Txt"},
      {"SUB\\", "Sub"},
      {"ALIAS\\INNER.TXT", "Alias/Inner.Txt"},
      {"SUB\\..\\MAIN.PRG", "Sub/../main.prg"},
      {".\\MAIN.PRG", "./main.prg"},
      {"..\\MAIN.PRG", "../MAIN.PRG"},
      {"MAIN.PRG\\X", "main.prg/X"},  // a file in the middle: the open will fail
      {"NODIR\\MAIN.PRG", "NODIR/MAIN.PRG"},
  };
  for (const ResolveCase& c : cases) EXPECT_EQ(c.host, resolved(c.dos)) << c.dos;
  std::string absolute = upper_dos_form(dir.path()) + "\\SUB\\INNER.TXT";
  EXPECT_EQ(dir.path() + "/Sub/Inner.Txt", resolved(absolute.c_str()));
  EXPECT_EQ(nullptr, stream_open_read("MAIN.PRG\\X"));
}

TEST(ResolveDosPath, ExactNameThenFirstCaseMatchThenFirstDosName) {
  ScratchDirectory dir;
  for (const char* name :
       {"Aa", "AA", "customers.prg", "customerx.prg", "report.prg", "Report.PRG", "report.prgx"})
    dir.write(name, "");
  EXPECT_EQ("Aa", resolved("Aa"));
  EXPECT_EQ("AA", resolved("AA"));
  EXPECT_EQ(first_listed("Aa", "AA"), resolved("aa"));
  EXPECT_EQ(first_listed("customers.prg", "customerx.prg"), resolved("CUSTOMER.PRG"));
  // A name that equals ignoring case wins over a DOS name, whatever the order.
  EXPECT_EQ(first_listed("report.prg", "Report.PRG"), resolved("REPORT.PRG"));
  EXPECT_EQ("report.prgx", resolved("REPORT.PRGX"));
}

TEST(ResolveDosPath, ListingFollowsTheToolsOwnChanges) {
  ScratchDirectory dir;
  EXPECT_EQ("x", resolved("x"));  // the listing is read now, empty
  Stream* s = stream_open_write("Abc.prg");
  ASSERT_NE(nullptr, s);
  ASSERT_EQ(0, stream_close(s));
  EXPECT_EQ("Abc.prg", resolved("abc.prg"));
  ASSERT_EQ(0, rename_file("Abc.prg", "Other.prg"));
  EXPECT_EQ("Other.prg", resolved("OTHER.PRG"));
  EXPECT_EQ("ABC.PRG", resolved("ABC.PRG"));
  ASSERT_EQ(0, remove_file("Other.prg"));
  EXPECT_EQ("OTHER.PRG", resolved("OTHER.PRG"));
  Stream* late = create_exclusive_at("Late.prg", 0600);
  ASSERT_NE(nullptr, late);
  ASSERT_EQ(0, stream_close(late));
  EXPECT_EQ("Late.prg", resolved("LATE.PRG"));
}

TEST(ResolveDosPath, RemovingTheFirstMatchLeadsToTheNext) {
  ScratchDirectory dir;
  for (const char* name : {"Abc.prg", "ABC.PRG", "customers.prg", "customerx.prg"})
    dir.write(name, "");
  std::string first_case = first_listed("Abc.prg", "ABC.PRG");
  std::string other_case = first_case == "Abc.prg" ? "ABC.PRG" : "Abc.prg";
  std::string first_dos = first_listed("customers.prg", "customerx.prg");
  std::string other_dos = first_dos == "customers.prg" ? "customerx.prg" : "customers.prg";
  EXPECT_EQ(first_case, resolved("abc.prg"));
  EXPECT_EQ(first_dos, resolved("CUSTOMER.PRG"));
  ASSERT_EQ(0, remove_file(first_case.c_str()));
  ASSERT_EQ(0, remove_file(first_dos.c_str()));
  EXPECT_EQ(other_case, resolved("abc.prg"));
  EXPECT_EQ(other_dos, resolved("CUSTOMER.PRG"));
}

TEST(ResolveDosPath, ExactNameMadeBehindTheToolsBackStillWins) {
  ScratchDirectory dir;
  dir.write("LATE.prg", "");
  EXPECT_EQ("LATE.prg", resolved("late.prg"));  // listing read, one entry
  dir.write("late.prg", "");
  dir.write("Other.prg", "");
  EXPECT_EQ("late.prg", resolved("late.prg"));
  // A case variant made behind the tool's back is seen once the listing is read again.
  EXPECT_EQ("OTHER.PRG", resolved("OTHER.PRG"));
  reset_dos_view();
  EXPECT_EQ("Other.prg", resolved("OTHER.PRG"));
}

// The same by the absolute DOS path, in the working directory and below it, whose
// host paths the exact name is asked for by relative to the working directory.
TEST(ResolveDosPath, ExactNameMadeBehindTheToolsBackWinsByItsAbsolutePath) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("sub", 0755));
  dir.write("LATE.prg", "");
  dir.write("sub/LATE.prg", "");
  std::string here = upper_dos_form(dir.path()) + "\\LATE.PRG";
  std::string below = upper_dos_form(dir.path()) + "\\SUB\\LATE.PRG";
  EXPECT_EQ(dir.path() + "/LATE.prg", resolved(here.c_str()));  // listings read
  EXPECT_EQ(dir.path() + "/sub/LATE.prg", resolved(below.c_str()));
  dir.write("LATE.PRG", "");
  dir.write("sub/LATE.PRG", "");
  EXPECT_EQ(dir.path() + "/LATE.PRG", resolved(here.c_str()));
  EXPECT_EQ(dir.path() + "/sub/LATE.PRG", resolved(below.c_str()));
}

// A name that a directory search has just found is looked up in the listing it was
// found in, by the same three steps and without asking the host anything; any other
// lookup still asks the host for an exact name first.
TEST(ResolveDosPath, AFoundNameIsLookedUpInItsListingAlone) {
  ScratchDirectory dir;
  dir.write("Late.prg", "");
  dir.write("customers.prg", "");
  EXPECT_EQ("Late.prg", resolved("LATE.PRG"));  // the listing is read
  dir.write("LATE.PRG", "");                    // behind the tool's back
  struct Case {
    const char* dos;
    bool as_listed;
    const char* host;
  };
  const Case cases[] = {
      {"LATE.PRG", true, "Late.prg"},     {"LATE.PRG", false, "LATE.PRG"},
      {"late.prg", true, "Late.prg"},     {"CUSTOMER.PRG", true, "customers.prg"},
      {"NOSUCH.PRG", true, "NOSUCH.PRG"}, {"customers.prg", true, "customers.prg"},
  };
  for (const Case& c : cases) {
    fault_reset();
    FoundFile found = find_file_to_read(c.dos, c.as_listed);
    EXPECT_TRUE(found.names_file) << c.dos;
    EXPECT_EQ(c.host, found.host) << c.dos << " " << c.as_listed;
    if (c.as_listed) {
      EXPECT_EQ(0, fault_calls(FAULT_STATUS)) << c.dos;
    }
  }
  fault_reset();
}

TEST(ResolveDosPath, AbsolutePathsOfOneDirectoryFollowEveryChange) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("Sub", 0755));
  dir.write("Sub/Inner.Txt", "");
  dir.write("Sub/Other.Txt", "");
  const std::string sub = upper_dos_form(dir.path()) + "\\SUB\\";
  EXPECT_EQ(dir.path() + "/Sub/Inner.Txt", resolved((sub + "INNER.TXT").c_str()));
  EXPECT_EQ(dir.path() + "/Sub/Other.Txt", resolved((sub + "OTHER.TXT").c_str()));
  EXPECT_EQ(dir.path() + "/Sub/NEW.TXT", resolved((sub + "NEW.TXT").c_str()));
  // The last component is still asked of the host each time.
  dir.write("Sub/INNER.TXT", "");
  EXPECT_EQ(dir.path() + "/Sub/INNER.TXT", resolved((sub + "INNER.TXT").c_str()));
  // A directory on the way that the tool renames is followed.
  ASSERT_EQ(0, rename_file("Sub", "Moved"));
  EXPECT_EQ(dir.path() + "/SUB/OTHER.TXT", resolved((sub + "OTHER.TXT").c_str()));
  EXPECT_EQ(dir.path() + "/Moved/Other.Txt",
            resolved((upper_dos_form(dir.path()) + "\\MOVED\\OTHER.TXT").c_str()));
  // And one renamed behind its back, once the cache is forgotten.
  ASSERT_EQ(0, rename("Moved", "Sub"));
  reset_dos_view();
  EXPECT_EQ(dir.path() + "/Sub/Other.Txt", resolved((sub + "OTHER.TXT").c_str()));
}

// A case whose host path is made at run time.
struct MadeCase {
  std::string dos;
  std::string host;
};

std::string physical_cwd() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

// No path climbs above the root of its drive: a ".." there stays there, in an
// absolute path and in one relative to the current directory, and on C mapped like
// any other drive. At the host's own root (C unmapped) the host keeps ".." at the
// root itself, and the path is left as it is.
TEST(ResolveDosPath, ParentStepsStayInsideTheirDrive) {
  ScratchDirectory dir;
  for (const char* made : {"m", "m/app", "m/app/src", "m/c"}) ASSERT_EQ(0, mkdir(made, 0755));
  dir.write("menu.prg", "");
  dir.write("m/app/menu.prg", "");
  const std::string root = physical_cwd();
  const std::string app = root + "/m/app", c = root + "/m/c";
  {
    ASSERT_EQ(0, chdir("m/app/src"));
    MappedDrives drives("C=" + c + ";D=" + app);
    const MadeCase cases[] = {
        {"D:\\..\\..\\MENU.PRG", app + "/menu.prg"},
        {"d:/../../../menu.prg", app + "/menu.prg"},
        {"D:\\..", app},
        {"D:\\SRC\\..\\..\\..\\MENU.PRG", app + "/src/../menu.prg"},
        {"..\\..\\..\\MENU.PRG", "../menu.prg"},
        {"../../../../menu.prg", "../menu.prg"},
        {"..\\..", ".."},
        {"D:..\\..\\MENU.PRG", "../menu.prg"},
        {"\\..\\MENU.PRG", app + "/menu.prg"},
        {"C:\\..\\..\\X", c + "/X"},
        {"C:..\\X", c + "/X"},
    };
    for (const MadeCase& k : cases) EXPECT_EQ(k.host, resolved(k.dos.c_str())) << k.dos;
    ASSERT_EQ(0, chdir(root.c_str()));
  }
  reset_dos_view();
  EXPECT_EQ("/../X", resolved("C:\\..\\X"));
  EXPECT_EQ("/../..", resolved("\\..\\.."));
}

// A path that begins with '/' is a host path: under a mapping it is the DOS path of
// the drive that holds it, found by the same steps as that DOS path (so the same
// file); one that no drive holds names no file once C is mapped elsewhere.
TEST(ResolveDosPath, HostPathsLieOnTheDriveThatHoldsThem) {
  ScratchDirectory dir;
  for (const char* made : {"app", "app/src", "c"}) ASSERT_EQ(0, mkdir(made, 0755));
  dir.write("app/src/main.prg", "");
  dir.write("outside.prg", "");
  const std::string root = physical_cwd();
  const std::string app = root + "/app";
  {
    MappedDrives drives("D=" + app);
    const MadeCase cases[] = {
        {app + "/src/main.prg", app + "/src/main.prg"},
        {app + "/SRC/MAIN.PRG", app + "/src/main.prg"},
        {app + "/../app/src/main.prg", app + "/src/main.prg"},
        {app + "/../outside.prg", app + "/../outside.prg"},  // on C, as the host reads it
        {root + "/outside.prg", root + "/outside.prg"},
    };
    for (const MadeCase& k : cases) EXPECT_EQ(k.host, resolved(k.dos.c_str())) << k.dos;
  }
  {
    MappedDrives drives("C=" + root + "/c;D=" + app);
    EXPECT_EQ(app + "/src/main.prg", resolved((app + "/src/main.prg").c_str()));
    for (const std::string& outside :
         {root + "/outside.prg", app + "/../outside.prg", std::string("/"), std::string("/etc")}) {
      EXPECT_EQ("<none>", resolved(outside.c_str())) << outside;
      errno = 0;
      EXPECT_EQ(nullptr, stream_open_read(outside.c_str())) << outside;
      EXPECT_EQ(NAMES_NO_FILE, errno) << outside;
    }
  }
}

// A path read as the shell reads it lies on no drive: under any mapping it starts at
// the host's root or the working directory, ".." is the host's, and a ':' is part of
// a name; each component is still found as a DOS path's is.
TEST(ResolveShellPath, NoDriveWhateverTheMapping) {
  ScratchDirectory dir;
  for (const char* made : {"app", "app/src", "c"}) ASSERT_EQ(0, mkdir(made, 0755));
  dir.write("app/src/main.prg", "");
  dir.write("outside.prg", "");
  dir.write("app/d:x.prg", "");
  const std::string root = physical_cwd();
  ASSERT_EQ(0, chdir("app"));
  MappedDrives drives("C=" + root + "/c;D=" + root + "/app");
  const MadeCase cases[] = {
      {"src/MAIN.PRG", "src/main.prg"},
      {"../outside.prg", "../outside.prg"},
      {"../../" + root.substr(root.rfind('/') + 1) + "/OUTSIDE.PRG",
       "../../" + root.substr(root.rfind('/') + 1) + "/outside.prg"},
      {root + "/outside.prg", root + "/outside.prg"},
      {"/", "/"},
      {"D:X.PRG", "d:x.prg"},
      {"verylong.prg", "verylong.prg"},
  };
  for (const MadeCase& k : cases) {
    std::string host;
    resolve_shell_path(k.dos.c_str(), host);
    EXPECT_EQ(k.host, host) << k.dos;
  }
  // As a DOS path, ".." stays at D's root and an absolute path outside every drive
  // names no file, C being mapped elsewhere.
  EXPECT_EQ("outside.prg", resolved("../outside.prg"));
  EXPECT_EQ("<none>", resolved((root + "/outside.prg").c_str()));
  ASSERT_EQ(0, chdir(root.c_str()));
}

TEST(DosCurrentDirectory, IsTheWorkingDirectoryInDosForm) {
  ScratchDirectory dir;
  std::string expected = upper_dos_form(dir.path()).substr(3);  // no "C:\"
  char out[DOS_DIRECTORY_SIZE];
  for (int drive : {0, 3}) {
    ASSERT_EQ(0, dos_current_directory(drive, out));
    EXPECT_EQ(expected, out);
  }
  for (int drive : {1, 2, 4, 26}) {
    strcpy(out, "untouched");
    EXPECT_EQ(-1, dos_current_directory(drive, out)) << drive;
    EXPECT_STREQ("untouched", out);
  }
  EXPECT_EQ(2, dos_current_drive());
  ASSERT_EQ(0, chdir("/"));
  reset_dos_view();  // the tool never changes its working directory; a test does
  ASSERT_EQ(0, dos_current_directory(0, out));
  EXPECT_STREQ("", out);
}

TEST(DosCurrentDirectory, DeepDirectoryIsCutTo63Characters) {
  ScratchDirectory dir;
  std::string deep = dir.path();
  while (deep.size() < 100) {
    deep += "/deeper";
    ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
  }
  ASSERT_EQ(0, chdir(deep.c_str()));
  reset_dos_view();
  char out[DOS_DIRECTORY_SIZE];
  ASSERT_EQ(DOS_DIRECTORY_CUT, dos_current_directory(3, out)) << "a cut text is said to be one";
  EXPECT_EQ(upper_dos_form(deep).substr(3, 63), out);
}

}  // namespace

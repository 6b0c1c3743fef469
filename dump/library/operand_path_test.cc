#include "dump/library/operand_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/mapped_drives.h"
#include "tests/scratch_directory.h"

namespace {

std::string physical_cwd() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

// The host path an operand names, or "<none>".
std::string host_of(const std::string& operand, Lookup lookup = Lookup::FOR_READING) {
  std::string host;
  return operand_host_path(operand, lookup, host) ? host : "<none>";
}

TEST(OperandPath, ADriveIsALetterAndAColonFirst) {
  struct {
    const char* operand;
    bool drive;
  } const cases[] = {
      {"D:\\SRC\\APP", true}, {"d:app", true},     {"C:", true},
      {"app.ilf", false},     {"/tmp/d:x", false}, {"1:app", false},
      {":app", false},        {"D", false},        {"", false},
      {"\xC3\x89:x", false},  {"./D:app", false},  {"-", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.drive, names_drive(c.operand)) << c.operand;
}

// Under a mapping that holds the working directory, and with C mapped elsewhere, an
// operand without a drive letter is still the host file the shell means: relative to
// the working directory, ".." out of the mapped directory as the host takes it, an
// absolute path that no drive holds; only a drive letter goes through the mapping.
// Every component is found as varc finds files.
TEST(OperandPath, HostPathsWhateverTheMappingSays) {
  ScratchDirectory dir;
  for (const char* made : {"app", "c", "other"}) ASSERT_EQ(0, mkdir(made, 0755));
  dir.write("app/app.ilf", "");
  dir.write("other/lib.ilf", "");
  const std::string root = physical_cwd();
  ASSERT_EQ(0, chdir("app"));
  MappedDrives drives("C=" + root + "/c;D=" + root + "/app");
  ASSERT_TRUE(drives.invalid().empty());
  struct {
    std::string operand;
    std::string host;
  } const cases[] = {
      {"app.ilf", "app.ilf"},
      {"APP.ILF", "app.ilf"},
      {"./app.ilf", "./app.ilf"},
      {"../other/lib.ilf", "../other/lib.ilf"},
      {"../OTHER/LIB.ILF", "../other/lib.ilf"},
      {root + "/other/lib.ilf", root + "/other/lib.ilf"},
      {root + "/app/../other/lib.ilf", root + "/app/../other/lib.ilf"},
      {"/", "/"},
      {"D:APP.ILF", "app.ilf"},
      {"D:\\..\\..\\APP.ILF", root + "/app/app.ilf"},
      {"C:\\X.ILF", root + "/c/X.ILF"},
      {"E:\\X.ILF", "<none>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.host, host_of(c.operand)) << c.operand;
  // The same text as a DOS path stays inside drive D, and neither reading borrows
  // the directories that the other resolved.
  std::string host;
  ASSERT_TRUE(resolve_dos_path("../other/lib.ilf", host));
  EXPECT_EQ("other/lib.ilf", host);
  EXPECT_EQ("../other/lib.ilf", host_of("../other/lib.ilf"));
  ASSERT_TRUE(resolve_dos_path("../other/lib.ilf", host));
  EXPECT_EQ("other/lib.ilf", host);
  ASSERT_EQ(0, chdir(root.c_str()));
}

// A file to be written is found by its exact name or ignoring case, never by its 8.3
// name, for a host path as for a DOS path.
TEST(OperandPath, AFileToWriteIsNeverFoundByItsShortName) {
  ScratchDirectory dir;
  dir.write("verylongname.ilf", "");
  EXPECT_EQ("verylongname.ilf", host_of("verylong.ilf"));
  EXPECT_EQ("verylong.ilf", host_of("verylong.ilf", Lookup::FOR_WRITING));
  EXPECT_EQ("verylongname.ilf", host_of("VERYLONGNAME.ILF", Lookup::FOR_WRITING));
}

}  // namespace

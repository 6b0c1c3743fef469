#include "platform/dos/dos_view.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/dos_paths.h"
#include "tests/host_scratch_directory.h"

namespace {

std::string resolved(const char* dos_path) {
  std::string host;
  return resolve_dos_path(dos_path, host) ? host : "<none>";
}

// One reset forgets all the view holds, as a fresh process starts: the mapping of
// the drives, the working directory found, the listings read and the directories
// resolved. Until then the view holds what it learnt, though the working directory
// changed behind its back (which the tool never does).
TEST(DosView, OneResetForgetsAllOfIt) {
  HostScratchDirectory dir;
  ASSERT_EQ(0, mkdir("app", 0755));
  ASSERT_EQ(0, mkdir("other", 0755));
  dir.write("app/Menu.prg", "");
  dir.write("other/MENU.Prg", "");
  char cwd[4096];
  ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
  const std::string root = cwd;
  reset_dos_view();
  ASSERT_TRUE(map_drives(dos_view().drives, ("D=" + root + "/app").c_str()).empty());
  ASSERT_EQ(0, chdir("app"));
  EXPECT_EQ(3, dos_current_drive());
  EXPECT_EQ("Menu.prg", resolved("MENU.PRG"));
  EXPECT_EQ(root + "/app/Menu.prg", resolved("D:\\MENU.PRG"));
  ASSERT_EQ(0, chdir("../other"));
  EXPECT_EQ(3, dos_current_drive()) << "the place found stays";
  EXPECT_EQ("Menu.prg", resolved("menu.prg")) << "so does the listing of the directory left";
  reset_dos_view();
  EXPECT_EQ(2, dos_current_drive());
  EXPECT_EQ("<none>", resolved("D:\\MENU.PRG")) << "D is mapped no more";
  EXPECT_EQ("MENU.Prg", resolved("menu.prg"));
  ASSERT_EQ(0, chdir(root.c_str()));
  reset_dos_view();
}

}  // namespace

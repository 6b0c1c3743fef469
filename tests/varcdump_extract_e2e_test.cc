// varcdump --extract end to end: the members of the bundled library as varc x writes
// them, the same library as a tree of sources that varc u compiles back to the same
// token streams, files that are there, and the library itself among the files.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_run.h"

namespace {

const std::vector<std::string> DEMO_MEMBERS = {"chart.prg", "invoice.prg", "logo.frm", "menu.prg",
                                               "orders.prg"};

// Each member of a library by name, with its type, and its plain token stream when it
// is compiled, else its bytes.
std::vector<std::pair<std::string, std::string>> members_of(const std::string& bytes) {
  ParsedLibrary library = parse_library(bytes);
  EXPECT_TRUE(library.ok);
  std::vector<std::pair<std::string, std::string>> members;
  for (size_t i = 0; i < library.entries.size(); ++i) {
    uint16_t type = library.entries[i].type;
    bool compiled = type == 0 || type == 0x7E;
    members.emplace_back(library.entries[i].name + " " + std::to_string(type == 0x7E ? 0 : type),
                         compiled ? plain_stream(library.data[i]) : library.data[i]);
  }
  return members;
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return {"<no directory>"};
  for (dirent* item; (item = readdir(dir)) != nullptr;) {
    std::string name = item->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void copy_demo(ScratchDirectory& dir) {
  dir.write("demo.ilf", ScratchDirectory::read(examples_directory() + "/demo.ilf"));
}

// With --source, a library whose sources are lost gives back a tree that varc u
// compiles to the same token streams; the stored binary form comes back as it is.
TEST(VarcdumpExtract, SourcesCompileBackToTheSameTokens) {
  ScratchDirectory dir;
  copy_demo(dir);
  ASSERT_EQ(0, mkdir("src", 0755));
  VarcRun run = run_varcdump({"--extract", "src", "--source", "demo"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("5 members written to src\n", run.out);
  EXPECT_EQ("", run.err);
  std::vector<std::string> update = {"u", "back"};
  for (const std::string& name : DEMO_MEMBERS) update.push_back("src/" + name);
  VarcRun compiled = run_varc(update);
  ASSERT_EQ(0, compiled.status) << compiled.err;
  EXPECT_EQ(members_of(dir.read("demo.ilf")), members_of(dir.read("back.ilf")));
  // The text of each member is what --source prints for it.
  for (const std::string& name : DEMO_MEMBERS) {
    if (name == "logo.frm") continue;
    EXPECT_EQ(run_varcdump({"-s", "demo", name}).out, dir.read("src/" + name)) << name;
  }
}

// Without --source every member is the file that varc x writes for it.
TEST(VarcdumpExtract, MembersAsVarcXWritesThem) {
  ScratchDirectory dir;
  copy_demo(dir);
  ASSERT_EQ(0, mkdir("out", 0755));
  VarcRun run = run_varcdump({"-x", "out", "demo"});
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ("5 members written to out\n", run.out);
  std::vector<std::string> extract = {"x", "demo"};
  extract.insert(extract.end(), DEMO_MEMBERS.begin(), DEMO_MEMBERS.end());
  ASSERT_EQ(0, run_varc(extract).status);
  for (const std::string& name : DEMO_MEMBERS) {
    EXPECT_EQ(dir.read(name), dir.read("out/" + name)) << name;
    EXPECT_NE("<missing>", dir.read(name));
  }
  // Named members only, found as varc finds them, from the standard input.
  ASSERT_EQ(0, mkdir("two", 0755));
  int library = open("demo.ilf", O_RDONLY);
  VarcRun named = run_program(varcdump_binary(), {"-x", "two", "-", "MENU.PRG", "c:\\logo.frm"}, {},
                              [library](pid_t) { dup2(library, 0); });
  close(library);
  EXPECT_EQ(0, named.status) << named.err;
  EXPECT_EQ("2 members written to two\n", named.out);
  EXPECT_EQ(dir.read("menu.prg"), dir.read("two/menu.prg"));
  EXPECT_EQ(dir.read("logo.frm"), dir.read("two/logo.frm"));
  EXPECT_EQ("<missing>", dir.read("two/chart.prg"));
}

// Files that are there stay as they are, each with a diagnostic; --force writes over
// them, but never over the library that is being read.
TEST(VarcdumpExtract, FilesThatAreThere) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("out", 0755));
  dir.write("out/menu.prg", ScratchDirectory::read(examples_directory() + "/demo.ilf"));
  dir.write("out/LOGO.FRM", "mine");
  VarcRun run = run_varcdump({"-x", "out", "out/menu.prg", "logo.frm", "chart.prg"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("1 of 2 members written to out\n", run.out);
  EXPECT_EQ("varcdump: out/logo.frm exists: not overwritten (--force overwrites it)\n", run.err);
  EXPECT_EQ("mine", dir.read("out/LOGO.FRM"));

  const std::string library = dir.read("out/menu.prg");
  run = run_varcdump({"-x", "out", "--force", "out/menu.prg"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("4 of 5 members written to out\n", run.out);
  EXPECT_EQ("varcdump: out/menu.prg is the library being read: not overwritten\n", run.err);
  EXPECT_EQ(library, dir.read("out/menu.prg"));
  EXPECT_EQ(15u, dir.read("out/LOGO.FRM").size());
  EXPECT_EQ("<missing>", dir.read("out/logo.frm"));  // varc x too writes the file that is there

  // The same library on the standard input is the same file.
  int in = open("out/menu.prg", O_RDONLY);
  run = run_program(varcdump_binary(), {"-x", "out", "--force", "-", "menu.prg"}, {},
                    [in](pid_t) { dup2(in, 0); });
  close(in);
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("varcdump: out/menu.prg is the library being read: not overwritten\n", run.err);
  EXPECT_EQ(library, dir.read("out/menu.prg"));
}

// A member name that would leave the directory is refused, and no file is made for it
// anywhere.
TEST(VarcdumpExtract, NamesThatWouldLeaveTheDirectory) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("out", 0755));
  dir.write("odd.ilf",
            library_bytes(
                3, {{"..", 0x14, 0, 88, 2}, {"c:\\", 0x14, 0, 88, 2}, {"a.frm", 0x14, 0, 88, 2}},
                "\x14x"));
  VarcRun run = run_varcdump({"--extract=out", "odd"});
  EXPECT_EQ(1, run.status);
  EXPECT_EQ("1 of 3 members written to out\n", run.out);
  EXPECT_EQ(
      "varcdump: refusing the member name \"\": an empty name\n"
      "varcdump: refusing the member name \"..\": the name of a directory\n",
      run.err);
  EXPECT_EQ("\x14x", dir.read("out/a.frm"));
}

// A run ended by a signal while a member's file is being written leaves no file of
// it, cut off or whole, and no work file; a run after it, without --force, then
// writes the file. The member is larger than the streams' buffer, so that a file
// written in place would have reached the disk in part. The signal comes while the
// run waits for the hook's command, which goes on sleeping (away from the run's
// output) so that it surely comes then.
TEST(VarcdumpExtract, AnInterruptedRunLeavesNoFileOfTheMember) {
  ScratchDirectory dir;
  const std::string big = "\x16" + std::string(300000, 'b');
  dir.write("big.ilf", sound_library({{"big.dat", big, 9, 0x16}, {"small.dat", "\x14s", 9, 0x14}}));
  ASSERT_EQ(0, mkdir("out", 0755));
  for (const char* signal : {"TERM", "HUP"}) {
    VarcRun run = run_varcdump_faults(
        {"-x", "out", "big"},
        {"VARC_HOOK=before-claim", std::string("VARC_HOOK_COMMAND=ls out; kill -") + signal +
                                       " $PPID; exec sleep 5 >/dev/null 2>&1"});
    EXPECT_EQ(1, run.status) << signal;
    EXPECT_NE(std::string::npos, run.out.find(".$$$")) << signal << ": no work file: " << run.out;
    EXPECT_EQ("varcdump: interrupted\n", run.err) << signal;
    EXPECT_EQ(std::vector<std::string>{}, names_in("out")) << signal;
  }
  VarcRun rerun = run_varcdump({"-x", "out", "big"});
  EXPECT_EQ(0, rerun.status) << rerun.err;
  EXPECT_EQ("2 members written to out\n", rerun.out);
  EXPECT_TRUE(big == dir.read("out/big.dat"));
  EXPECT_EQ("\x14s", dir.read("out/small.dat"));
  EXPECT_EQ((std::vector<std::string>{"big.dat", "small.dat"}), names_in("out"));
}

}  // namespace

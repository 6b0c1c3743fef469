// varcdump --source end to end: every compiled member of the bundled example library
// and of a library that varc builds from the example sources is printed, the text is
// compiled by varc again, and the new member must hold exactly the old one's tokens.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/scratch_directory.h"
#include "tests/varcdump_run.h"

namespace {

// Each compiled member of a library by name: its plain token stream.
std::vector<std::pair<std::string, std::string>> compiled_members(const std::string& bytes) {
  ParsedLibrary library = parse_library(bytes);
  EXPECT_TRUE(library.ok);
  std::vector<std::pair<std::string, std::string>> members;
  for (size_t i = 0; i < library.entries.size(); ++i) {
    if (library.entries[i].type == 0) {
      members.emplace_back(library.entries[i].name, plain_stream(library.data[i]));
    }
  }
  return members;
}

std::vector<std::string> example_sources() {
  std::vector<std::string> names;
  DIR* folder = opendir((examples_directory() + "/src").c_str());
  if (folder == nullptr) return names;
  for (dirent* entry; (entry = readdir(folder)) != nullptr;) {
    std::string name = entry->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".prg") == 0) names.push_back(name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// Prints each compiled member of `library` as source into the folder "back",
// compiles all of them into back/app.ilf with varc, and compares the members.
void expect_round_trip(ScratchDirectory& dir, const std::string& library) {
  std::vector<std::pair<std::string, std::string>> members = compiled_members(dir.read(library));
  ASSERT_FALSE(members.empty());
  ASSERT_EQ(0, mkdir("back", 0755));
  std::vector<std::string> update = {"u", "back/app"};
  for (const auto& member : members) {
    VarcRun run = run_varcdump({"--source", library, member.first});
    ASSERT_EQ(0, run.status) << member.first << ": " << run.err;
    ASSERT_EQ("", run.err);
    dir.write("back/" + member.first, run.out);
    update.push_back("back/" + member.first);
  }
  VarcRun compiled = run_varc(update);
  ASSERT_EQ(0, compiled.status) << compiled.err;
  EXPECT_EQ(members, compiled_members(dir.read("back/app.ilf")));
}

TEST(VarcdumpSource, ExampleSourcesCompileBackToTheirTokens) {
  ScratchDirectory dir;
  std::vector<std::string> sources = example_sources();
  ASSERT_GE(sources.size(), 4u);
  std::vector<std::string> update = {"u", "app"};
  for (const std::string& name : sources) {
    dir.write(name, ScratchDirectory::read(examples_directory() + "/src/" + name));
    update.push_back(name);
  }
  ASSERT_EQ(0, run_varc(update).status);
  expect_round_trip(dir, "app.ilf");
}

TEST(VarcdumpSource, BundledLibraryCompilesBackToItsTokens) {
  ScratchDirectory dir;
  dir.write("demo.ilf", ScratchDirectory::read(examples_directory() + "/demo.ilf"));
  expect_round_trip(dir, "demo.ilf");
}

// The texts of several members one after the other, each behind its heading, compile
// to the tokens of all of them in turn.
TEST(VarcdumpSource, SeveralMembersInOneText) {
  ScratchDirectory dir;
  dir.write("demo.ilf", ScratchDirectory::read(examples_directory() + "/demo.ilf"));
  std::vector<std::pair<std::string, std::string>> members = compiled_members(dir.read("demo.ilf"));
  std::vector<std::string> args = {"-s", "demo"};
  std::string expected;
  for (const auto& member : members) {
    args.push_back(member.first);
    expected += member.second.substr(0, member.second.size() - 2);  // without the end marker
  }
  VarcRun run = run_varcdump(args);
  ASSERT_EQ(0, run.status) << run.err;
  EXPECT_EQ(0u, run.out.find("/* " + members[0].first + " */\\\n"));
  dir.write("all.prg", run.out);
  ASSERT_EQ(0, run_varc({"u", "all", "all.prg"}).status);
  EXPECT_EQ(expected + std::string("\xF3\0", 2), compiled_members(dir.read("all.ilf"))[0].second);
  // Without names, the same members in name order (the bundled library's directory
  // order), each behind its heading: the same text.
  VarcRun all = run_varcdump({"--source", "demo"});
  EXPECT_EQ(0, all.status) << all.err;
  EXPECT_EQ(run.out, all.out);
}

// A member that no text gives back is refused, and nothing of it is printed.
TEST(VarcdumpSource, RefusesAMemberThatNoTextGives) {
  ScratchDirectory dir;
  std::string member = "\x7E\x41";
  // The name IF without a qualifier: its text would be the keyword IF.
  for (int byte : {247, 0, int{'I'}, int{'F'}, 0, 243, 0}) {
    member += static_cast<char>(~byte ^ 0x41);
  }
  dir.write("app.ilf", sound_library({{"bad.prg", member, 0, 0x7E}, {"b.frm", "\x14", 0, 0x14}}));
  struct {
    std::vector<std::string> args;
    std::string err;
  } const cases[] = {
      {{"-s", "app", "bad.prg"},
       "varcdump: bad.prg: cannot be printed as source without loss: the name IF is a keyword, "
       "and an unqualified name is looked up, at offset 2\n"},
      {{"-s", "app", "b.frm"}, "varcdump: b.frm is not a compiled member (binary form 0x14)\n"},
  };
  for (const auto& c : cases) {
    VarcRun run = run_varcdump(c.args);
    EXPECT_EQ("", run.out);
    EXPECT_EQ(c.err, run.err);
    EXPECT_EQ(1, run.status);
  }
}

}  // namespace

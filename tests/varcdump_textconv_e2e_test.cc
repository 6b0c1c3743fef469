// varcdump --textconv end to end: libraries in a real git repository, where with the
// attribute and the textconv setting of the README `git diff` and `git log -p` show
// the source line that changed between two commits of a library, the same with drives
// mapped in the shell; with the rest of its recipe the hunk headers name the member
// and git keeps the texts, and its .gitignore lines leave out the work files; and the
// text itself, whose dumps are those of hexdump -C and which is the same whatever the
// name under which the library is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/scratch_directory.h"
#include "tests/varcdump_run.h"

namespace {

// The folder of the varcdump binary, which git finds on PATH as the README has it.
std::string varcdump_folder() {
  const std::string& binary = varcdump_binary();
  return binary.substr(0, binary.rfind('/'));
}

// Runs git in the working directory, with no configuration but the repository's own,
// and the variables `more` besides.
VarcRun git(const std::vector<std::string>& args, const ScratchDirectory& dir,
            const Environment& more = {}) {
  const char* path = getenv("PATH");
  Environment environment = {
      "PATH=" + varcdump_folder() + ":" + (path != nullptr ? path : "/usr/bin"),
      "HOME=" + dir.path(), "GIT_CONFIG_NOSYSTEM=1", "GIT_PAGER=cat", "LC_ALL=C"};
  environment.insert(environment.end(), more.begin(), more.end());
  return run_program("/usr/bin/git", args, environment);
}

void commit_all(const ScratchDirectory& dir, const std::string& message) {
  ASSERT_EQ(0, git({"add", "-A"}, dir).status);
  VarcRun run = git({"commit", "-q", "-m", message}, dir);
  ASSERT_EQ(0, run.status) << run.err;
}

// A library built by varc from the example sources, committed, then a source line
// changed and the library updated and committed again.
class LibraryHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "git is not installed";
    ASSERT_EQ(0, git({"init", "-q"}, dir_).status);
    ASSERT_EQ(0, git({"config", "user.name", "Test"}, dir_).status);
    ASSERT_EQ(0, git({"config", "user.email", "test@example.org"}, dir_).status);
    ASSERT_EQ(0, mkdir("src", 0755));
    std::string menu = ScratchDirectory::read(examples_directory() + "/src/menu.prg");
    ASSERT_NE(std::string::npos, menu.find("\"ORDER DESK\""));
    dir_.write("src/menu.prg", menu);
    dir_.write("src/logo.frm", ScratchDirectory::read(examples_directory() + "/src/logo.frm"));
    ASSERT_EQ(0, run_varc({"u", "app", "src/menu.prg", "src/logo.frm"}, EPOCH).status);
    commit_all(dir_, "first");
    menu.replace(menu.find("\"ORDER DESK\""), 12, "\"ORDER DESK 2\"");
    dir_.write("src/menu.prg", menu);
    ASSERT_EQ(0, run_varc({"u", "app", "src/menu.prg"}, EPOCH).status);
    commit_all(dir_, "second");
  }

  // The two lines of the README that make git show libraries as text.
  void set_textconv() {
    dir_.write(".gitattributes", "*.ilf diff=varcdump\n");
    ASSERT_EQ(0, git({"config", "diff.varcdump.textconv", "varcdump --textconv"}, dir_).status);
  }

  // The library in the work tree made from a third version of the menu, uncommitted.
  void menu_changed_in_work_tree() {
    std::string menu = ScratchDirectory::read("src/menu.prg");
    menu.replace(menu.find("\"ORDER DESK 2\""), 14, "\"ORDER DESK 3\"");
    dir_.write("src/menu.prg", menu);
    ASSERT_EQ(0, run_varc({"u", "app", "src/menu.prg"}, EPOCH).status);
  }

  const Environment EPOCH = {"SOURCE_DATE_EPOCH=573747429"};
  ScratchDirectory dir_;
};

TEST_F(LibraryHistory, WithoutTheAttributeALibraryIsBinary) {
  VarcRun diff = git({"diff", "HEAD~1", "HEAD", "--", "app.ilf"}, dir_);
  ASSERT_EQ(0, diff.status) << diff.err;
  EXPECT_NE(std::string::npos, diff.out.find("Binary files a/app.ilf and b/app.ilf differ"));
}

TEST_F(LibraryHistory, GitDiffShowsTheChangedSourceLine) {
  set_textconv();
  VarcRun diff = git({"diff", "HEAD~1", "HEAD", "--", "app.ilf"}, dir_);
  ASSERT_EQ(0, diff.status) << diff.err;
  EXPECT_EQ("", diff.err);
  // The changed lines: the member's size in its directory line and heading, and the
  // source line; the binary form that did not change shows in no changed line.
  std::vector<std::string> changed;
  for (size_t at = 0, end; (end = diff.out.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = diff.out.substr(at, end - at);
    bool file_line = line.rfind("+++", 0) == 0 || line.rfind("---", 0) == 0;
    if (!file_line && (line[0] == '+' || line[0] == '-')) changed.push_back(line);
  }
  EXPECT_EQ((std::vector<std::string>{
                "-menu.prg       0x0000  compiled source                291  1988-03-07T14:17:09Z",
                "+menu.prg       0x0000  compiled source                293  1988-03-07T14:17:09Z",
                "-== menu.prg: compiled source, 291 bytes",
                "+== menu.prg: compiled source, 293 bytes",
                "-TEXT 2, 10 \"ORDER DESK\"",
                "+TEXT 2, 10 \"ORDER DESK 2\"",
            }),
            changed)
      << diff.out;

  VarcRun log = git({"log", "-p", "--", "app.ilf"}, dir_);
  ASSERT_EQ(0, log.status) << log.err;
  EXPECT_NE(std::string::npos, log.out.find("\n+TEXT 2, 10 \"ORDER DESK 2\"\n")) << log.out;
  // The first commit shows the whole library as added text.
  EXPECT_NE(std::string::npos, log.out.find("\n+== logo.frm: binary form 0x14, 15 bytes\n"))
      << log.out;
}

// The README's two recipes together: with the project mapped as a drive in the shell
// (as for reproducible builds), git still hands varcdump the paths of its temporary
// files and of the work tree, which are host paths, and the diff is the one made
// without a mapping. So it is when C is mapped elsewhere, and when the mapping is not
// even valid: varcdump's operands name no drive.
TEST_F(LibraryHistory, GitDiffIsTheSameWithDrivesMappedInTheShell) {
  set_textconv();
  ASSERT_EQ(0, mkdir("c", 0755));
  menu_changed_in_work_tree();
  const std::vector<std::string> diffs[] = {{"diff", "HEAD~1", "HEAD", "--", "app.ilf"},
                                            {"diff", "HEAD~1", "--", "app.ilf"}};
  for (const auto& args : diffs) {
    VarcRun unmapped = git(args, dir_);
    ASSERT_EQ(0, unmapped.status) << unmapped.err;
    ASSERT_NE(std::string::npos, unmapped.out.find("+TEXT 2, 10 \"ORDER DESK")) << unmapped.out;
    for (const std::string& drives :
         {"D=" + dir_.path(), "C=" + dir_.path() + "/c;D=" + dir_.path(),
          "D=" + dir_.path() + ";D=/;E=/no/such/directory"}) {
      VarcRun mapped = git(args, dir_, {"VARC_DRIVES=" + drives});
      EXPECT_EQ(0, mapped.status) << drives << ": " << mapped.err;
      EXPECT_EQ("", mapped.err) << drives;
      EXPECT_EQ(unmapped.out, mapped.out) << drives;
    }
  }
}

// The rest of the README's recipe: hunk headers that name the member, and the texts
// kept by git.
void set_hunk_headers_and_cache(const ScratchDirectory& dir) {
  ASSERT_EQ(0, git({"config", "diff.varcdump.xfuncname", "^== (.+): [^:]*$"}, dir).status);
  ASSERT_EQ(0, git({"config", "diff.varcdump.cachetextconv", "true"}, dir).status);
}

// Each changed line of a diff (not the file lines) with the header of its hunk.
struct ChangedLine {
  std::string header;
  std::string line;
};

std::vector<ChangedLine> changed_lines(const std::string& diff) {
  std::vector<ChangedLine> changed;
  std::string header;
  for (size_t at = 0, end; (end = diff.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = diff.substr(at, end - at);
    if (line.rfind("@@ ", 0) == 0) {
      size_t close = line.find(" @@", 3);
      header = close == std::string::npos || close + 3 >= line.size() ? "" : line.substr(close + 4);
    } else if (line.rfind("+++", 0) != 0 && line.rfind("---", 0) != 0 &&
               (line[0] == '+' || line[0] == '-')) {
      changed.push_back({header, line});
    }
  }
  return changed;
}

// Every example source in a library, committed; then a line deep inside two of them
// changed without changing their size, the library updated and committed again.
class ExamplesHistory : public ::testing::Test {
 protected:
  struct Edit {
    const char* member;
    const char* old_text;
    const char* new_text;
  };
  static constexpr Edit EDITS[] = {
      {"invoice.prg", "\"No customer given.\"", "\"No customer found.\""},
      {"orders.prg", "\"Orders entered: \"", "\"Orders written: \""},
  };

  void SetUp() override {
    if (access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "git is not installed";
    ASSERT_EQ(0, git({"init", "-q"}, dir_).status);
    ASSERT_EQ(0, git({"config", "user.name", "Test"}, dir_).status);
    ASSERT_EQ(0, git({"config", "user.email", "test@example.org"}, dir_).status);
    dir_.write(".gitattributes", "*.ilf diff=varcdump\n");
    ASSERT_EQ(0, git({"config", "diff.varcdump.textconv", "varcdump --textconv"}, dir_).status);
    ASSERT_EQ(0, mkdir("src", 0755));
    const char* sources[] = {"chart.prg", "invoice.prg", "logo.frm", "menu.prg", "orders.prg"};
    std::vector<std::string> arguments = {"u", "app"};
    for (const char* source : sources) {
      dir_.write(std::string("src/") + source,
                 ScratchDirectory::read(examples_directory() + "/src/" + source));
      arguments.push_back(std::string("src/") + source);
    }
    ASSERT_EQ(0, run_varc(arguments, EPOCH).status);
    commit_all(dir_, "first");
    for (const Edit& edit : EDITS) {
      std::string path = std::string("src/") + edit.member;
      std::string text = ScratchDirectory::read(path);
      size_t at = text.find(edit.old_text);
      ASSERT_NE(std::string::npos, at) << edit.member;
      text.replace(at, strlen(edit.old_text), edit.new_text);
      dir_.write(path, text);
      ASSERT_EQ(0, run_varc({"u", "app", path}, EPOCH).status);
    }
    commit_all(dir_, "second");
  }

  const Environment EPOCH = {"SOURCE_DATE_EPOCH=573747429"};
  ScratchDirectory dir_;
};

// Each hunk header names the member whose source line changed in it; without the
// setting git takes the nearest line that begins with a letter, a source line.
TEST_F(ExamplesHistory, HunkHeadersNameTheMember) {
  set_hunk_headers_and_cache(dir_);
  VarcRun diff = git({"diff", "HEAD~1", "HEAD", "--", "app.ilf"}, dir_);
  ASSERT_EQ(0, diff.status) << diff.err;
  std::vector<ChangedLine> changed = changed_lines(diff.out);
  ASSERT_EQ(2 * (sizeof EDITS / sizeof EDITS[0]), changed.size()) << diff.out;
  for (size_t i = 0; i < changed.size(); ++i) {
    const Edit& edit = EDITS[i / 2];
    EXPECT_EQ(edit.member, changed[i].header) << changed[i].line << "\n" << diff.out;
    EXPECT_NE(std::string::npos, changed[i].line.find(i % 2 == 0 ? edit.old_text : edit.new_text))
        << changed[i].line;
  }
  // The same with the texts that git kept for the two versions.
  VarcRun again = git({"diff", "HEAD~1", "HEAD", "--", "app.ilf"}, dir_);
  EXPECT_EQ(diff.out, again.out);
}

// With cachetextconv, git keeps each version's text in its notes, and uses it.
TEST_F(ExamplesHistory, TheTextsAreKept) {
  set_hunk_headers_and_cache(dir_);
  VarcRun log = git({"log", "-p", "--", "app.ilf"}, dir_);
  ASSERT_EQ(0, log.status) << log.err;
  VarcRun notes = git({"notes", "--ref=textconv/varcdump", "list"}, dir_);
  ASSERT_EQ(0, notes.status) << notes.err;
  size_t kept = 0;
  for (char c : notes.out) kept += c == '\n';
  EXPECT_EQ(2u, kept) << "one text for each version of app.ilf:\n" << notes.out;
  // A kept text is what varcdump gives for that version.
  std::string blob = git({"rev-parse", "HEAD:app.ilf"}, dir_).out;
  blob.erase(blob.find_last_not_of('\n') + 1);
  VarcRun text = git({"notes", "--ref=textconv/varcdump", "show", blob}, dir_);
  ASSERT_EQ(0, text.status) << text.err;
  EXPECT_EQ(run_varcdump({"--textconv", "app"}).out, text.out);
}

// The .gitignore lines of the README keep every work file that either tool makes out
// of `git status`, and no file of the user's whose name merely looks like one.
TEST(GitIgnore, WorkFilesAndNothingElse) {
  if (access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "git is not installed";
  ScratchDirectory dir;
  ASSERT_EQ(0, git({"init", "-q"}, dir).status);
  dir.write(".gitignore",
            "ltmp*.$$$\nfcpy[0-9a-f][0-9a-f][0-9a-f][0-9a-f]\nvsal*.$$$\nvext*.$$$\n");
  struct Case {
    const char* name;
    bool ignored;
  };
  const Case cases[] = {
      {"ltmp1f2e.$$$", true}, {"ltmp0.$$$", true},     {"src/ltmpffff.$$$", true},
      {"fcpy00a9", true},     {"out/fcpyffff", true},  {"vsal1234.$$$", true},
      {"vext00ff.$$$", true}, {"app.ilf", false},      {"notes.$$$", false},
      {"fcpy.prg", false},    {"fcpyABCD", false},     {"fcpy12345", false},
      {"ltmp.txt", false},    {"src/menu.prg", false},
  };
  ASSERT_EQ(0, mkdir("src", 0755));
  ASSERT_EQ(0, mkdir("out", 0755));
  for (const Case& c : cases) dir.write(c.name, "x");
  VarcRun status = git({"status", "--porcelain", "--untracked-files=all"}, dir);
  ASSERT_EQ(0, status.status) << status.err;
  for (const Case& c : cases) {
    bool listed = status.out.find(std::string("?? ") + c.name + "\n") != std::string::npos;
    EXPECT_EQ(!c.ignored, listed) << c.name << "\n" << status.out;
  }
}

// A stored member's dump is what hexdump -C shows of its bytes, but the closing line.
TEST(VarcdumpTextconv, StoredMembersAsHexdumpShowsThem) {
  if (access("/usr/bin/hexdump", X_OK) != 0) GTEST_SKIP() << "hexdump is not installed";
  ScratchDirectory dir;
  dir.write("demo.ilf", ScratchDirectory::read(examples_directory() + "/demo.ilf"));
  ASSERT_EQ(0, run_varc({"x", "demo", "logo.frm"}).status);
  VarcRun text = run_varcdump({"--textconv", "demo"});
  ASSERT_EQ(0, text.status) << text.err;
  std::string heading = "\n== logo.frm: binary form 0x14, 15 bytes\n";
  size_t at = text.out.find(heading);
  ASSERT_NE(std::string::npos, at);
  std::string dump = text.out.substr(at + heading.size());
  dump = dump.substr(0, dump.find("\n\n") + 1);
  std::string expected = run_program("/usr/bin/hexdump", {"-C", "logo.frm"}).out;
  expected.erase(expected.rfind('\n', expected.size() - 2) + 1);
  EXPECT_EQ(expected, dump);
}

// The text is the same under any name, and from the standard input, so that two
// versions that git hands over under names of their own compare by their contents.
TEST(VarcdumpTextconv, TheSameWhateverTheName) {
  ScratchDirectory dir;
  ASSERT_EQ(0, mkdir("a", 0755));
  dir.write("a/1234_demo.ilf", ScratchDirectory::read(examples_directory() + "/demo.ilf"));
  VarcRun bundled = run_varcdump({"--textconv", examples_directory() + "/demo.ilf"});
  ASSERT_EQ(0, bundled.status) << bundled.err;
  EXPECT_EQ(0u, bundled.out.find("5 members\nchart.prg "));
  EXPECT_EQ(bundled.out, run_varcdump({"--textconv", "a/1234_demo.ilf"}).out);
  int in = open("a/1234_demo.ilf", O_RDONLY);
  VarcRun piped =
      run_program(varcdump_binary(), {"--textconv", "-"}, {}, [in](pid_t) { dup2(in, 0); });
  close(in);
  EXPECT_EQ(bundled.out, piped.out);
}

}  // namespace

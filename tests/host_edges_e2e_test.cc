// The edges of DOS on the host, tried as a hostile or careless user would: cut paths,
// directories that cannot be listed, names that match nothing, a library that is a
// link, a device or a FIFO, work-file names that a user file also answers to, leftover
// copies, files the tool writes, and a standard output that cannot be written. In each
// situation the run must say what happened (status and diagnostics), and every file in
// the scratch tree must be as it must be: the ones the run may change changed as they
// must be, every other one untouched, and no work or copy file left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/rewrite_support.h"
#include "tests/scratch_directory.h"
#include "tests/varc_run.h"
#include "tests/varcdump_run.h"

namespace {

// A plain `const char*`, so an expected text that would join it to a string literal wraps it in
// `std::string` first; two bare pointers cannot be added. The scenes expect it as the last line of
// varc's own failure report, followed only by a lost standard output.
const char* const NOT_ALTERED = "varc: fatal errors - library not altered\n";
// The seconds here and `EPOCH` below are the same number and must change together: members taken
// in by `u` are expected with this stamp. In GMT it is Mon Mar 07 14:17:09 1988, the text that the
// listing check spells out.
const Environment FIXED = {"SOURCE_DATE_EPOCH=573747429", "TZ=GMT0"};
constexpr int32_t EPOCH = 573747429;

// The two stamps, 8 and 9, differ from each other and from `EPOCH`, so a rewrite that mixes up
// members or restamps a kept one no longer matches byte for byte. In each entry the last field
// repeats the first byte of the contents.
const std::string OLD_LIBRARY =
    sound_library({{"drop.prg", "\x14gone", 8, 0x14}, {"keep.dat", "\x14kept", 9, 0x14}});
// What `d` of drop.prg must leave: the kept member with its old stamp 9, not the time of the run.
const std::string WITHOUT_DROP = sound_library({{"keep.dat", "\x14kept", 9, 0x14}});
// What `u` of new.dat must leave: the old members first, in their order and with their old stamps,
// then the new one stamped `EPOCH`.
const std::string WITH_NEW = sound_library({{"drop.prg", "\x14gone", 8, 0x14},
                                            {"keep.dat", "\x14kept", 9, 0x14},
                                            {"new.dat", "\x16new", EPOCH, 0x16}});

// What a path of the scratch tree holds, as one text: a file's bytes, or what kind of
// entry it is.
std::string entry_text(const std::string& path) {
  // `lstat` looks at the entry itself, so a link is told apart from the file it names and a
  // dangling link still counts as present. With `stat`, a link replaced by a copy of its target
  // would go unnoticed.
  struct stat status;
  if (lstat(path.c_str(), &status) != 0) return "<missing>";
  if (S_ISLNK(status.st_mode)) {
    char target[4096];
    // `readlink` writes no terminating null, so the string is built from the returned length. A
    // failure returns -1 and gives an empty target instead of a huge length.
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return "<link to " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0) + ">";
  }
  if (S_ISDIR(status.st_mode)) return "<directory>";
  // A FIFO must be recognised before the read below: opening one for reading waits until a writer
  // comes, which would hang the test itself.
  if (S_ISFIFO(status.st_mode)) return "<fifo>";
  return ScratchDirectory::read(path);
}

// Every entry below `root`, by its path relative to `root`.
void snapshot(const std::string& root, const std::string& relative,
              std::map<std::string, std::string>& tree) {
  std::string dir = relative.empty() ? root : root + "/" + relative;
  // The single quotes keep the shell from expanding names such as `ltmp7530.$$$`, where `$$` would
  // become a process number. `-A` shows dot files but leaves out `.` and `..`, which would make
  // the recursion endless.
  std::string command = "ls -A '" + dir + "' 2>/dev/null";
  FILE* listing = popen(command.c_str(), "r");
  if (listing == nullptr) return;
  char line[4096];
  // The names are gathered and the pipe closed before any recursion, so one listing is open at a
  // time however deep the tree is.
  std::vector<std::string> names;
  while (fgets(line, sizeof line, listing) != nullptr) {
    std::string name = line;
    if (!name.empty() && name.back() == '\n') name.pop_back();
    names.push_back(name);
  }
  pclose(listing);
  for (const std::string& name : names) {
    std::string path = relative.empty() ? name : relative + "/" + name;
    tree[path] = entry_text(root + "/" + path);
    // A link to a directory has the text `<link to ...>` and is not entered, so links cannot lead
    // the walk out of the tree or round in a circle.
    if (tree[path] == "<directory>") snapshot(root, path, tree);
  }
}

// The keys are relative to `root`, in the form that `Scene::changes` uses. It is called while a
// scene may have moved the working directory, so `root` must be a path that holds from anywhere.
std::map<std::string, std::string> tree_of(const std::string& root) {
  std::map<std::string, std::string> tree;
  snapshot(root, "", tree);
  return tree;
}

// How long a run may take: every situation ends at once, and one that blocks (on a
// FIFO, on a device that reads without end) must fail the test, not hang it.
constexpr int DEADLINE_SECONDS = 10;

// How one situation is run and what it must give. In `err`, %W stands for the name of
// the run's work file and %C for the working directory as the tool's paths show it.
struct Scene {
  std::vector<std::string> args;
  // Each scene starts with its own copy of `FIXED` and appends to it. `mapped_project` appends the
  // drive mapping, and some scenes then extend that entry through `env.back()`, so nothing may be
  // pushed between the two.
  Environment env = FIXED;
  // Meant for the child process, before the program starts: the functions given here lower limits,
  // drop privileges or swap descriptors, and leave with `_exit` if they cannot. Done in the test
  // process, the same steps would spoil the tests that follow.
  Prepare prepare;
  // Needed by scenes that set `VARC_PROCESS_NUMBER` or `VARC_HOOK`. It has no effect when
  // `varcdump` is set, since the test looks at that flag first.
  bool test_build = false;  // the build with the fault seam and its hooks
  bool varcdump = false;    // the run is varcdump's, not varc's
  // Together with the empty `err` this makes silent success the default, so an arrangement sets
  // the two only for a run that must complain.
  int status = 0;
  std::string err;
  std::string out_after_banner;  // checked when `check_out` is set
  bool check_out = false;
  // Laid over the tree as it stood before the run, so a path not named here must come out
  // unchanged. It can describe a new or altered entry but not a vanished one, because an entry
  // named here must be present afterwards.
  std::map<std::string, std::string> changes;  // paths below the scratch and what they hold after
  // Called after the run but before `undo`, so relative paths in it still start from the working
  // directory that the arrangement chose.
  std::function<void(const VarcRun&)> also;    // checks beyond the tree
  // Runs before the final look at the tree, so what it puts back is compared as well. It holds one
  // function: an assignment after `mapped_project` would lose the way back to the scratch
  // directory.
  std::function<void()> undo;                  // what the arranging needs undone afterwards
};

// The functions are stored here and called only from the test body, once the scratch directory
// exists, so they may use relative paths and the machine's state freely.
struct Situation {
  const char* what;
  // Makes the files below the scratch directory (the working directory) and says how
  // to run; false when the machine cannot give the situation.
  std::function<bool(Scene&)> arrange;
};

std::string upper(std::string text) {
  // The cast matters: `toupper` is undefined for negative values, which a plain `char` beyond
  // ASCII can have.
  for (char& c : text) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return text;
}

// A directory path below the working directory whose absolute DOS form has
// `dos_length` characters after "C:\", made; empty when the scratch path is longer.
std::string directory_of_dos_length(size_t dos_length) {
  std::string cwd = dos_cwd();  // C:\...
  // Leaves out the three characters of "C:\". With a working directory of C:\TMP\ABC, `have` is 7;
  // for a wanted length of 63 the name gets 63 - 7 - 1 = 55 letters, and 7 + 1 + 55 is 63 again.
  size_t have = cwd.size() - 3;
  // A backslash and at least one letter must still fit. The check also guards the unsigned
  // subtraction below, which would otherwise wrap to an enormous length.
  if (have + 2 > dos_length) return "";
  std::string name(dos_length - have - 1, 'd');
  if (mkdir(name.c_str(), 0755) != 0) return "";
  return name;
}

// A new empty directory outside the scratch tree, for what a run must not reach;
// empty when none can be made.
std::string outside_directory() {
  // `mkdtemp` writes the chosen name over the X's, so this must be an array of its own and not a
  // pointer to a literal. The caller has to remove the directory, which the scratch tree does not
  // cover.
  char pattern[] = "/tmp/varc-outside-XXXXXX";
  return mkdtemp(pattern) != nullptr ? pattern : "";
}

// The names in a directory, one line each, as ls gives them.
std::string entries_of(const std::string& directory) {
  std::string names;
  FILE* listing = popen(("ls -A '" + directory + "'").c_str(), "r");
  // A listing that could not be started gives a text that differs from the empty string, so a
  // check that the directory is empty fails instead of passing by accident.
  if (listing == nullptr) return "<unlisted>";
  char line[4096];
  while (fgets(line, sizeof line, listing) != nullptr) names += line;
  pclose(listing);
  return names;
}

void stdout_to(const char* path) {
  int fd = open(path, O_WRONLY);
  // Runs in the child. `_exit` leaves without flushing stream buffers inherited from the test, and
  // 97 is no status that a scene expects, so a failed preparation shows up as a wrong status.
  if (fd < 0 || dup2(fd, 1) < 0) _exit(97);
  close(fd);
}

// The working directory as the host names it.
std::string host_cwd() {
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
}

// A project three levels below the scratch directory, m/n/app with its src, mapped
// as drive `letter`, with the working directory its src (D:\SRC), so that whatever
// lies outside the drive is still in the checked tree. Returns the project's host
// path; the undo goes back.
std::string mapped_project(Scene& s, char letter = 'D') {
  // Parents come before children because `mkdir` makes one level at a time.
  for (const char* made : {"m", "m/n", "m/n/app", "m/n/app/src"}) EXPECT_EQ(0, mkdir(made, 0755));
  // Has to be taken before the `chdir` below, since it is built from the working directory; the
  // mapping needs the full host path.
  std::string app = host_cwd() + "/m/n/app";
  s.env.push_back(std::string("VARC_DRIVES=") + letter + "=" + app);
  EXPECT_EQ(0, chdir("m/n/app/src"));
  // Four levels up, one for each directory entered by m/n/app/src.
  s.undo = [] { EXPECT_EQ(0, chdir("../../../..")); };
  return app;
}

// From the project's src: demo.ilf in the drive's root (m/n/app) holds inside.prg,
// and one in m/n, just outside the drive, holds outside.prg.
void write_demos_inside_and_outside() {
  // From m/n/app/src this is m/n/demo.ilf. The two libraries differ in their member's name, so a
  // listing reveals which was opened: `D:\..\..\demo` must find inside.prg, while the plain host
  // path `../../demo` must find outside.prg.
  ScratchDirectory::write("../../demo.ilf", sound_library({{"outside.prg", "\x14o", 1, 0x14}}));
  ScratchDirectory::write("../demo.ilf", sound_library({{"inside.prg", "\x14i", 1, 0x14}}));
}

// The listing names `shown` and not `hidden`.
void expect_listed(const VarcRun& run, const char* shown, const char* hidden) {
  EXPECT_NE(std::string::npos, run.out.find(shown)) << run.out;
  EXPECT_EQ(std::string::npos, run.out.find(hidden)) << run.out;
}

// As many "..\" as climb from `host_dir` up to the host's root, and one more.
std::string climb_to_host_root(const std::string& host_dir) {
  // For /a/b the result has three steps: two for the slashes, which reach the host's root, and
  // this one beyond it. A climb that was not stopped at the drive would therefore surely arrive at
  // the root.
  std::string climb = "..\\";
  for (char c : host_dir)
    if (c == '/') climb += "..\\";
  return climb;
}

std::string backslashed(std::string text) {
  // Turns a host path into the spelling that a DOS argument or a diagnostic uses. The drive letter
  // is not added here; callers put it in front themselves.
  for (char& c : text)
    if (c == '/') c = '\\';
  return text;
}

std::string lower(std::string text) {
  // Used for library paths, which varc's diagnostics show in small letters, whereas the paths of
  // source files are shown in capitals and go through `upper`.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

// The place in this table becomes the test's name, such as Situation0, so an entry put in the
// middle renames those after it. A new entry at any place joins the suite without further
// registration.
const Situation SITUATIONS[] = {
    {"a working directory cut to 63 characters names no file, not even an ancestor's",
     [](Scene& s) {
       std::string ancestor = directory_of_dos_length(63);
       if (ancestor.empty()) return false;
       // The decoy. The real directory is this one plus `\W`, 65 characters; cut to 63 it names
       // the ancestor, where a menu.prg does exist. A run that opened the cut path would take in
       // the wrong program and report success.
       ScratchDirectory::write(ancestor + "/menu.prg", "? 'ancestor'\n");
       EXPECT_EQ(0, mkdir((ancestor + "/w").c_str(), 0755));
       ScratchDirectory::write(ancestor + "/w/menu.prg", "? 'mine'\n");
       // Computed before the `chdir`, while the working directory is still the scratch directory
       // that the ancestor's name is relative to.
       std::string cut = dos_cwd() + "\\" + upper(ancestor);
       EXPECT_EQ(0, chdir((ancestor + "/w").c_str()));
       std::string back = "../..";
       s.undo = [back] { EXPECT_EQ(0, chdir(back.c_str())); };
       s.args = {"u", "app", "menu.prg"};
       s.status = 1;
       s.err = "varc: cannot open " + cut + "\\MENU.PRG\n" + NOT_ALTERED;
       return true;
     }},
    {"a path that full_path cut to 79 characters names no file, not even MENU.PR",
     [](Scene& s) {
       // The 3 is for "C:\" and the 9 for "\MENU.PRG", which leaves 68 for the directory. The full
       // path is then 80 characters, one more than the 79 that are kept, so exactly the final G is
       // lost and the decoy menu.pr is named.
       std::string dir = directory_of_dos_length(80 - 3 - 9);  // ...\DIR\MENU.PRG: 80
       if (dir.empty()) return false;
       ScratchDirectory::write(dir + "/menu.prg", "? 'the file named'\n");
       ScratchDirectory::write(dir + "/menu.pr", "? 'a file nobody named'\n");
       s.args = {"u", "app", dir + "/menu.prg"};
       s.status = 1;
       std::string full = dos_cwd() + "\\" + upper(dir) + "\\MENU.PRG";
       s.err = "varc: cannot open " + full.substr(0, 79) + "\n" + NOT_ALTERED;
       return true;
     }},
    {"a cut argument names no file, and leaves the arguments after it alone",
     [](Scene& s) {
       ScratchDirectory::write("good.dat", "\x14good");
       std::string cut(79, '\\');
       // 90 backslashes and x.prg make 95 characters, so the 79 that are kept hold nothing but
       // backslashes. The single diagnostic expected also shows that good.dat was not damaged by
       // the overlong neighbour.
       s.args = {"u", "app", std::string(90, '\\') + "x.prg", "good.dat"};
       s.status = 1;
       s.err = "varc: cannot open " + cut + "\n" + NOT_ALTERED;
       return true;
     }},
    {"a library path cut to 79 characters is no library, and nothing is created",
     [](Scene& s) {
       std::string dir(70, 'L');
       EXPECT_EQ(0, mkdir(dir.c_str(), 0755));
       ScratchDirectory::write("x.dat", "\x14x");
       // 70 + 14 characters make 84. The 79 kept are the directory and "/myprojec", with no
       // extension left. The unchanged tree proves that no library was made under the shortened
       // name.
       s.args = {"u", dir + "/myproject.ilf", "x.dat"};
       s.status = 1;
       s.err = "varc: cannot open " + std::string(70, 'l') + "/myprojec\n" + NOT_ALTERED;
       return true;
     }},
    {"a literal name in a directory that may be entered but not listed is taken in",
     [](Scene& s) {
       // The run drops its privileges, yet must be able to make its work file and the library
       // here, so the scratch directory is opened to everyone.
       EXPECT_EQ(0, chmod(".", 0777));
       EXPECT_EQ(0, mkdir("sub", 0755));
       ScratchDirectory::write("sub/menu.dat", "\x14menu");
       EXPECT_EQ(0, chmod("sub/menu.dat", 0644));
       // For others, 0711 allows entering the directory but not reading its names. The argument is
       // in capitals and the file in small letters, so the run must reach it without searching the
       // directory for a match.
       EXPECT_EQ(0, chmod("sub", 0711));
       s.undo = [] { chmod("sub", 0755); };
       s.args = {"u", "app", "SUB/MENU.DAT"};
       // Permissions do not hold back a privileged user, so without this step a test run as root
       // would list the directory and prove nothing.
       s.prepare = drop_to_nobody;
       s.changes["app.ilf"] = sound_library({{"menu.dat", "\x14menu", EPOCH, 0x14}});
       return true;
     }},
    {"a pattern in a directory that cannot be listed is reported, not taken for empty",
     [](Scene& s) {
       EXPECT_EQ(0, chmod(".", 0777));
       EXPECT_EQ(0, mkdir("sub", 0755));
       ScratchDirectory::write("sub/menu.dat", "\x14menu");
       EXPECT_EQ(0, chmod("sub", 0711));
       s.undo = [] { chmod("sub", 0755); };
       // The file would match, but finding it needs the listing that 0711 denies. The diagnostic
       // therefore shows the pattern itself.
       s.args = {"u", "app", "sub/*.dat"};
       s.prepare = drop_to_nobody;
       s.status = 1;
       s.err = "varc: cannot open %C\\SUB\\*.DAT\n" + std::string(NOT_ALTERED);
       return true;
     }},
    {"a name that matches nothing is a file that cannot be opened, not a success",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       s.args = {"u", "app", "nosuchfile.prg"};
       s.status = 1;
       // The ten letters of the name are cut to the eight of a DOS name, so the diagnostic shows
       // NOSUCHFI. The tree check covers the other half: app.ilf must keep its old bytes.
       s.err = "varc: cannot open %C\\NOSUCHFI.PRG\n" + std::string(NOT_ALTERED);
       return true;
     }},
    {"a pattern whose directory is missing is reported the same way",
     [](Scene& s) {
       EXPECT_EQ(0, mkdir("src", 0755));
       ScratchDirectory::write("src/a.prg", "A = 1\n");
       s.args = {"u", "app", "srcc/*.prg"};
       s.status = 1;
       s.err = "varc: cannot open %C\\SRCC\\*.PRG\n" + std::string(NOT_ALTERED);
       return true;
     }},
    {"a library that is a symbolic link changes at its final target; the link stays",
     [](Scene& s) {
       EXPECT_EQ(0, mkdir("libs", 0755));
       ScratchDirectory::write("libs/real.ilf", OLD_LIBRARY);
       EXPECT_EQ(0, symlink("libs/real.ilf", "app.ilf"));
       s.args = {"d", "app", "drop.prg"};
       // Only the target is listed as changed. The entry app.ilf must still read `<link to
       // libs/real.ilf>`, so a rewrite that put a regular file in the link's place would fail.
       s.changes["libs/real.ilf"] = WITHOUT_DROP;
       return true;
     }},
    {"u through a link to a link in another directory",
     [](Scene& s) {
       EXPECT_EQ(0, mkdir("libs", 0755));
       ScratchDirectory::write("libs/real.ilf", OLD_LIBRARY);
       // A relative target counts from the directory of the link. Resolved from the working
       // directory, this one would name ./real.ilf, which does not exist.
       EXPECT_EQ(0, symlink("real.ilf", "libs/near.ilf"));
       EXPECT_EQ(0, symlink("libs/near.ilf", "app.ilf"));
       ScratchDirectory::write("new.dat", "\x16new");
       s.args = {"u", "app", "new.dat"};
       // The size is 4 because the contents are the byte 0x16 and three letters.
       s.out_after_banner = listing_line(4, "Mon Mar 07 14:17:09 1988", "new.dat");
       s.check_out = true;
       s.changes["libs/real.ilf"] = WITH_NEW;
       return true;
     }},
    {"a FIFO is no library: cannot open at once, for every command",
     [](Scene& s) {
       EXPECT_EQ(0, mkfifo("pipe.ilf", 0644));
       ScratchDirectory::write("x.dat", "\x14x");
       s.args = {"u", "pipe", "x.dat"};
       s.status = 1;
       s.err = "varc: cannot open pipe.ilf\n" + std::string(NOT_ALTERED);
       return true;
     }},
    {"t, x and d of a FIFO do not wait for a writer either",
     [](Scene& s) {
       EXPECT_EQ(0, mkfifo("pipe.ilf", 0644));
       s.args = {"d", "pipe", "x.dat"};
       s.status = 1;
       s.err = "varc: cannot open pipe.ilf\n";
       // Tries the two reading commands on the same FIFO after the main run of `d`. None of the
       // three is expected to add the "not altered" line, unlike `u` in the situation before.
       s.also = [](const VarcRun&) {
         for (const char* command : {"t", "x"}) {
           VarcRun run = run_varc({command, "pipe", "x.dat"});
           EXPECT_EQ("varc: cannot open pipe.ilf\n", run.err) << command;
           EXPECT_EQ(1, run.status) << command;
         }
       };
       return true;
     }},
    {"a library that names a device is refused, even with every privilege",
     [](Scene& s) {
       struct stat device;
       if (stat("/dev/null", &device) != 0 || !S_ISCHR(device.st_mode)) return false;
       // A link is used because the argument gets .ilf added and no device has such a name. Since
       // a library is replaced at the final target of its links, a careless replacement would put
       // a regular file over the device itself.
       EXPECT_EQ(0, symlink("/dev/null", "null.ilf"));
       ScratchDirectory::write("x.dat", "\x14x");
       s.args = {"u", "null", "x.dat"};
       s.status = 1;
       s.err = "varc: cannot open null.ilf\n" + std::string(NOT_ALTERED);
       s.also = [](const VarcRun&) {
         struct stat after;
         ASSERT_EQ(0, stat("/dev/null", &after));
         EXPECT_TRUE(S_ISCHR(after.st_mode)) << "/dev/null was replaced";
       };
       return true;
     }},
    {"a write past the file-size limit is a write error, and the work file goes",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       // 4 MiB against the limit of 1 MiB set below, so the write fails while the member is being
       // copied, not at the very start.
       if (!write_sparse("big.dat", off_t{4} << 20)) return false;
       s.args = {"u", "app", "big.dat"};
       s.prepare = [](pid_t) {
         // Exceeding this limit also raises SIGXFSZ, which by default ends a process. The expected
         // status 1 and diagnostic thus require that the run survives the signal and sees the
         // failed write.
         struct rlimit limit = {1 << 20, 1 << 20};
         if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(96);
       };
       s.status = 1;
       s.err = "varc: write error on %W\n" + std::string(NOT_ALTERED);
       return true;
     }},
    {"a user file whose DOS name is the work file's is never touched",
     [](Scene& s) {
       // Cut to a three-letter extension, this name becomes ltmp7530.$$$, the same as the work
       // file of a run numbered 7530. Clean-up by DOS name instead of exact name would remove the
       // user's file.
       ScratchDirectory::write("ltmp7530.$$$old", "the user's");
       ScratchDirectory::write("new.dat", "\x16new");
       s.args = {"u", "app", "new.dat"};
       s.env.push_back("VARC_PROCESS_NUMBER=7530");
       s.test_build = true;
       s.changes["app.ilf"] = sound_library({{"new.dat", "\x16new", EPOCH, 0x16}});
       return true;
     }},
    {"nor by the interrupt clean-up",
     [](Scene& s) {
       ScratchDirectory::write("ltmp7530.$$$old", "the user's");
       ScratchDirectory::write("new.dat", "\x16new");
       s.args = {"u", "app", "new.dat"};
       s.env.push_back("VARC_PROCESS_NUMBER=7530");
       s.env.push_back("VARC_HOOK=after-intake");
       // In the shell that runs the hook, `$PPID` is the process that started it, so the run
       // interrupts itself once its sources are taken in. No library is listed as changed, so none
       // may appear.
       s.env.push_back("VARC_HOOK_COMMAND=kill -TERM $PPID");
       s.test_build = true;
       s.status = 1;
       s.err = "INTERRUPT!\n";
       return true;
     }},
    {"x of a short name beside a long one with that DOS name writes the short one",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", sound_library({{"mainprog.prg", "\x14main", 1, 0x14}}));
       // Cut to eight letters this is mainprog.prg, the member's name. Extraction must make a
       // second file beside it and not write over the longer one that answers to the same DOS
       // name.
       ScratchDirectory::write("mainprogram.prg", "the user's program");
       s.args = {"x", "app", "mainprog.prg"};
       s.changes["mainprog.prg"] = "\x14main";
       return true;
     }},
    {"t to a standard output that cannot be written says so",
     [](Scene& s) {
       if (access("/dev/full", W_OK) != 0) return false;
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       s.args = {"t", "app"};
       // Each write to /dev/full fails as on a full disk, so the listing is lost although the
       // library was read without trouble.
       s.prepare = [](pid_t) { stdout_to("/dev/full"); };
       s.status = 1;
       s.err = "varc: write error on standard output\n";
       return true;
     }},
    {"a replacement that happened stays, though its listing could not be written",
     [](Scene& s) {
       if (access("/dev/full", W_OK) != 0) return false;
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       ScratchDirectory::write("new.dat", "\x16new");
       s.args = {"u", "app", "new.dat"};
       s.prepare = [](pid_t) { stdout_to("/dev/full"); };
       s.status = 1;
       s.err = "varc: write error on standard output\n";
       // Status 1 here does not mean an unaltered library: the replacement is complete before the
       // listing fails, and the "not altered" line is accordingly absent from `err`.
       s.changes["app.ilf"] = WITH_NEW;
       return true;
     }},
    {"the banner comes before a diagnostic when both streams go to one place",
     [](Scene& s) {
       s.args = {"t", "nosuch"};
       s.prepare = [](pid_t) {
         // Both streams go into one pipe, so their order can be seen in `out`. A banner still
         // waiting in a buffer when the diagnostic is written would come second and fail the
         // comparison.
         if (dup2(1, 2) < 0) _exit(95);
       };
       s.status = 1;
       s.out_after_banner = "varc: cannot open nosuch.ilf\n";
       s.check_out = true;
       return true;
     }},
    {"a FIFO named as a source is cannot open at once, and the library stays",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       EXPECT_EQ(0, mkfifo("p.prg", 0644));
       ScratchDirectory::write("x.dat", "\x14x");
       // The good x.dat after the FIFO must not rescue the run: one source that cannot be opened
       // leaves the whole library as it was.
       s.args = {"u", "app", "p.prg", "x.dat"};
       s.env.push_back("VARC_JOBS=1");
       s.status = 1;
       s.err = "varc: cannot open %C\\P.PRG\n" + std::string(NOT_ALTERED);
       return true;
     }},
    {"a FIFO that a pattern matches, beside a source, is cannot open at once",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       ScratchDirectory::write("a.prg", "A = 1\n");
       EXPECT_EQ(0, mkfifo("p.prg", 0644));
       s.args = {"u", "app", "*.prg"};
       s.env.push_back("VARC_JOBS=4");  // opened on a worker thread
       s.status = 1;
       s.err = "varc: cannot open %C\\P.PRG\n" + std::string(NOT_ALTERED);
       return true;
     }},
    {"devices named as sources are not read, neither without end nor as empty files",
     [](Scene& s) {
       struct stat zero, null;
       if (stat("/dev/zero", &zero) != 0 || !S_ISCHR(zero.st_mode) ||
           stat("/dev/null", &null) != 0 || !S_ISCHR(null.st_mode))
         return false;
       // Reading the first would go on without end and the second would give an empty member. Both
       // diagnostics are expected, in the order of the arguments, so the first refusal does not
       // stop the second from being reported.
       s.args = {"u", "app", "/dev/zero", "/dev/null"};
       s.status = 1;
       s.err = "varc: cannot open C:\\DEV\\ZERO\nvarc: cannot open C:\\DEV\\NULL\n" +
               std::string(NOT_ALTERED);
       return true;
     }},
    {"a source swapped for a FIFO between intake and write-out does not block the write-out",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       ScratchDirectory::write("a.prg", "A = 1\n");
       s.args = {"u", "app", "a.prg"};
       s.env.push_back("VARC_HOOK=after-intake");
       // The file is sound when it is taken in, and is swapped before its bytes are written out,
       // so a check made at the first opening alone would not help. The FIFO under `changes` is
       // the hook's doing.
       s.env.push_back("VARC_HOOK_COMMAND=rm a.prg && mkfifo a.prg");
       s.test_build = true;
       s.status = 1;
       s.err = "varc: cannot open %C\\A.PRG\n" + std::string(NOT_ALTERED);
       s.changes["a.prg"] = "<fifo>";
       return true;
     }},
    {"a source swapped for a link to the work file is not copied into itself",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       // Written out before a.dat, and more than a stream buffers: a copy of the work
       // file into itself would chase its own end, up to the file-size limit.
       ScratchDirectory::write("0.dat", "\x14" + std::string(256 * 1024, 'z'));
       ScratchDirectory::write("a.dat", "\x14" + std::string(1000, 'a'));
       s.args = {"u", "app", "0.dat", "a.dat"};
       s.prepare = [](pid_t) {
         // A limit of 64 MiB is far above what the run needs, yet it stops a copy that feeds on
         // its own output before the disk fills.
         struct rlimit limit = {64 << 20, 64 << 20};
         if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(96);
       };
       s.env.push_back("VARC_PROCESS_NUMBER=7530");
       s.env.push_back("VARC_HOOK=after-intake");
       // The inner quotes keep the shell from turning `$$` into its own process number. The fixed
       // number 7530 is what lets the hook know the work file's name beforehand.
       s.env.push_back("VARC_HOOK_COMMAND=rm a.dat && ln -s 'ltmp7530.$$$' a.dat");
       s.test_build = true;
       s.status = 1;
       s.err = "varc: cannot open %C\\A.DAT\n" + std::string(NOT_ALTERED);
       s.changes["a.dat"] = "<link to ltmp7530.$$$>";
       return true;
     }},
    {"the run's own work file, matched by *.$$$, is never a source",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       ScratchDirectory::write("notes.$$$", "\x14mine");
       s.args = {"u", "app", "*.$$$"};
       s.env.push_back("VARC_PROCESS_NUMBER=7530");
       s.env.push_back("VARC_JOBS=1");
       s.test_build = true;
       s.status = 1;
       // The name is written out instead of using %W, which is filled from the real process number
       // and not from the one set in the environment.
       s.err = "varc: cannot open %C\\LTMP7530.$$$\n" + std::string(NOT_ALTERED);
       // Repeats the command with eight jobs in place of one. The first run left the library as it
       // was, so both start alike and must give the same diagnostic.
       s.also = [](const VarcRun& first) {
         Environment threads = FIXED;
         threads.push_back("VARC_PROCESS_NUMBER=7530");
         threads.push_back("VARC_JOBS=8");
         VarcRun run = run_program(varc_faults_binary(), {"u", "app", "*.$$$"}, threads);
         EXPECT_EQ(first.err, run.err);
         EXPECT_EQ(1, run.status);
       };
       return true;
     }},
    {"user files that merely have work-file names are taken in as any other file",
     [](Scene& s) {
       // One of another run's number beside the work file (in capitals, which no
       // run's work file has), and one of this run's own name in another directory:
       // neither is this run's work file.
       ScratchDirectory::write("LTMP1234.$$$", "\x14one");
       EXPECT_EQ(0, mkdir("sub", 0755));
       ScratchDirectory::write("sub/ltmp7530.$$$", "\x16two");
       s.args = {"u", "app", "ltmp1234.$$$", "sub/*.$$$"};
       s.env.push_back("VARC_PROCESS_NUMBER=7530");
       s.test_build = true;
       // Members are named by the file alone, in small letters: LTMP1234.$$$ becomes ltmp1234.$$$
       // and the directory sub is dropped.
       s.changes["app.ilf"] = sound_library(
           {{"ltmp1234.$$$", "\x14one", EPOCH, 0x14}, {"ltmp7530.$$$", "\x16two", EPOCH, 0x16}});
       return true;
     }},
    {"a source that is a symbolic link to a regular file is read through the link",
     [](Scene& s) {
       EXPECT_EQ(0, mkdir("real", 0755));
       ScratchDirectory::write("real/new.dat", "\x16new");
       EXPECT_EQ(0, symlink("real/new.dat", "link.dat"));
       s.args = {"u", "app", "link.dat"};
       // The member takes the name of the link and the bytes of its target.
       s.changes["app.ilf"] = sound_library({{"link.dat", "\x16new", EPOCH, 0x16}});
       return true;
     }},
    {"varcdump of a FIFO or a device gives the true reason, at once",
     [](Scene& s) {
       EXPECT_EQ(0, mkfifo("pipe.ilf", 0644));
       s.args = {"pipe.ilf"};
       s.varcdump = true;
       s.status = 1;
       s.err = "varcdump: cannot open pipe.ilf: not a regular file\n";
       struct stat null;
       // The device part is an extra: where /dev/null is not a character device, the FIFO alone is
       // tested and the situation is not skipped.
       if (stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode)) {
         EXPECT_EQ(0, symlink("/dev/null", "null.ilf"));
         s.also = [](const VarcRun&) {
           VarcRun run = run_varcdump({"-c", "null.ilf"}, FIXED);
           EXPECT_EQ("varcdump: cannot open null.ilf: not a regular file\n", run.err);
           EXPECT_EQ(1, run.status);
         };
       }
       return true;
     }},
    {"varcdump --extract --force replaces a link in DIR itself, never the file it names",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       ScratchDirectory::write("victim.dat", "precious");
       EXPECT_EQ(0, mkdir("out", 0755));
       EXPECT_EQ(0, symlink("../victim.dat", "out/keep.dat"));
       s.varcdump = true;
       s.args = {"--extract", "out", "--force", "app", "keep.dat"};
       // The entry must turn from a link into a regular file. As victim.dat is not listed as
       // changed, writing through the link would fail the tree check.
       s.changes["out/keep.dat"] = "\x14kept";
       return true;
     }},
    {"nor makes a file where a dangling link in DIR leads, outside the scratch tree",
     [](Scene& s) {
       std::string outside = outside_directory();
       if (outside.empty()) return false;
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       EXPECT_EQ(0, mkdir("out", 0755));
       EXPECT_EQ(0, symlink((outside + "/made.dat").c_str(), "out/keep.dat"));
       s.varcdump = true;
       s.args = {"--extract", "out", "--force", "app", "keep.dat"};
       s.changes["out/keep.dat"] = "\x14kept";
       // The tree check cannot see outside the scratch directory, so this looks there separately.
       // The path is captured by value because the function is called after the arrangement has
       // returned.
       s.also = [outside](const VarcRun&) {
         EXPECT_EQ("", entries_of(outside)) << "a file was made outside the scratch tree";
       };
       s.undo = [outside] {
         // The file goes first, in case a failing run made it: `rmdir` removes only an empty
         // directory.
         unlink((outside + "/made.dat").c_str());
         rmdir(outside.c_str());
       };
       return true;
     }},
    {"without --force a link in DIR is a name that is taken, whether it leads anywhere or not",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       ScratchDirectory::write("victim.dat", "precious");
       EXPECT_EQ(0, mkdir("out", 0755));
       EXPECT_EQ(0, symlink("../victim.dat", "out/keep.dat"));
       // This link leads nowhere, so a test that follows links would take the name for free. The
       // other one leads to an existing file, and both must be refused alike.
       EXPECT_EQ(0, symlink("../made.prg", "out/drop.prg"));
       s.varcdump = true;
       s.args = {"--extract", "out", "app"};
       s.status = 1;
       s.err =
           "varcdump: out/drop.prg exists: not overwritten (--force overwrites it)\n"
           "varcdump: out/keep.dat exists: not overwritten (--force overwrites it)\n";
       return true;
     }},
    {"t with its standard output closed at the start says the listing was lost",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       s.args = {"t", "app"};
       s.prepare = [](pid_t) { close(1); };
       s.status = 1;
       s.err = "varc: write error on standard output\n";
       return true;
     }},
    {"u with its standard output closed replaces the library, and the work file is not "
     "given descriptor 1",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       ScratchDirectory::write("new.dat", "\x16new");
       s.args = {"u", "app", "new.dat"};
       // With descriptor 1 closed, the next file opened would get that number, as the lowest free
       // one. If it were the work file, the banner and listing would be written into the library,
       // which the byte comparison would catch.
       s.prepare = [](pid_t) { close(1); };
       s.status = 1;
       s.err = "varc: write error on standard output\n";
       s.changes["app.ilf"] = WITH_NEW;
       return true;
     }},
    {"u with its standard output closed that alters nothing says both",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       s.args = {"u", "app", "nosuch.dat"};
       s.prepare = [](pid_t) { close(1); };
       s.status = 1;
       // The lost output is reported last, after the two lines about the library, and does not
       // hide them.
       s.err = "varc: cannot open %C\\NOSUCH.DAT\n" + std::string(NOT_ALTERED) +
               "varc: write error on standard output\n";
       return true;
     }},
    {"x with its standard output closed writes the member whole, not into descriptor 1",
     [](Scene& s) {
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       s.args = {"x", "app", "keep.dat"};
       s.prepare = [](pid_t) { close(1); };
       s.status = 1;
       s.err = "varc: write error on standard output\n";
       // Had the extracted file been given descriptor 1, the banner would be mixed into these
       // bytes.
       s.changes["keep.dat"] = "\x14kept";
       return true;
     }},
    {"x of D:\\..\\..\\ writes at the drive's root, not two levels above it",
     [](Scene& s) {
       mapped_project(s);
       ScratchDirectory::write("../../menu.prg", "the file outside the drive");
       ScratchDirectory::write("../demo.ilf", sound_library({{"menu.prg", "\x14lib", 1, 0x14}}));
       s.args = {"x", "D:\\demo", "D:\\..\\..\\menu.prg"};
       s.changes["m/n/app/menu.prg"] = "\x14lib";
       return true;
     }},
    {"u of a library named above the drive's root makes it at that root",
     [](Scene& s) {
       mapped_project(s);
       // The literal is split because a hexadecimal escape takes all hexadecimal digits that
       // follow: in one piece, the f of "frm" would be read as part of the escape. Names starting
       // with other letters, as in "\x14inside", need no split.
       ScratchDirectory::write("n.frm",
                               "\x14"
                               "frm");
       s.args = {"u", "D:\\..\\..\\escaped", "n.frm"};
       s.changes["m/n/app/escaped.ilf"] = sound_library({{"n.frm",
                                                          "\x14"
                                                          "frm",
                                                          EPOCH, 0x14}});
       return true;
     }},
    {"t climbing from D:\\ to a host path finds that path inside the drive, not the host's",
     [](Scene& s) {
       std::string app = mapped_project(s);
       std::string libs = host_cwd() + "/../../../../libs";  // beside m, outside the drive
       EXPECT_EQ(0, mkdir(libs.c_str(), 0755));
       ScratchDirectory::write(libs + "/demo.ilf", OLD_LIBRARY);
       // Cutting off "m/n/app" leaves the scratch path with its final slash, so "libs" can follow
       // directly. This spelling has no `..` in it, unlike `libs`, and can be rewritten as a DOS
       // path.
       std::string host_libs = app.substr(0, app.size() - strlen("m/n/app")) + "libs";
       std::string argument =
           "D:\\" + climb_to_host_root(app) + backslashed(host_libs.substr(1)) + "\\demo";
       // The 4 is for the .ilf that is added. A longer path would be cut to 79 characters and fail
       // for that reason, which would say nothing about the climb.
       if (argument.size() + 4 > 79) return false;
       s.args = {"t", argument};
       s.status = 1;
       s.err = "varc: cannot open " + lower(argument) + ".ilf\n";
       return true;
     }},
    {"a relative pattern climbing past the drive's root from D:\\SRC searches D:\\",
     [](Scene& s) {
       mapped_project(s);
       ScratchDirectory::write("../../../../menu.prg", "\x14scratch root");
       // A file that exists only at the top of the scratch tree: if the pattern reached that far,
       // extra.prg would appear as a second member.
       ScratchDirectory::write("../../../../extra.prg", "\x14scratch root");
       ScratchDirectory::write("../../menu.prg",
                               "\x14"
                               "above the drive");
       ScratchDirectory::write("../menu.prg", "\x14inside");
       s.args = {"u", "lib", "../../../../*.prg"};
       s.changes["m/n/app/src/lib.ilf"] = sound_library({{"menu.prg", "\x14inside", EPOCH, 0x14}});
       return true;
     }},
    {"x of a relative path climbing past the drive's root writes at D:\\",
     [](Scene& s) {
       mapped_project(s);
       ScratchDirectory::write("../../../../menu.prg", "\x14scratch root");
       ScratchDirectory::write("../demo.ilf", sound_library({{"menu.prg", "\x14lib", 1, 0x14}}));
       s.args = {"x", "D:\\demo", "../../../../menu.prg"};
       // The climb stops at D:\, so the member lands beside demo.ilf, and the menu.prg at the top
       // of the scratch tree, where the host would end up, keeps its bytes.
       s.changes["m/n/app/menu.prg"] = "\x14lib";
       return true;
     }},
    {"C mapped like any drive: neither the library nor a file taken in leaves it",
     [](Scene& s) {
       mapped_project(s, 'C');
       ScratchDirectory::write("../../menu.prg",
                               "\x14"
                               "above the drive");
       ScratchDirectory::write("../menu.prg", "\x14inside");
       s.args = {"u", "C:\\..\\..\\lib", "..\\..\\..\\menu.prg"};
       s.changes["m/n/app/lib.ilf"] = sound_library({{"menu.prg", "\x14inside", EPOCH, 0x14}});
       return true;
     }},
    {"varcdump climbs no further than the drive's root either",
     [](Scene& s) {
       mapped_project(s);
       write_demos_inside_and_outside();
       s.args = {"D:\\..\\..\\demo"};
       s.varcdump = true;
       s.also = [](const VarcRun& run) { expect_listed(run, "inside.prg", "outside.prg"); };
       return true;
     }},
    {"a host path outside the mapped project is the host's file while C is the host's root",
     [](Scene& s) {
       mapped_project(s);
       std::string libs = host_cwd() + "/../../../../libs";
       EXPECT_EQ(0, mkdir(libs.c_str(), 0755));
       ScratchDirectory::write(libs + "/app.ilf", OLD_LIBRARY);
       char resolved[4096];
       // Takes out the `..` steps, so that the argument is a plain absolute host path and no rule
       // about climbing comes into play.
       if (realpath(libs.c_str(), resolved) == nullptr) return false;
       s.args = {"t", std::string(resolved) + "/app"};
       s.also = [](const VarcRun& run) {
         EXPECT_NE(std::string::npos, run.out.find("  keep.dat\n")) << run.out;
       };
       return true;
     }},
    {"with C mapped elsewhere, a host path that no drive holds names no file",
     [](Scene& s) {
       std::string app = mapped_project(s);
       std::string scratch = app.substr(0, app.size() - strlen("/m/n/app"));
       EXPECT_EQ(0, mkdir((scratch + "/c").c_str(), 0755));
       // Extends the mapping that `mapped_project` pushed last. C then lies in a directory without
       // app.ilf, so the host file of that name written below must not be reached.
       s.env.back() += ";C=" + scratch + "/c";
       ScratchDirectory::write(scratch + "/app.ilf", OLD_LIBRARY);
       ScratchDirectory::write("new.dat", "\x16new");
       // The same file is named once as library and once as source, to test both ways in. Their
       // diagnostics differ in form: the first keeps slashes and small letters, the second is a
       // full DOS path in capitals.
       s.args = {"u", scratch + "/app", "new.dat", scratch + "/app.ilf"};
       s.status = 1;
       s.err = "varc: cannot open " + lower(scratch) +
               "/app.ilf\nvarc: cannot open C:" + upper(backslashed(scratch)) + "\\APP.ILF\n" +
               NOT_ALTERED;
       return true;
     }},
    {"a cut argument leaves a later one of the same directory alone",
     [](Scene& s) {
       // The expected diagnostic contains this path in full, so it has to fit in 79 characters
       // itself; otherwise the situation is skipped.
       if (dos_cwd().size() + strlen("\\MIXED.DIR\\NNNNNNNN") > 79) return false;
       EXPECT_EQ(0, mkdir("MIXED.DIR", 0755));
       ScratchDirectory::write("MIXED.DIR/HO.C", "\x14ho");
       // 10 + 77 characters exceed 79, so the first argument is cut, and its name is shown with
       // the eight letters of a DOS name. HO.C shares the directory and must not be reported.
       s.args = {"u", "lib", "MIXED.DIR/" + std::string(77, 'n'), "MIXED.DIR/HO.C"};
       s.status = 1;
       s.err = "varc: cannot open %C\\MIXED.DIR\\NNNNNNNN\n" + std::string(NOT_ALTERED);
       return true;
     }},
    {"no . and .. at the root of a mapped drive searched by its letter",
     [](Scene& s) {
       for (const char* made : {"m", "m/n", "m/n/d"}) EXPECT_EQ(0, mkdir(made, 0755));
       ScratchDirectory::write("m/n/d/a.dat",
                               "\x14"
                               "a");
       ScratchDirectory::write("m/n/d/b.dat",
                               "\x16"
                               "b");
       s.env.push_back("VARC_DRIVES=D=" + host_cwd() + "/m/n/d");
       s.args = {"u", "app", "D:\\*.*"};
       // Exactly the two files: `.` or `..` matched by the pattern would be taken for a source
       // that cannot be opened and fail the run.
       s.changes["app.ilf"] = sound_library({{"a.dat",
                                              "\x14"
                                              "a",
                                              EPOCH, 0x14},
                                             {"b.dat",
                                              "\x16"
                                              "b",
                                              EPOCH, 0x16}});
       return true;
     }},
    {"nor at the root of the current drive reached by ..",
     [](Scene& s) {
       mapped_project(s);
       ScratchDirectory::write("../a.dat",
                               "\x14"
                               "a");
       s.args = {"u", "lib", "..\\*.*"};
       s.status = 1;
       // `..\*.*` also matches the directory SRC, which cannot be taken in and is the one thing
       // reported. Further lines for `.` or `..` would make the text differ.
       s.err = "varc: cannot open D:\\SRC\n" + std::string(NOT_ALTERED);
       return true;
     }},
    {"a letter mapped twice is refused for its later entry, by varcdump too",
     [](Scene& s) {
       std::string app = mapped_project(s);
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       s.env.back() += ";D=/";
       // With a letter but no backslash the path counts from the drive's current directory,
       // D:\SRC, where app.ilf was written. The first mapping of D stays in force, so the library
       // is listed even though the status is 1.
       s.args = {"D:app"};
       s.varcdump = true;
       s.status = 1;
       s.err = "varcdump: invalid VARC_DRIVES - D=/\n";
       s.also = [](const VarcRun& run) {
         EXPECT_NE(std::string::npos, run.out.find("keep.dat")) << run.out;
       };
       return true;
     }},
    {"a mapping that varcdump does not use, valid or not, cannot fail its run",
     [](Scene& s) {
       mapped_project(s);
       ScratchDirectory::write("app.ilf", OLD_LIBRARY);
       // A repeated letter, a missing directory and an entry without form. The operand has no
       // drive letter, so none of them is consulted, and status 0 with no diagnostics is expected.
       s.env.back() += ";D=/;Q=/no/such/directory;junk";
       s.args = {"--check", "app"};
       s.varcdump = true;
       s.also = [](const VarcRun& run) { EXPECT_EQ("app.ilf: sound, 2 members\n", run.out); };
       return true;
     }},
    {"varcdump takes .. out of a mapped drive as the host does, for a path without a letter",
     [](Scene& s) {
       mapped_project(s);
       write_demos_inside_and_outside();
       s.args = {"../../demo"};
       s.varcdump = true;
       s.also = [](const VarcRun& run) { expect_listed(run, "outside.prg", "inside.prg"); };
       return true;
     }},
    {"with C mapped elsewhere, varcdump's operands are still the host paths given",
     [](Scene& s) {
       std::string app = mapped_project(s);
       std::string scratch = app.substr(0, app.size() - strlen("/m/n/app"));
       EXPECT_EQ(0, mkdir((scratch + "/c").c_str(), 0755));
       EXPECT_EQ(0, mkdir((scratch + "/out").c_str(), 0755));
       s.env.back() += ";C=" + scratch + "/c";
       ScratchDirectory::write(scratch + "/app.ilf", OLD_LIBRARY);
       // The same mapping makes varc refuse such host paths; varcdump must use them as they are,
       // both for the directory it writes to and for the library it reads.
       s.args = {"--extract", scratch + "/out", scratch + "/app", "keep.dat"};
       s.varcdump = true;
       s.changes["out/keep.dat"] = "\x14kept";
       s.also = [scratch](const VarcRun& run) {
         EXPECT_EQ("1 member written to " + scratch + "/out\n", run.out);
       };
       return true;
     }},
    {"and so is the new library of a salvage",
     [](Scene& s) {
       std::string app = mapped_project(s);
       std::string scratch = app.substr(0, app.size() - strlen("/m/n/app"));
       EXPECT_EQ(0, mkdir((scratch + "/c").c_str(), 0755));
       s.env.back() += ";C=" + scratch + "/c";
       ScratchDirectory::write(scratch + "/app.ilf", OLD_LIBRARY);
       s.args = {"--salvage", scratch + "/fixed", scratch + "/app.ilf"};
       s.varcdump = true;
       // The salvaged library is sound to begin with, so its copy must equal it byte for byte. The
       // given name, fixed, gets .ilf added.
       s.changes["fixed.ilf"] = OLD_LIBRARY;
       return true;
     }},
};

// Each search starts again from the front, so the loops end only because the inserted text does
// not contain its own mark. It must be called before `undo`: %C stands for the working directory
// in which the run took place.
std::string expand(std::string text, pid_t pid) {
  for (size_t at; (at = text.find("%W")) != std::string::npos;)
    text.replace(at, 2, work_file_name(pid));
  for (size_t at; (at = text.find("%C")) != std::string::npos;) text.replace(at, 2, dos_cwd());
  return text;
}

// The parameter is an index into `SITUATIONS`, so the test body looks the entry up itself.
class HostEdges : public testing::TestWithParam<size_t> {};

TEST_P(HostEdges, TheRunSaysWhatHappenedAndTouchesNothingElse) {
  const Situation& situation = SITUATIONS[GetParam()];
  ScratchDirectory dir;
  Scene scene;
  if (!situation.arrange(scene)) GTEST_SKIP() << "the machine cannot give: " << situation.what;
  // Taken after the arrangement and before the start of the program, so whatever differs later was
  // done by the run, by its hook or by the scene's own functions.
  std::map<std::string, std::string> expected = tree_of(dir.path());
  for (const auto& change : scene.changes) expected[change.first] = change.second;
  const std::string& binary = scene.varcdump     ? varcdump_binary()
                              : scene.test_build ? varc_faults_binary()
                                                 : varc_binary();
  // Starting and finishing are separate steps because the process number is needed afterwards to
  // work out the name that %W stands for.
  RunningProgram program = start_program(binary, scene.args, scene.env, scene.prepare);
  pid_t pid = program.pid;
  VarcRun run = finish_program_within(program, DEADLINE_SECONDS);
  std::string err = expand(scene.err, pid);
  EXPECT_FALSE(run.timed_out) << situation.what;
  EXPECT_EQ(scene.status, run.status) << situation.what;
  // `check_out` chooses the stream that is compared: standard output with the banner in front, or
  // else the diagnostics.
  if (scene.check_out) {
    EXPECT_EQ(banner_text() + scene.out_after_banner, run.out) << situation.what;
  } else {
    EXPECT_EQ(err, run.err) << situation.what;
  }
  if (scene.also) scene.also(run);
  EXPECT_TRUE(stray_files().empty()) << situation.what;
  // Must come before the comparison and after `also`, which may depend on the arranged working
  // directory.
  if (scene.undo) scene.undo();
  EXPECT_EQ(expected, tree_of(dir.path())) << situation.what;
}

std::string situation_name(const testing::TestParamInfo<size_t>& info) {
  // A test name may hold only letters, digits and underscores, so the sentence in `what` cannot
  // serve; it is given in the failure messages instead.
  return "Situation" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Every, HostEdges, testing::Range<size_t>(0, std::size(SITUATIONS)),
                         situation_name);

// With no descriptor left for a directory's listing, a file is either taken in by its
// own path or reported: never left out of a run that reports success.
TEST(HostEdgesWithoutDescriptors, NothingIsLeftOutSilently) {
#ifdef VARC_SANITIZED
  GTEST_SKIP() << "the sanitizers' run time needs descriptors of its own, and fails without";
#endif
  ScratchDirectory dir;
  ScratchDirectory::write("menu.dat", "\x14menu");
  const std::string with_menu = sound_library({{"menu.dat", "\x14menu", EPOCH, 0x14}});
  // The limit is one more than the highest descriptor allowed. With 4, only number 3 is free
  // beside the three standard streams; each round grants one more, so the shortage strikes at a
  // different opening.
  for (rlim_t descriptors = 4; descriptors <= 12; ++descriptors) {
    // A success in an earlier round leaves a library behind, which would spoil the check below
    // that a failed run made none.
    unlink("app.ilf");
    reset_dos_view();
    VarcRun run = run_program(varc_binary(), {"u", "app", "menu.dat"}, FIXED, [descriptors](pid_t) {
      struct rlimit limit = {descriptors, descriptors};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) _exit(96);
    });
    // Too few for the program to start at all (its libraries are opened too).
    if (run.status == 127) continue;
    if (run.status == 0) {
      EXPECT_EQ("", run.err) << descriptors;
      EXPECT_EQ(with_menu, dir.read("app.ilf")) << descriptors;
    } else {
      EXPECT_EQ(1, run.status) << descriptors;
      // Which file cannot be opened depends on how many descriptors are left, so only the start of
      // the diagnostic is fixed.
      EXPECT_NE(std::string::npos, run.err.find("varc: cannot open ")) << descriptors << run.err;
      EXPECT_EQ("<missing>", dir.read("app.ilf")) << descriptors;
    }
    EXPECT_TRUE(stray_files().empty()) << descriptors;
  }
}

// A leftover copy file that no live run holds (a killed run's) is taken away by the
// next copy made in its directory; one that a live run holds, and every file that is
// no copy file, stay.
TEST(HostEdgesAcrossFileSystems, LeftoverCopiesGoHeldOnesStay) {
  ScratchDirectory dir;
  OtherFileSystemDirectory other;
  if (!other.usable()) GTEST_SKIP() << "no second file system beside the scratch directory";
  std::string there = other.path() + "/";
  ScratchDirectory::write(there + "app.ilf", OLD_LIBRARY);
  // Only the first two have the form of a copy file, and the second is held by the lock below. The
  // others miss it by an extension, by capitals or by too few digits. Each file's text contains
  // its name, so a mix-up would be seen.
  for (const char* name : {"fcpy1234", "fcpy4321", "fcpy5678.txt", "FCPY9999", "fcpy12"})
    ScratchDirectory::write(there + name, std::string("left: ") + name);
  int held = open((there + "fcpy4321").c_str(), O_RDONLY);
  // The lock plays the part of a live run. It lasts as long as the descriptor is open, which is
  // why `held` is closed only after the run has finished.
  ASSERT_EQ(0, flock(held, LOCK_EX));
  ScratchDirectory::write("new.dat", "\x16new");
  // The library lies on the other file system while the run starts in the scratch directory, so
  // the new library has to be copied across. Making that copy is what sets off the removal of
  // leftovers.
  VarcRun run = run_varc({"u", there + "APP", "new.dat"}, FIXED);
  close(held);
  EXPECT_EQ("", run.err);
  EXPECT_EQ(0, run.status);
  EXPECT_EQ(WITH_NEW, ScratchDirectory::read(there + "app.ilf"));
  EXPECT_EQ("<missing>", ScratchDirectory::read(there + "fcpy1234"));
  for (const char* name : {"fcpy4321", "fcpy5678.txt", "FCPY9999", "fcpy12"})
    EXPECT_EQ(std::string("left: ") + name, ScratchDirectory::read(there + name)) << name;
  EXPECT_TRUE(stray_files().empty());
}

}  // namespace

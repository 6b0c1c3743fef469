/*
 * Runs argument lists through parse_command_line alone, so no library is opened and no mode runs.
 * Each table row becomes a fresh argv and a fresh request, and the status tells which part of the
 * result counts: -1 with the filled request, 2 with a diagnostic, 0 with the text of help or
 * version. getopt keeps its state in globals, and the rows can follow one another in one process
 * because the parser resets optind at the start of a scan.
 */
#include "dump/dump_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What one parse leaves behind. The library and the members are filled in last, after the checks
// have passed, so they mean something only with the status -1.
struct Parsed {
  int status;
  DumpRequest request;
  DumpOutput output;
};

// The arguments are taken by value because argv needs writable strings that live through the call.
// The program name goes in before the pointers are taken, since inserting moves the strings. The
// closing null pointer is not counted in argc. The request holds strings of its own, so it
// outlives argv.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "varcdump");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  argv.push_back(nullptr);
  Parsed parsed;
  parsed.status =
      parse_command_line(static_cast<int>(args.size()), argv.data(), parsed.request, parsed.output);
  return parsed;
}

const char* const HINT = "Try 'varcdump --help' for more information.\n";
// Repeats the parser's text letter for letter; a new mode option has to be added in both places.
const char* const MODES =
    "choose one of --check, --tokens, --source, --extract, --salvage, --textconv, --names and "
    "--print";

// getopt_long moves operands behind the options, so in "app -t -j a.prg" the library is still app
// and a.prg the one member. Naming the same mode twice, as in "-c --verify", is no conflict. After
// "--" a leading dash is plain text, and "-app" becomes "-app.ilf".
TEST(DumpCommandLine, Requests) {
  struct {
    std::vector<std::string> args;
    DumpMode mode;
    bool json;
    const char* library;
    std::vector<std::string> members;
  } const cases[] = {
      {{"app"}, MODE_DIRECTORY, false, "app.ilf", {}},
      {{"-j", "lib/app.x"}, MODE_DIRECTORY, true, "lib/app.x", {}},
      {{"app", "a.prg", "B"}, MODE_DIRECTORY, false, "app.ilf", {"a.prg", "B"}},
      {{"--check", "app"}, MODE_CHECK, false, "app.ilf", {}},
      {{"-c", "--json", "app"}, MODE_CHECK, true, "app.ilf", {}},
      {{"--verify", "app"}, MODE_CHECK, false, "app.ilf", {}},
      {{"-c", "--verify", "app"}, MODE_CHECK, false, "app.ilf", {}},
      {{"-cj", "app"}, MODE_CHECK, true, "app.ilf", {}},
      {{"--tokens", "app", "a.prg", "b.prg"}, MODE_TOKENS, false, "app.ilf", {"a.prg", "b.prg"}},
      {{"app", "-t", "-j", "a.prg"}, MODE_TOKENS, true, "app.ilf", {"a.prg"}},
      {{"-t", "app"}, MODE_TOKENS, false, "app.ilf", {}},
      {{"-s", "app", "a.prg"}, MODE_SOURCE, false, "app.ilf", {"a.prg"}},
      {{"--source", "app"}, MODE_SOURCE, false, "app.ilf", {}},
      {{"-s", "--", "-app", "-a.prg"}, MODE_SOURCE, false, "-app.ilf", {"-a.prg"}},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.args);
    EXPECT_EQ(-1, parsed.status) << parsed.output.err.text;
    EXPECT_EQ(c.mode, parsed.request.mode) << c.library;
    EXPECT_EQ(c.json, parsed.request.json) << c.library;
    EXPECT_EQ(c.library, parsed.request.library);
    EXPECT_FALSE(parsed.request.standard_input) << c.library;
    EXPECT_EQ(c.members, parsed.request.members) << c.library;
    // Joined, the two streams are empty only if both are: a good command line prints nothing.
    EXPECT_EQ("", parsed.output.out.text + parsed.output.err.text);
  }
}

// The modes that write somewhere take where as the argument of their option; --source
// goes with --extract as the form of what it writes, before or after it.
TEST(DumpCommandLine, ModesThatWrite) {
  // In "-sx out" the letter x ends the group and takes the next argument, while "-xout" takes the
  // rest of its own. --source is only noted during the scan and settled after it, which is why
  // "-s" may come first. A drive letter stays in the target, as the mapping is done later, in the
  // run. Members named twice stay twice, in order.
  struct {
    std::vector<std::string> args;
    DumpMode mode;
    // A directory stays as given; a new library gets ".ilf" unless its last component has a dot,
    // so "fixed" changes and "dir.x/fixed.lib" does not. Empty for modes that write no files.
    const char* target;
    bool as_source, force;
    std::vector<std::string> members;
  } const cases[] = {
      {{"--extract", "out", "app"}, MODE_EXTRACT, "out", false, false, {}},
      {{"-x", "out", "app", "a.prg"}, MODE_EXTRACT, "out", false, false, {"a.prg"}},
      {{"-xout", "--source", "app"}, MODE_EXTRACT, "out", true, false, {}},
      {{"-s", "--extract=D:\\SRC", "app"}, MODE_EXTRACT, "D:\\SRC", true, false, {}},
      {{"-sx", "out", "--force", "app"}, MODE_EXTRACT, "out", true, true, {}},
      {{"--ext", "out", "app", "--force"}, MODE_EXTRACT, "out", false, true, {}},
      {{"--salvage", "fixed", "app"}, MODE_SALVAGE, "fixed.ilf", false, false, {}},
      {{"--salvage=dir.x/fixed.lib", "app"}, MODE_SALVAGE, "dir.x/fixed.lib", false, false, {}},
      {{"--textconv", "app"}, MODE_TEXTCONV, "", false, false, {}},
      {{"-p", "app", "a.prg", "a.prg"}, MODE_PRINT, "", false, false, {"a.prg", "a.prg"}},
      {{"--print", "app"}, MODE_PRINT, "", false, false, {}},
      {{"-s", "--print", "app", "a.prg"}, MODE_PRINT, "", true, false, {"a.prg"}},
      {{"-ps", "app"}, MODE_PRINT, "", true, false, {}},
      {{"--names", "app"}, MODE_NAMES, "", false, false, {}},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.args);
    EXPECT_EQ(-1, parsed.status) << parsed.output.err.text;
    EXPECT_EQ(c.mode, parsed.request.mode) << c.args[0];
    EXPECT_EQ(c.target, parsed.request.target) << c.args[0];
    EXPECT_EQ(c.as_source, parsed.request.as_source) << c.args[0];
    EXPECT_EQ(c.force, parsed.request.force) << c.args[0];
    EXPECT_EQ("app.ilf", parsed.request.library) << c.args[0];
    EXPECT_EQ(c.members, parsed.request.members) << c.args[0];
  }
}

// "-" is the standard input wherever it stands as the library, also after "--"; a
// file of that name is "./-".
TEST(DumpCommandLine, StandardInput) {
  // Only the first operand is compared with "-", and as a whole. In "app -" the dash is therefore
  // a member name, and "./-" is a path whose last component has no dot, hence "./-.ilf".
  struct {
    std::vector<std::string> args;
    bool standard_input;
    const char* library;
  } const cases[] = {
      {{"-"}, true, "-"},          {{"-t", "-", "a.prg"}, true, "-"}, {{"--", "-"}, true, "-"},
      {{"./-"}, false, "./-.ilf"}, {{"app", "-"}, false, "app.ilf"},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.args);
    EXPECT_EQ(-1, parsed.status) << parsed.output.err.text;
    EXPECT_EQ(c.standard_input, parsed.request.standard_input) << c.library;
    EXPECT_EQ(c.library, parsed.request.library);
  }
}

// The rows also pin the order of the checks: a bad option ends the scan at once, clashing modes
// come next, and the operands last. So "-c -t app a" is told to choose a mode, not that --check
// takes no members. In "-x out" the word is used up as the directory, which leaves no library.
TEST(DumpCommandLine, Misuse) {
  // Long options are judged by the part before "=": "--ver=1" is ambiguous before its argument
  // matters, and "--js=1" is reported under the full name --json. The possibilities come in the
  // order of the option table, so reordering that table changes these texts. In a group such as
  // "-tq" only the refused letter is named.
  struct {
    std::vector<std::string> args;
    const char* message;
  } const cases[] = {
      {{}, "missing library operand"},
      {{"-j"}, "missing library operand"},
      {{"--bogus", "app"}, "unknown option '--bogus'"},
      {{"-q", "app"}, "unknown option '-q'"},
      {{"-tq", "app"}, "unknown option '-q'"},
      {{"--verify=yes", "app"}, "option '--verify' doesn't allow an argument"},
      {{"--js=1", "app"}, "option '--json' doesn't allow an argument"},
      {{"--names=x", "app"}, "option '--names' doesn't allow an argument"},
      {{"--ver", "app"}, "option '--ver' is ambiguous; possibilities: '--verify' '--version'"},
      {{"--ver=1", "app"}, "option '--ver' is ambiguous; possibilities: '--verify' '--version'"},
      {{"--s", "app"}, "option '--s' is ambiguous; possibilities: '--source' '--salvage'"},
      {{"--n", "app"}, "option '--n' is ambiguous; possibilities: '--names' '--null'"},
      {{"--bogus=1", "app"}, "unknown option '--bogus=1'"},
      {{"--=1", "app"}, "unknown option '--=1'"},
      {{"--names", "-t", "app"}, MODES},
      {{"-p", "--extract=out", "app"}, MODES},
      {{"--names", "app", "a.prg"}, "--names takes no member names: it names every member"},
      {{"-z", "app"}, "--null goes only with --names"},
      {{"-p", "--null", "app"}, "--null goes only with --names"},
      {{"--names", "-j", "app"}, "--json does not go with --names"},
      {{"-pj", "app"}, "--json does not go with --print"},
      {{"-p", "--force", "app"}, "--force goes only with --extract"},
      {{"-v", "app"}, "unknown option '-v' (-c checks the library, -V shows the version)"},
      {{"-jv", "app"}, "unknown option '-v' (-c checks the library, -V shows the version)"},
      {{"-c", "-t", "app", "a"}, MODES},
      {{"--verify", "-s", "app"}, MODES},
      {{"--tokens", "--source", "app", "a"}, MODES},
      {{"-s", "--textconv", "app"}, MODES},
      {{"-x", "out", "--salvage", "new", "app"}, MODES},
      {{"--salvage", "new", "-c", "app"}, MODES},
      {{"-x"}, "option '-x' needs a directory"},
      {{"app", "--extract"}, "option '--extract' needs a directory"},
      {{"--salvage"}, "option '--salvage' needs the new library"},
      {{"--extract=", "app"}, "--extract needs a name that is not empty"},
      {{"--salvage", "", "app"}, "--salvage needs a name that is not empty"},
      {{"--salvage", "-", "app"}, "--salvage writes a new library file: NEW cannot be '-'"},
      {{"--salvage=new", "app", "a.prg"},
       "--salvage takes no member names: it salvages the whole library"},
      {{"--textconv", "app", "a.prg"},
       "--textconv takes no member names: it shows the whole library"},
      {{"-x", "out"}, "missing library operand"},
      {{"--force", "app"}, "--force goes only with --extract"},
      {{"-s", "--force", "app"}, "--force goes only with --extract"},
      {{"-j", "-x", "out", "app"}, "--json does not go with --extract"},
      {{"-j", "--salvage=new", "app"}, "--json does not go with --salvage"},
      {{"--textconv", "-j", "app"}, "--json does not go with --textconv"},
      {{"-c", "app", "a.prg"}, "--check takes no member names: it checks the whole library"},
      {{"-s", "-j", "app", "a.prg"}, "--json does not go with --source"},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.args);
    EXPECT_EQ(STATUS_MISUSE, parsed.status) << c.message;
    EXPECT_EQ("", parsed.output.out.text) << c.message;
    // An exact comparison, so a second diagnostic after the first would fail the row.
    EXPECT_EQ("varcdump: " + std::string(c.message) + "\n" + HINT, parsed.output.err.text);
  }
}

TEST(DumpCommandLine, HelpAndVersion) {
  for (const char* help : {"--help", "-h"}) {
    // Help ends the scan where it stands, so the bad option behind it is never reached, and no
    // library is asked for.
    Parsed parsed = parse({help, "--bogus-after-help"});
    EXPECT_EQ(0, parsed.status);
    const std::string& usage = parsed.output.out.text;
    EXPECT_EQ(0u, usage.find("Usage: varcdump [OPTION]... LIBRARY [MEMBER]...\n"));
    for (const char* option :
         {"-c, --check", "--verify", "-t, --tokens", "-s, --source", "-x, --extract=DIR", "--force",
          "--salvage=NEW", "--textconv", "--names", "-z, --null", "-p, --print", "-j, --json",
          "-V, --version", "'-'"}) {
      EXPECT_NE(std::string::npos, usage.find(option)) << option;
    }
    // -v is refused with a hint, so the usage must not offer it.
    EXPECT_EQ(std::string::npos, usage.find("-v,"));
    EXPECT_EQ("", parsed.output.err.text);
  }
  // "--vers" is the shortest beginning that counts: "--ver" would fit --verify too.
  for (const char* version : {"--version", "-V", "--vers", "--versi"}) {
    Parsed parsed = parse({version});
    EXPECT_EQ(0, parsed.status) << version;
    // The GNU form: the name, the package and the version, then the copyright line
    // and what the licence allows.
    const std::string& text = parsed.output.out.text;
    EXPECT_EQ(0u, text.find("varcdump (varc) 2.5\nCopyright (C) ")) << text;
    EXPECT_EQ(text.find('\n', 20), text.find(" the varc maintainers\n") + 21) << text;
    EXPECT_NE(std::string::npos, text.find("\nNo licence has been granted for varc yet")) << text;
    EXPECT_EQ(VERSION_TEXT, text);
    EXPECT_EQ("", parsed.output.err.text);
  }
}

// --names, with its --null, and a unique beginning of any long option, as getopt_long
// takes them.
TEST(DumpCommandLine, NamesAndAbbreviations) {
  // The beginnings are close to the shortest that work: "--na" and "--nu" part at the second
  // letter, "--to" and "--te" likewise. A new long option that shares one of them makes its row
  // ambiguous. --null may stand before --names because the pair is checked after the whole scan.
  struct {
    std::vector<std::string> args;
    DumpMode mode;
    bool null_ended;
  } const cases[] = {
      {{"--names", "app"}, MODE_NAMES, false},
      {{"--names", "-z", "app"}, MODE_NAMES, true},
      {{"app", "--null", "--names"}, MODE_NAMES, true},
      {{"--na", "--nu", "app"}, MODE_NAMES, true},
      {{"--che", "app"}, MODE_CHECK, false},
      {{"--veri", "app"}, MODE_CHECK, false},
      {{"--to", "app"}, MODE_TOKENS, false},
      {{"--te", "app"}, MODE_TEXTCONV, false},
      {{"--pr", "app"}, MODE_PRINT, false},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.args);
    EXPECT_EQ(-1, parsed.status) << c.args[0] << ": " << parsed.output.err.text;
    EXPECT_EQ(c.mode, parsed.request.mode) << c.args[0];
    EXPECT_EQ(c.null_ended, parsed.request.null_ended) << c.args[0];
    EXPECT_EQ("app.ilf", parsed.request.library) << c.args[0];
  }
}

}  // namespace

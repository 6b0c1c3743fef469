#include "dump/dump_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
  int status;
  DumpRequest request;
  DumpOutput output;
};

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
      {{"--verify", "app"}, MODE_VERIFY, false, "app.ilf", {}},
      {{"-v", "--json", "app"}, MODE_VERIFY, true, "app.ilf", {}},
      {{"-v", "--verify", "app"}, MODE_VERIFY, false, "app.ilf", {}},
      {{"--tokens", "app", "a.prg", "b.prg"}, MODE_TOKENS, false, "app.ilf", {"a.prg", "b.prg"}},
      {{"app", "-t", "-j", "a.prg"}, MODE_TOKENS, true, "app.ilf", {"a.prg"}},
      {{"-s", "app", "a.prg"}, MODE_SOURCE, false, "app.ilf", {"a.prg"}},
      {{"-s", "--", "-app", "-a.prg"}, MODE_SOURCE, false, "-app.ilf", {"-a.prg"}},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.args);
    EXPECT_EQ(-1, parsed.status) << parsed.output.err;
    EXPECT_EQ(c.mode, parsed.request.mode) << c.library;
    EXPECT_EQ(c.json, parsed.request.json) << c.library;
    EXPECT_EQ(c.library, parsed.request.library);
    EXPECT_EQ(c.members, parsed.request.members) << c.library;
    EXPECT_EQ("", parsed.output.out + parsed.output.err);
  }
}

TEST(DumpCommandLine, Misuse) {
  struct {
    std::vector<std::string> args;
    const char* message;
  } const cases[] = {
      {{}, "missing library operand"},
      {{"-j"}, "missing library operand"},
      {{"--bogus", "app"}, "unknown option '--bogus'"},
      {{"-x", "app"}, "unknown option '-x'"},
      {{"--verify=yes", "app"}, "unknown option '--verify=yes'"},
      {{"-v", "-t", "app", "a"}, "choose one of --verify, --tokens and --source"},
      {{"--tokens", "--source", "app", "a"}, "choose one of --verify, --tokens and --source"},
      {{"--tokens", "app"}, "--tokens and --source need a member"},
      {{"-s", "app"}, "--tokens and --source need a member"},
      {{"app", "a.prg"}, "member names need --tokens or --source"},
      {{"-v", "app", "a.prg"}, "member names need --tokens or --source"},
      {{"-s", "-j", "app", "a.prg"}, "--json does not go with --source"},
  };
  for (const auto& c : cases) {
    Parsed parsed = parse(c.args);
    EXPECT_EQ(STATUS_MISUSE, parsed.status) << c.message;
    EXPECT_EQ("", parsed.output.out) << c.message;
    EXPECT_EQ("varcdump: " + std::string(c.message) + "\n" + HINT, parsed.output.err);
  }
}

TEST(DumpCommandLine, HelpAndVersion) {
  for (const char* help : {"--help", "-h"}) {
    Parsed parsed = parse({help, "--bogus-after-help"});
    EXPECT_EQ(0, parsed.status);
    EXPECT_EQ(0u, parsed.output.out.find("Usage: varcdump [OPTION]... LIBRARY [MEMBER]...\n"));
    for (const char* option : {"--verify", "--tokens", "--source", "--json", "--version"}) {
      EXPECT_NE(std::string::npos, parsed.output.out.find(option)) << option;
    }
    EXPECT_EQ("", parsed.output.err);
  }
  for (const char* version : {"--version", "-V"}) {
    Parsed parsed = parse({version});
    EXPECT_EQ(0, parsed.status);
    EXPECT_EQ("varcdump 2.5\n", parsed.output.out);
    EXPECT_EQ("", parsed.output.err);
  }
}

}  // namespace

// varcdump's command line: `varcdump [OPTION]... LIBRARY [MEMBER]...` with GNU-style
// options, diagnosed as getopt's users expect (--extract DIR and --salvage NEW name
// where a mode writes), and the run of one request on one library. Only the top level (main)
// decides what the process does with the output and the status.
#pragma once

#include <string>
#include <vector>

#include "archive/time_text.h"
#include "dump/library/dump_input.h"

enum DumpMode {
  MODE_DIRECTORY,
  MODE_CHECK,
  MODE_TOKENS,
  MODE_SOURCE,
  MODE_EXTRACT,
  MODE_SALVAGE,
  MODE_TEXTCONV,
  MODE_NAMES,
  MODE_PRINT,
};

struct DumpRequest {
  DumpMode mode = MODE_DIRECTORY;
  bool json = false;
  bool standard_input = false;  // the library operand was "-"
  std::string library;          // the path as opened: the argument, with ".ilf" when it lacks one
  std::vector<std::string> members;
  std::string target;  // --extract's DIR as given, or --salvage's NEW with ".ilf" if it lacks one
  bool as_source = false;             // --source with --extract or --print
  bool force = false;                 // --force
  bool null_ended = false;            // --null: each name of --names ends with a NUL
  TimeZone zone = DEFAULT_TIME_ZONE;  // of the directory's local times: TZ, as varc t reads it
};

// The exit status of a command line that varcdump cannot act on.
constexpr int STATUS_MISUSE = 2;

// What --version prints: the name and version, the copyright line and the state of
// the licence, as GNU programs print them.
extern const char* const VERSION_TEXT;

// Parses the command line into `request` and returns -1 when there is work to do;
// otherwise returns the status of a run that ends here, with what it prints in
// `output`: 0 after --help (usage on the standard output) or --version, 2 after
// misuse (a diagnostic and a hint on the standard error stream). Long options may be
// cut to any beginning that only one of them has.
int parse_command_line(int argc, char** argv, DumpRequest& request, DumpOutput& output);

// Runs the request's mode on a library whose directory has been read. Returns the
// exit status.
int run_request(const DumpRequest& request, const DumpInput& input, DumpOutput& output);

// The whole run: the command line, the opening of the library and the reading of its
// directory, the mode. Returns the exit status.
int run_varcdump(int argc, char** argv, DumpOutput& output);

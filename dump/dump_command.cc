// Option parsing with getopt_long, the checks of what the options allow together,
// and the dispatch to the modes.
#include "dump/dump_command.h"

#include <getopt.h>

#include <cstdlib>

#include <cstring>

#include "dump/directory_listing.h"
#include "dump/library_check.h"
#include "dump/source_listing.h"
#include "dump/token_listing.h"
#include "platform/dos_drives.h"

namespace {

constexpr const char* USAGE =
    "Usage: varcdump [OPTION]... LIBRARY [MEMBER]...\n"
    "Shows what a varc program library holds: its directory (the default), whether the\n"
    "whole file is sound, or the tokens and the source text of compiled members.\n"
    "\n"
    "  -c, --check     check the whole library and report every problem\n"
    "      --verify    the same as --check\n"
    "  -t, --tokens    list the tokens of each compiled MEMBER, or of every\n"
    "                  compiled member when none is named\n"
    "  -s, --source    print each compiled MEMBER (or every one) as source text\n"
    "                  that compiles to exactly the same tokens\n"
    "  -j, --json      write the directory, the problems or the tokens as JSON\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "LIBRARY gets the extension .ilf when its last component has no '.'; '-' reads\n"
    "the library from the standard input. MEMBER names are reduced to member names\n"
    "as varc reduces them; without --tokens or --source they narrow the directory to\n"
    "their entries. Times are shown in UTC and by the TZ rule of varc t.\n"
    "\n"
    "Exit status: 0 when all is well; 1 when the library or a member has a problem,\n"
    "a member cannot be printed as source without loss, or the library cannot be\n"
    "read or the output written; 2 for a wrong command line.\n";

// The long options get values of their own, outside the letters, so that a misused
// long option ("--check=yes") is told from a misused letter in what getopt leaves in
// optopt. --verify is the older name of --check, which stays.
enum LongOption {
  OPTION_CHECK = 256,
  OPTION_VERIFY,
  OPTION_TOKENS,
  OPTION_SOURCE,
  OPTION_JSON,
  OPTION_HELP,
  OPTION_VERSION,
};

constexpr option LONG_OPTIONS[] = {
    {"check", no_argument, nullptr, OPTION_CHECK},
    {"verify", no_argument, nullptr, OPTION_VERIFY},
    {"tokens", no_argument, nullptr, OPTION_TOKENS},
    {"source", no_argument, nullptr, OPTION_SOURCE},
    {"json", no_argument, nullptr, OPTION_JSON},
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {nullptr, 0, nullptr, 0},
};

int misuse(DumpOutput& output, const std::string& message) {
  put_text(output.err, "varcdump: " + message + "\n");
  put_text(output.err, "Try 'varcdump --help' for more information.\n");
  return STATUS_MISUSE;
}

// The option that getopt_long could not take, as the user wrote it: a letter, or the
// whole word of a long option, which is always the last argument it took.
std::string unknown_option(char** argv) {
  if (optopt > 0 && optopt < OPTION_CHECK) return std::string("-") + static_cast<char>(optopt);
  return argv[optind - 1];
}

// -v means verbose to the users of ar and tar and version to others, and it was
// once the short name of --verify: each reading would do something unexpected, so
// the letter is refused with the names of what may have been meant.
int unknown(DumpOutput& output, char** argv) {
  if (optopt == 'v') {
    return misuse(output, "unknown option '-v' (-c checks the library, -V shows the version)");
  }
  return misuse(output, "unknown option '" + unknown_option(argv) + "'");
}

// A mode option; a second, different one is misuse (reported by the caller).
bool set_mode(DumpRequest& request, DumpMode mode, bool& mode_given) {
  bool conflict = mode_given && request.mode != mode;
  request.mode = mode;
  mode_given = true;
  return !conflict;
}

// The options, up to the first operand or "--"; -1 to go on, else the status.
int parse_options(int argc, char** argv, DumpRequest& request, DumpOutput& output) {
  bool mode_given = false;
  bool modes_agree = true;
  optind = 0;  // a fresh scan, also when called more than once
  opterr = 0;
  for (int option; (option = getopt_long(argc, argv, "ctsjhV", LONG_OPTIONS, nullptr)) != -1;) {
    switch (option) {
      case 'c':
      case OPTION_CHECK:
      case OPTION_VERIFY:
        modes_agree &= set_mode(request, MODE_VERIFY, mode_given);
        break;
      case 't':
      case OPTION_TOKENS:
        modes_agree &= set_mode(request, MODE_TOKENS, mode_given);
        break;
      case 's':
      case OPTION_SOURCE:
        modes_agree &= set_mode(request, MODE_SOURCE, mode_given);
        break;
      case 'j':
      case OPTION_JSON:
        request.json = true;
        break;
      case 'h':
      case OPTION_HELP:
        put_text(output.out, USAGE);
        return 0;
      case 'V':
      case OPTION_VERSION:
        put_text(output.out, "varcdump " VARC_VERSION "\n");
        return 0;
      default:
        return unknown(output, argv);
    }
  }
  if (!modes_agree) return misuse(output, "choose one of --check, --tokens and --source");
  return -1;
}

// What the operands must be for the mode; -1 when they fit.
int check_operands(const DumpRequest& request, int operands, DumpOutput& output) {
  if (operands == 0) return misuse(output, "missing library operand");
  if (request.mode == MODE_VERIFY && operands > 1) {
    return misuse(output, "--check takes no member names: it checks the whole library");
  }
  if (request.json && request.mode == MODE_SOURCE) {
    return misuse(output, "--json does not go with --source");
  }
  return -1;
}

}  // namespace

int parse_command_line(int argc, char** argv, DumpRequest& request, DumpOutput& output) {
  int status = parse_options(argc, argv, request, output);
  if (status >= 0) return status;
  status = check_operands(request, argc - optind, output);
  if (status >= 0) return status;
  request.standard_input = strcmp(argv[optind], "-") == 0;
  request.library = request.standard_input ? "-" : library_path_of(argv[optind]);
  request.members.assign(argv + optind + 1, argv + argc);
  return -1;
}

int run_request(const DumpRequest& request, const DumpInput& input, DumpOutput& output) {
  switch (request.mode) {
    case MODE_VERIFY:
      return verify_library(input, request.json, output);
    case MODE_TOKENS:
      return list_tokens(input, request.members, request.json, output);
    case MODE_SOURCE:
      return print_sources(input, request.members, output);
    default:
      return list_directory(input, request.members, request.json, output);
  }
}

int run_varcdump(int argc, char** argv, DumpOutput& output) {
  DumpRequest request;
  int status = parse_command_line(argc, argv, request, output);
  if (status >= 0) return status;
  // The drives that varc maps, so that a library is found where varc finds it.
  bool drives_valid = true;
  for (const std::string& entry : map_drives(getenv("VARC_DRIVES"))) {
    add_error(output, "invalid VARC_DRIVES - " + entry);
    drives_valid = false;
  }
  LibraryFile file;
  std::string problem;
  bool opened = request.standard_input ? open_standard_input(file, problem)
                                       : open_library_file(request.library, file, problem);
  if (!opened) {
    add_error(output, problem);
    return 1;
  }
  DumpInput input;
  if (make_dump_input(file, input)) {
    status = run_request(request, input, output);
  } else {
    add_error(output, read_error_text(file));
    status = 1;
  }
  close_library_file(file);
  return drives_valid ? status : 1;
}

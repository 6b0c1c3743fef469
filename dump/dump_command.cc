// Option parsing with getopt_long, the checks of what the options allow together,
// and the dispatch to the modes.
#include "dump/dump_command.h"

#include <getopt.h>

#include "dump/directory_listing.h"
#include "dump/library_check.h"
#include "dump/source_listing.h"
#include "dump/token_listing.h"

namespace {

constexpr const char* USAGE =
    "Usage: varcdump [OPTION]... LIBRARY [MEMBER]...\n"
    "Shows what a varc program library holds: its directory (the default), whether the\n"
    "whole file is sound, or the tokens and the source text of compiled members.\n"
    "\n"
    "  -v, --verify    check the whole library and report every problem\n"
    "  -t, --tokens    list the tokens of each compiled MEMBER\n"
    "  -s, --source    print each compiled MEMBER as source text that compiles\n"
    "                  to exactly the same tokens\n"
    "  -j, --json      write the directory, the problems or the tokens as JSON\n"
    "  -h, --help      show this help and exit\n"
    "  -V, --version   show the version and exit\n"
    "\n"
    "LIBRARY gets the extension .ilf when its last component has no '.'. MEMBER names\n"
    "are reduced to member names as varc reduces them. Times are shown in UTC and by\n"
    "the TZ rule of varc t.\n"
    "\n"
    "Exit status: 0 when all is well, 1 when the library or a member has a problem\n"
    "(or a member cannot be printed as source without loss), 2 for a wrong command line.\n";

constexpr option LONG_OPTIONS[] = {
    {"verify", no_argument, nullptr, 'v'},
    {"tokens", no_argument, nullptr, 't'},
    {"source", no_argument, nullptr, 's'},
    {"json", no_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

int misuse(DumpOutput& output, const std::string& message) {
  add_error(output, message);
  output.err += "Try 'varcdump --help' for more information.\n";
  return STATUS_MISUSE;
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
  for (int option; (option = getopt_long(argc, argv, "vtsjhV", LONG_OPTIONS, nullptr)) != -1;) {
    switch (option) {
      case 'v':
        modes_agree &= set_mode(request, MODE_VERIFY, mode_given);
        break;
      case 't':
        modes_agree &= set_mode(request, MODE_TOKENS, mode_given);
        break;
      case 's':
        modes_agree &= set_mode(request, MODE_SOURCE, mode_given);
        break;
      case 'j':
        request.json = true;
        break;
      case 'h':
        output.out += USAGE;
        return 0;
      case 'V':
        output.out += "varcdump " VARC_VERSION "\n";
        return 0;
      default:
        return misuse(output, "unknown option '" + std::string(argv[optind - 1]) + "'");
    }
  }
  if (!modes_agree) return misuse(output, "choose one of --verify, --tokens and --source");
  return -1;
}

// What the operands must be for the mode; -1 when they fit.
int check_operands(const DumpRequest& request, int operands, DumpOutput& output) {
  if (operands == 0) return misuse(output, "missing library operand");
  bool by_member = request.mode == MODE_TOKENS || request.mode == MODE_SOURCE;
  if (by_member && operands == 1) return misuse(output, "--tokens and --source need a member");
  if (!by_member && operands > 1) return misuse(output, "member names need --tokens or --source");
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
  request.library = library_path_of(argv[optind]);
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
      return list_directory(input, request.json, output);
  }
}

int run_varcdump(int argc, char** argv, DumpOutput& output) {
  DumpRequest request;
  int status = parse_command_line(argc, argv, request, output);
  if (status >= 0) return status;
  std::vector<unsigned char> bytes;
  std::string problem;
  if (!read_library_file(request.library, bytes, problem)) {
    add_error(output, problem);
    return 1;
  }
  LibraryView library{bytes.data(), bytes.size()};
  return run_request(request, make_dump_input(request.library, library), output);
}

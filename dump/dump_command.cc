// Option parsing with getopt_long, the checks of what the options allow together,
// and the dispatch to the modes.
#include "dump/dump_command.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dump/check/library_check.h"
#include "dump/extract/member_extract.h"
#include "dump/library/directory_table.h"
#include "dump/library/member_names.h"
#include "dump/library/operand_path.h"
#include "dump/print/member_print.h"
#include "dump/print/source_listing.h"
#include "dump/print/textconv.h"
#include "dump/salvage/library_salvage.h"
#include "dump/tokens/token_listing.h"
#include "platform/dos/dos_view.h"
#include "platform/host/signals.h"
#include "rewrite/work_file.h"

namespace {

// The interrupt callback of a run that writes files: the work file of the file being
// written goes, so that none is left behind, half written or whole; the run says that
// it was interrupted and ends with the status 1. Only async-signal-safe calls.
void varcdump_interrupted(int) {
  remove_work_files_in_signal_handler();
  write_in_signal_handler("varcdump: interrupted\n");
  end_process_in_signal_handler(1);
}

constexpr const char* USAGE =
    "Usage: varcdump [OPTION]... LIBRARY [MEMBER]...\n"
    "  or:  varcdump --extract DIR [--source] [--force] LIBRARY [MEMBER]...\n"
    "  or:  varcdump --salvage NEW LIBRARY\n"
    "  or:  varcdump --textconv LIBRARY\n"
    "  or:  varcdump --names [--null] LIBRARY\n"
    "  or:  varcdump --print [--source] LIBRARY [MEMBER]...\n"
    "Shows what a varc program library holds: its directory (the default), whether the\n"
    "whole file is sound, or the tokens and the source text of compiled members; gets\n"
    "its members out, rescues the sound ones of a damaged library, or shows it as text\n"
    "for diff tools.\n"
    "\n"
    "  -c, --check        check the whole library and report every problem\n"
    "      --verify       the same as --check\n"
    "  -t, --tokens       list the tokens of each compiled MEMBER, or of every\n"
    "                     compiled member when none is named\n"
    "  -s, --source       print each compiled MEMBER (or every one) as source text\n"
    "                     that compiles to exactly the same tokens\n"
    "  -x, --extract=DIR  write each MEMBER (or every one) into the directory DIR as\n"
    "                     a file of its name, as varc x writes it; with --source,\n"
    "                     compiled members as their source text\n"
    "      --force        let --extract overwrite files that are there\n"
    "      --salvage=NEW  write the sound members into NEW, a new library\n"
    "      --textconv     show the whole library as text, for diff tools\n"
    "      --names        print each member's name as it is, one a line\n"
    "  -z, --null         with --names, end each name with a NUL, not a line end\n"
    "  -p, --print        write the bytes of each MEMBER (or every one) to the\n"
    "                     standard output, back to back; with --source, compiled\n"
    "                     members as their source text\n"
    "  -j, --json         write the directory, the problems or the tokens as JSON\n"
    "                     (\"format\": 1; schemas in share/varc/schema)\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "\n"
    "LIBRARY, DIR and NEW are host paths, whatever VARC_DRIVES says; only one that\n"
    "begins with a drive letter (D:\\SRC\\APP) goes through the mapping. LIBRARY and\n"
    "NEW get the extension .ilf when their last component has no '.'; '-' reads the\n"
    "library from the standard input. MEMBER names are reduced to member names as\n"
    "varc reduces them; without a mode they narrow the directory to their entries.\n"
    "Times are shown in UTC and by the TZ rule of varc t. Existing files are never\n"
    "overwritten, except by --extract --force.\n"
    "\n"
    "Exit status: 0 when all is well; 1 when the library or a member has a problem,\n"
    "a member cannot be printed as source without loss or was not extracted or\n"
    "printed, a salvage dropped something, or the library cannot be read or the\n"
    "output written; 2 for a wrong command line.\n";

// The long options get values of their own, outside the letters, so that a misused
// long option ("--check=yes") is told from a misused letter in what getopt leaves in
// optopt. --verify is the older name of --check, which stays.
enum LongOption {
  OPTION_CHECK = 256,
  OPTION_VERIFY,
  OPTION_TOKENS,
  OPTION_SOURCE,
  OPTION_EXTRACT,
  OPTION_FORCE,
  OPTION_SALVAGE,
  OPTION_TEXTCONV,
  OPTION_JSON,
  OPTION_HELP,
  OPTION_VERSION,
  OPTION_NAMES,
  OPTION_NULL,
  OPTION_PRINT,
};

constexpr option LONG_OPTIONS[] = {
    {"check", no_argument, nullptr, OPTION_CHECK},
    {"verify", no_argument, nullptr, OPTION_VERIFY},
    {"tokens", no_argument, nullptr, OPTION_TOKENS},
    {"source", no_argument, nullptr, OPTION_SOURCE},
    {"extract", required_argument, nullptr, OPTION_EXTRACT},
    {"force", no_argument, nullptr, OPTION_FORCE},
    {"salvage", required_argument, nullptr, OPTION_SALVAGE},
    {"textconv", no_argument, nullptr, OPTION_TEXTCONV},
    {"json", no_argument, nullptr, OPTION_JSON},
    {"help", no_argument, nullptr, OPTION_HELP},
    {"version", no_argument, nullptr, OPTION_VERSION},
    {"names", no_argument, nullptr, OPTION_NAMES},
    {"null", no_argument, nullptr, OPTION_NULL},
    {"print", no_argument, nullptr, OPTION_PRINT},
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

// The long options whose names begin with `word`, in the table's order; only the one
// of that very name when there is one.
std::vector<const option*> long_options_for(const std::string& word) {
  std::vector<const option*> found;
  for (const option* each = LONG_OPTIONS; each->name != nullptr; ++each) {
    if (word == each->name) return {each};
    if (strncmp(each->name, word.c_str(), word.size()) == 0) found.push_back(each);
  }
  return found;
}

// Why getopt_long refused the long option `argument` ("--ver", "--json=1"), in the
// words getopt's users know; empty when no long option begins so.
std::string long_option_problem(const std::string& argument) {
  std::string word = argument.substr(2, argument.find('=') - 2);
  if (word.empty()) return "";  // "--=x" begins no option, though every name begins so
  std::vector<const option*> found = long_options_for(word);
  if (found.size() > 1) {
    std::string problem = "option '--" + word + "' is ambiguous; possibilities:";
    for (const option* each : found) problem += std::string(" '--") + each->name + "'";
    return problem;
  }
  if (found.size() == 1 && argument.find('=') != std::string::npos &&
      found[0]->has_arg == no_argument)
    return std::string("option '--") + found[0]->name + "' doesn't allow an argument";
  return "";
}

// -v means verbose to the users of ar and tar and version to others, and it was
// once the short name of --verify: each reading would do something unexpected, so
// the letter is refused with the names of what may have been meant.
int unknown(DumpOutput& output, char** argv) {
  if (optopt == 'v') {
    return misuse(output, "unknown option '-v' (-c checks the library, -V shows the version)");
  }
  std::string argument = unknown_option(argv);
  if (argument.compare(0, 2, "--") == 0) {
    std::string problem = long_option_problem(argument);
    if (!problem.empty()) return misuse(output, problem);
  }
  return misuse(output, "unknown option '" + argument + "'");
}

// An option that needs an argument and had none: as the user wrote it.
int missing_argument(DumpOutput& output, char** argv) {
  std::string option = optopt == 'x' ? "-x" : argv[optind - 1];
  const char* what = optopt == OPTION_SALVAGE ? "the new library" : "a directory";
  return misuse(output, "option '" + option + "' needs " + what);
}

// The choices of one command line as they are parsed.
struct OptionScan {
  bool mode_given = false;
  bool modes_agree = true;
  bool source_given = false;
};

// A mode option; a second, different one is misuse (reported at the end).
void set_mode(DumpRequest& request, DumpMode mode, OptionScan& scan) {
  if (scan.mode_given && request.mode != mode) scan.modes_agree = false;
  request.mode = mode;
  scan.mode_given = true;
}

// --source is a mode of its own, or the form in which --extract and --print write.
void settle_source(DumpRequest& request, OptionScan& scan) {
  if (!scan.source_given) return;
  if (scan.mode_given && (request.mode == MODE_EXTRACT || request.mode == MODE_PRINT)) {
    request.as_source = true;
    return;
  }
  set_mode(request, MODE_SOURCE, scan);
}

// One option; -1 to go on, else the status of a run that ends here.
int take_option(int option, char** argv, DumpRequest& request, OptionScan& scan,
                DumpOutput& output) {
  switch (option) {
    case 'c':
    case OPTION_CHECK:
    case OPTION_VERIFY:
      set_mode(request, MODE_CHECK, scan);
      return -1;
    case 't':
    case OPTION_TOKENS:
      set_mode(request, MODE_TOKENS, scan);
      return -1;
    case 's':
    case OPTION_SOURCE:
      scan.source_given = true;
      return -1;
    case 'x':
    case OPTION_EXTRACT:
      set_mode(request, MODE_EXTRACT, scan);
      request.target = optarg;
      return -1;
    case OPTION_SALVAGE:
      set_mode(request, MODE_SALVAGE, scan);
      request.target = optarg;
      return -1;
    case OPTION_TEXTCONV:
      set_mode(request, MODE_TEXTCONV, scan);
      return -1;
    case OPTION_NAMES:
      set_mode(request, MODE_NAMES, scan);
      return -1;
    case 'p':
    case OPTION_PRINT:
      set_mode(request, MODE_PRINT, scan);
      return -1;
    case 'z':
    case OPTION_NULL:
      request.null_ended = true;
      return -1;
    case OPTION_FORCE:
      request.force = true;
      return -1;
    case 'j':
    case OPTION_JSON:
      request.json = true;
      return -1;
    case 'h':
    case OPTION_HELP:
      put_text(output.out, USAGE);
      return 0;
    case 'V':
    case OPTION_VERSION:
      put_text(output.out, VERSION_TEXT);
      return 0;
    case ':':
      return missing_argument(output, argv);
    default:
      return unknown(output, argv);
  }
}

// The options, up to the first operand or "--"; -1 to go on, else the status.
int parse_options(int argc, char** argv, DumpRequest& request, DumpOutput& output) {
  OptionScan scan;
  optind = 0;  // a fresh scan, also when called more than once
  opterr = 0;
  for (int option;
       (option = getopt_long(argc, argv, ":ctsx:pzjhV", LONG_OPTIONS, nullptr)) != -1;) {
    int status = take_option(option, argv, request, scan, output);
    if (status >= 0) return status;
  }
  settle_source(request, scan);
  if (!scan.modes_agree) {
    return misuse(output,
                  "choose one of --check, --tokens, --source, --extract, --salvage, --textconv, "
                  "--names and --print");
  }
  return -1;
}

// The name of the mode's option, for the diagnostics of misuse.
const char* mode_option(DumpMode mode) {
  switch (mode) {
    case MODE_CHECK:
      return "--check";
    case MODE_TOKENS:
      return "--tokens";
    case MODE_SOURCE:
      return "--source";
    case MODE_EXTRACT:
      return "--extract";
    case MODE_SALVAGE:
      return "--salvage";
    case MODE_TEXTCONV:
      return "--textconv";
    case MODE_NAMES:
      return "--names";
    case MODE_PRINT:
      return "--print";
    default:
      return "the directory";
  }
}

// What the operands and the options must be for the mode; -1 when they fit.
int check_operands(const DumpRequest& request, int operands, DumpOutput& output) {
  std::string option = mode_option(request.mode);
  if (operands == 0) return misuse(output, "missing library operand");
  if (request.mode == MODE_CHECK && operands > 1) {
    return misuse(output, "--check takes no member names: it checks the whole library");
  }
  if (request.mode == MODE_SALVAGE && operands > 1) {
    return misuse(output, "--salvage takes no member names: it salvages the whole library");
  }
  if (request.mode == MODE_TEXTCONV && operands > 1) {
    return misuse(output, "--textconv takes no member names: it shows the whole library");
  }
  if (request.mode == MODE_NAMES && operands > 1) {
    return misuse(output, "--names takes no member names: it names every member");
  }
  if (request.null_ended && request.mode != MODE_NAMES) {
    return misuse(output, "--null goes only with --names");
  }
  bool json_modes =
      request.mode == MODE_DIRECTORY || request.mode == MODE_CHECK || request.mode == MODE_TOKENS;
  if (request.json && !json_modes) return misuse(output, "--json does not go with " + option);
  if (request.force && request.mode != MODE_EXTRACT) {
    return misuse(output, "--force goes only with --extract");
  }
  if ((request.mode == MODE_EXTRACT || request.mode == MODE_SALVAGE) && request.target.empty()) {
    return misuse(output, option + " needs a name that is not empty");
  }
  if (request.mode == MODE_SALVAGE && request.target == "-") {
    return misuse(output, "--salvage writes a new library file: NEW cannot be '-'");
  }
  return -1;
}

// The drives that varc maps, for an operand that names one ("D:\SRC\APP"), so that
// it is found where varc finds it. Host paths never see the mapping, so a run that
// names no drive leaves it alone, and a mapping it does not use cannot fail it.
// False when the mapping has entries that are not valid (each is reported).
bool map_operand_drives(const DumpRequest& request, DumpOutput& output) {
  bool uses_drives = (!request.standard_input && names_drive(request.library)) ||
                     ((request.mode == MODE_EXTRACT || request.mode == MODE_SALVAGE) &&
                      names_drive(request.target));
  if (!uses_drives) return true;
  bool valid = true;
  for (const std::string& entry : map_drives(dos_view().drives, getenv("VARC_DRIVES"))) {
    add_error(output, "invalid VARC_DRIVES - " + entry);
    valid = false;
  }
  return valid;
}

}  // namespace

const char* const VERSION_TEXT =
    "varcdump (varc) " VARC_VERSION
    "\n"
    "Copyright (C) " VARC_COPYRIGHT
    "\n"
    "No licence has been granted for varc yet: the copyright holder reserves all\n"
    "rights, and gives no permission to copy, modify or distribute it.\n";

int parse_command_line(int argc, char** argv, DumpRequest& request, DumpOutput& output) {
  int status = parse_options(argc, argv, request, output);
  if (status >= 0) return status;
  status = check_operands(request, argc - optind, output);
  if (status >= 0) return status;
  request.standard_input = strcmp(argv[optind], "-") == 0;
  request.library = request.standard_input ? "-" : library_path_of(argv[optind]);
  request.members.assign(argv + optind + 1, argv + argc);
  if (request.mode == MODE_SALVAGE) request.target = library_path_of(request.target.c_str());
  return -1;
}

int run_request(const DumpRequest& request, const DumpInput& input, DumpOutput& output) {
  switch (request.mode) {
    case MODE_CHECK:
      return check_library(input, request.json, output);
    case MODE_TOKENS:
      return list_tokens(input, request.members, request.json, output);
    case MODE_SOURCE:
      return print_sources(input, request.members, output);
    case MODE_EXTRACT:
      return extract_members(input,
                             {request.target, request.members, request.as_source, request.force,
                              request.library, request.standard_input},
                             output);
    case MODE_SALVAGE:
      return salvage_library(input, {request.target, request.library, request.standard_input},
                             output);
    case MODE_TEXTCONV:
      return print_textconv(input, output);
    case MODE_NAMES:
      return list_names(input, request.null_ended, output);
    case MODE_PRINT:
      return print_members(input, {request.members, request.as_source}, output);
    default:
      return list_directory(input, {request.members, request.json, request.zone}, output);
  }
}

int run_varcdump(int argc, char** argv, DumpOutput& output) {
  DumpRequest request;
  int status = parse_command_line(argc, argv, request, output);
  if (status >= 0) return status;
  if (request.mode == MODE_EXTRACT || request.mode == MODE_SALVAGE) {
    // A file-size limit or a reader that went away must end in a diagnostic, not in a
    // signal that leaves a file half written; an interrupt removes the work file of
    // the file being written.
    ignore_quiet_signals();
    set_interrupt_callback(varcdump_interrupted);
  }
  request.zone = parse_time_zone(getenv("TZ"));
  bool drives_valid = map_operand_drives(request, output);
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

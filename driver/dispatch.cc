// The command line and dispatch.
#include "driver/dispatch.h"

#include <string>

#include "archive/read_commands.h"
#include "archive/update.h"
#include "archive/writer.h"
#include "common/chars.h"
#include "common/diagnostics.h"
#include "common/library_format.h"
#include "driver/banner.h"
#include "filenames/compose_name.h"
#include "filenames/full_path.h"

namespace {

// `letter` is lower case, because the typed letter is lowered before the comparison.
struct CommandRow {
  char letter;
  bool needs_names;
  void (*run)(Run& run, const char* library_path, char** names);
};

constexpr CommandRow COMMANDS[] = {
    {'d', true, delete_command},
    {'t', false, table_command},
    {'u', true, update_command},
    {'x', true, extract_command},
};

}  // namespace

bool compose_library_path(const char* argument, char* out) {
  bool cut = false;
  // `cut` is shared by both steps: a host path that no drive holds sets it here, and it stays set
  // through the composing below.
  std::string dos = dos_form_of(argument, &cut);
  compose_name_into(out, COMPOSE_LIBRARY_NAME, dos.c_str(), {LIBRARY_EXTENSION}, &cut);
  for (char* p = out; *p != '\0'; ++p) *p = static_cast<char>(char_lower(char_of(*p)));
  return cut;
}

void run_command_line(Run& run, int argc, char** argv) {
  // From here on `argv[1]` and `argv[2]` exist, and `argv + 3` points at least at the closing null
  // entry.
  if (argc < 3) {
    usage(run.diagnostics);
    return;
  }
  char library_path[NAME_BUFFER_SIZE];
  run.library_names_no_file = compose_library_path(argv[2], library_path);
  // The rest of the word is ignored, so "Update" runs `u`; an empty argument gives a NUL, which
  // matches no row.
  char letter = static_cast<char>(char_lower(char_of(argv[1][0])));
  char** names = argv + 3;
  for (const CommandRow& command : COMMANDS) {
    if (command.letter != letter) continue;
    // Leaves the loop for the usage line below.
    if (command.needs_names && names[0] == nullptr) break;
    command.run(run, library_path, names);
    return;
  }
  usage(run.diagnostics);
}

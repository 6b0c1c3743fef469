// full_path and fold_path: the text alone, apart from the current drive and directory
// and the drive that holds a host path.
#include "filenames/full_path.h"

#include <cstring>
#include <string>

#include "common/chars.h"
#include "filenames/compose_name.h"
#include "filenames/find_files.h"
#include "platform/dos/dos_view.h"

namespace {

constexpr int PATH_LIMIT = NAME_BUFFER_SIZE - 1;

char result[NAME_BUFFER_SIZE];

// Removes every "\.\" step, the first one first.
void remove_dot_steps(char* text) {
  while (char* step = strstr(text, "\\.\\")) memmove(step, step + 2, strlen(step + 2) + 1);
}

// Removes every "\..\" step together with the directory before it. A ".." right
// after the root has no directory before it: it stays at the root, as on DOS and as
// the file services keep it on every drive, so C:\..\X.PRG gives C:\X.PRG.
void remove_parent_steps(char* text) {
  while (char* step = strstr(text, "\\..\\")) {
    char* keep = step;  // the backslash the rest goes after
    for (size_t i = static_cast<size_t>(step - text); i > 0; --i) {
      if (text[i - 1] == '\\') {
        keep = text + i - 1;
        break;
      }
    }
    memmove(keep + 1, step + 4, strlen(step + 4) + 1);
  }
}

// Appends `text` within the limit; true when it had to be cut.
bool append_cut(char* out, const char* text) {
  size_t room = PATH_LIMIT - strlen(out);
  append_within(out, text, PATH_LIMIT);
  return strlen(text) > room;
}

}  // namespace

const char* full_path(const char* path, bool* names_no_file) {
  if (path[0] == '\\' && path[1] == '\\') return copy_max(result, path, PATH_LIMIT);
  bool no_file = names_no_file != nullptr && *names_no_file;
  char drive = static_cast<char>(char_lower(char_of(current_drive())));
  std::string host_rest;
  if (path[0] == '/') {
    // A host path, as the shell gives it: on the drive that holds it. One that no
    // drive holds keeps its place on C, the host's root, and names no file.
    int on = host_path_drive(dos_view().drives, path, host_rest);
    if (on < 0) {
      no_file = true;
      on = 'c' - 'a';
      host_rest = path + 1;
    }
    drive = static_cast<char>('a' + on);
    host_rest.insert(0, "\\");
    path = host_rest.c_str();
  } else if (path[0] != '\0' && path[1] == ':') {
    drive = path[0];
    path += 2;
  }
  result[0] = drive;
  result[1] = ':';
  result[2] = '\0';
  if (path[0] != '\\' && path[0] != '/') {
    char directory[CURRENT_DIR_SIZE];
    bool directory_cut = false;
    no_file = append_cut(result, current_dir(drive, directory, &directory_cut)) || no_file;
    no_file = directory_cut || no_file;
    if (strlen(result) != 3) no_file = append_cut(result, "/") || no_file;
  }
  no_file = append_cut(result, path) || no_file;
  fold_path(result);
  remove_dot_steps(result);
  remove_parent_steps(result);
  // A path cut to fit, or made from a working directory that was, names no file.
  if (names_no_file != nullptr) *names_no_file = no_file;
  return result;
}

std::string dos_form_of(const char* path, bool* names_no_file) {
  if (path[0] != '/' || !drives_mapped(dos_view().drives)) return path;
  std::string below;
  int drive = host_path_drive(dos_view().drives, path, below);
  if (drive < 0) {
    if (names_no_file != nullptr) *names_no_file = true;
    return path;
  }
  std::string dos = std::string(1, static_cast<char>('A' + drive)) + ":\\" + below;
  for (char& c : dos)
    if (c == '/') c = '\\';
  return dos;
}

char* fold_path(char* text) {
  size_t out = 0;
  for (size_t in = 0; text[in] != '\0'; ++in) {
    char c = text[in] == '/' ? '\\' : text[in];
    if (c == '\\' && out > 0 && text[out - 1] == '\\') continue;
    text[out++] = static_cast<char>(char_upper(char_of(c)));
  }
  text[out] = '\0';
  return text;
}

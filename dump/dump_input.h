// What every mode of varcdump works on: the library's bytes, what a reader makes of
// them, and the path by which the library is named in the output.
#pragma once

#include <string>

#include "dump/library_image.h"

struct DumpInput {
  std::string library_path;
  LibraryView library;
  LibraryLayout layout;
};

// The input over `library`, its layout read.
inline DumpInput make_dump_input(const std::string& library_path, const LibraryView& library) {
  return DumpInput{library_path, library, read_layout(library)};
}

// The output of one mode: what it prints on the standard output and, one line each
// beginning with "varcdump: ", on the standard error stream.
struct DumpOutput {
  std::string out;
  std::string err;
};

// "1 member", "2 members": a count and its noun, for the summary lines.
inline std::string counted(size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Adds "varcdump: `message`" and a line end to the output's errors.
inline void add_error(DumpOutput& output, const std::string& message) {
  output.err += "varcdump: " + message + "\n";
}

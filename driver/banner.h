// The start-up banner and the usage line.
#pragma once

#include "common/diagnostics.h"

// Writes a NUL-terminated text to the standard output.
void put_string(const char* text);

// Writes the banner through `write`: an empty line, "VELK " `name` " Ver " `version`,
// the two lines of the maker's notice, and an empty line.
void print_banner(const char* name, const char* version, void (*write)(const char*));

// An empty line on the standard output, then the usage line as a counted diagnostic.
void usage(Diagnostics& diagnostics);

// Whether a library is in the form that varc's writer always produces: a complete
// header and directory, entries in ascending byte order of their names, each name
// once, the data in the same order back to back from right behind the directory,
// and nothing after the last member's data. Readers rely on none of this.
#pragma once

#include <string>
#include <vector>

#include "dump/library/library_layout.h"

// One way of departing from that form: a stable word for scripts, which stays as it
// is when the wording changes ("names_not_ascending"), and the short phrase of the
// summary line ("entries not in ascending name order"). The table in
// canonical_form.cc is the list that the manual page and the README document.
struct Departure {
  const char* code;
  const char* text;
};

// The ways in which the library departs from that form; empty when it is in
// canonical form.
std::vector<Departure> canonical_departures(const LibraryLayout& layout);

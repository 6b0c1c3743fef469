// Whether a library is in the form that varc's writer always produces: a complete
// header and directory, entries in ascending byte order of their names, each name
// once, the data in the same order back to back from right behind the directory,
// and nothing after the last member's data. Readers rely on none of this.
#pragma once

#include <string>
#include <vector>

#include "dump/library/library_layout.h"

// The ways in which the library departs from that form, one short phrase each
// ("entries not in ascending name order"); empty when it is in canonical form.
std::vector<std::string> canonical_departures(const LibraryLayout& layout);

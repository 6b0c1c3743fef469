// varcdump's default mode: the library's directory as a table, one line per entry in
// directory order (index, name, type and its meaning, time in UTC and in the zone of
// TZ as varc t shows it, offset and size), and a summary line with the number of
// members and data bytes, the file size and whether the library is in canonical form.
// Member names on the command line narrow the table to their entries; the summary
// stays that of the whole library.
#pragma once

#include <string>
#include <vector>

#include "archive/time_text.h"
#include "dump/library/dump_input.h"

struct DirectoryRequest {
  std::vector<std::string> members;   // the names given; none for every entry
  bool json = false;                  // --json
  TimeZone zone = DEFAULT_TIME_ZONE;  // of the local times: TZ, as varc t reads it
};

// Lists the directory, or the entries of the members named when there are any, as
// text or as one JSON object, line by line as it goes. Returns the exit status: 0,
// or 1 when the file is not a library (a wrong magic word) or a member named is not
// in it.
int list_directory(const DumpInput& input, const DirectoryRequest& request, DumpOutput& output);

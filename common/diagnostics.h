// Every diagnostic of the tool: the message table, and `report`, which prints one
// line on the standard error stream and counts it in the run's diagnostics.
//
// The commands never stop the run themselves; they report and go on. The count only
// grows, and once it is not 0 nothing more is written: `x` writes no further file,
// and `u` and `d` leave the library as it was. The start-up turns it into the exit
// status.
#pragma once

// The diagnostics of one run.
struct Diagnostics {
  unsigned error_count = 0;  // diagnostics printed so far; only report() changes it
};

// Writes `format` to the standard error stream with the tool's name "varc" as the
// first value and `argument` (may be null when the format has one "%s") as the
// second, then counts it in `diagnostics`.
void report(Diagnostics& diagnostics, const char* format, const char* argument);

// The message table. The tool's name fills the first "%s"; "INTERRUPT!\n" has none.
constexpr const char* MSG_USAGE = "usage: %s {udtx} afile [files ...]\n";
constexpr const char* MSG_CANNOT_OPEN = "%s: cannot open %s\n";
constexpr const char* MSG_INVALID_FORMAT = "%s: invalid library format on %s\n";
constexpr const char* MSG_READ_ERROR = "%s: read error on %s\n";
constexpr const char* MSG_WRITE_ERROR = "%s: write error on %s\n";
constexpr const char* MSG_NOT_IN_LIBRARY = "%s: %s not in library\n";
constexpr const char* MSG_DUPLICATE_NAME = "%s: duplicate name %s\n";
constexpr const char* MSG_NO_MEMORY = "%s: no room left in memory\n";
constexpr const char* MSG_INVALID_TYPE = "%s: invalid file type - %s\n";
constexpr const char* MSG_SYNC_ERROR = "%s: file synchronization error %s\n";
constexpr const char* MSG_NOT_ALTERED = "%s: fatal errors - library not altered\n";
constexpr const char* MSG_INTERRUPT = "INTERRUPT!\n";

// Refusals where the library format would otherwise be silently broken, and the
// failed replacement, which the host reports rather than hides.
constexpr const char* MSG_CANNOT_REPLACE = "%s: cannot replace %s\n";
constexpr const char* MSG_TOO_MANY_MEMBERS = "%s: too many members - %s\n";
constexpr const char* MSG_FILE_TOO_LARGE = "%s: file too large - %s\n";
constexpr const char* MSG_LIBRARY_TOO_LARGE = "%s: library too large\n";
constexpr const char* MSG_INVALID_EPOCH = "%s: invalid SOURCE_DATE_EPOCH - %s\n";
constexpr const char* MSG_INVALID_DRIVES = "%s: invalid VARC_DRIVES - %s\n";
constexpr const char* MSG_INVALID_JOBS = "%s: invalid VARC_JOBS - %s\n";

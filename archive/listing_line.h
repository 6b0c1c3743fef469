// The listing line of a member, as `t` prints it for the members of a library and the
// rewrite cycle for every member taken in from a file:
//   "       512  Sat Mar 05 14:07:09 1988  prog.prg"
// the size right-aligned in ten characters (a longer number takes its room), two
// blanks, the local time text, two blanks and the stored name.
#pragma once

#include "archive/member_tree.h"
#include "archive/run.h"
#include "archive/time_text.h"

// Room for the longest line: an 11-character size, 2 + 24 + 2 characters, the 14 name
// bytes, the line end and a terminator.
constexpr int LISTING_LINE_SIZE = 56;

// Writes the member's listing line, line end included, with its time in `zone`, into
// `out`; returns its length.
int format_listing_line(const Member& member, const TimeZone& zone, char out[LISTING_LINE_SIZE]);

// Prints the member's listing line on the standard output, in the zone of the run.
void list_member(Run& run, const Member* member);

// Prints the listing line of every member of the subtree held by `link`, in
// ascending name order.
void list_all(Run& run, Member* const* link);

// Prints the listing line of each named member (a null-terminated list of
// command-line names, reduced to member names), in the order given; a name that is
// not a member is reported, and the rest are still listed.
void list_named(Run& run, char** names);

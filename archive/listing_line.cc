// The listing line and the two ways `t` walks the directory: the whole tree in name
// order, or the names from the command line.
#include "archive/listing_line.h"

#include <cstdlib>
#include <cstring>

#include "archive/directory.h"
#include "common/diagnostics.h"
#include "common/standard_output.h"

namespace {

constexpr int SIZE_FIELD_WIDTH = 10;

// The size as a signed decimal, right-aligned in ten characters or wider: the format
// "%10s" of a number's text, so that a long (damaged, negative) size is never cut.
int put_size(int32_t size, char* out) {
  char digits[12];
  int count = 0;
  int64_t value = size < 0 ? -static_cast<int64_t>(size) : size;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  if (size < 0) digits[count++] = '-';
  int length = 0;
  for (int pad = count; pad < SIZE_FIELD_WIDTH; ++pad) out[length++] = ' ';
  while (count > 0) out[length++] = digits[--count];
  return length;
}

// The line with its time text already made.
int put_listing_line(const Member& member, const char* time_text, char out[LISTING_LINE_SIZE]) {
  int length = put_size(member.entry.size, out);
  out[length++] = ' ';
  out[length++] = ' ';
  memcpy(out + length, time_text, TIME_TEXT_LENGTH);
  length += TIME_TEXT_LENGTH;
  out[length++] = ' ';
  out[length++] = ' ';
  // All 14 bytes fit, whatever the name's length; the line takes those before its end.
  memcpy(out + length, member.entry.name, MEMBER_NAME_SIZE);
  length += static_cast<int>(strnlen(member.entry.name, MEMBER_NAME_SIZE));
  out[length++] = '\n';
  out[length] = '\0';
  return length;
}

}  // namespace

int format_listing_line(const Member& member, const TimeZone& zone, char out[LISTING_LINE_SIZE]) {
  char time_text[TIME_TEXT_LENGTH + 1];
  format_time_text(member.entry.time, zone, time_text);
  return put_listing_line(member, time_text, out);
}

namespace {

// The listing line of `member` in the zone of the run, into `out`; returns its length.
// The members one run took in share their time, so most lines reuse the time text of
// the line before.
int run_listing_line(Run& run, const Member& member, char out[LISTING_LINE_SIZE]) {
  ListingTime& listing = run.listing;
  if (!listing.zone_read) {
    listing.zone = parse_time_zone(getenv("TZ"));
    listing.zone_read = true;
  }
  if (!listing.text_made || listing.time != member.entry.time) {
    format_time_text(member.entry.time, listing.zone, listing.text);
    listing.text_made = true;
    listing.time = member.entry.time;
  }
  return put_listing_line(member, listing.text, out);
}

// The lines of a whole listing, gathered into long pieces of output: nothing else is
// printed while the walk goes on, so the output is the same as a line at a time.
struct ListingPiece {
  char text[64 * 1024];
  size_t used = 0;
};

void list_subtree(Run& run, const Member* member, ListingPiece& piece) {
  if (member == nullptr) return;
  list_subtree(run, member->left, piece);
  if (sizeof piece.text - piece.used < LISTING_LINE_SIZE) {
    put_output(piece.text, piece.used);
    piece.used = 0;
  }
  piece.used += static_cast<size_t>(run_listing_line(run, *member, piece.text + piece.used));
  list_subtree(run, member->right, piece);
}

}  // namespace

void list_member(Run& run, const Member* member) {
  char line[LISTING_LINE_SIZE];
  int length = run_listing_line(run, *member, line);
  put_output(line, static_cast<size_t>(length));
}

void list_all(Run& run, Member* const* link) {
  ListingPiece piece;
  list_subtree(run, *link, piece);
  put_output(piece.text, piece.used);
}

void list_named(Run& run, char** names) {
  Member key = {};
  for (char** name = names; *name != nullptr; ++name) {
    member_name_of(*name, key.entry.name);
    const Member* found = tree_find(&key, run.members.root, compare_members);
    if (found != nullptr)
      list_member(run, found);
    else
      report(run.diagnostics, MSG_NOT_IN_LIBRARY, key.entry.name);
  }
}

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
  const char* name = member.entry.name;
  for (int i = 0; i < MEMBER_NAME_SIZE && name[i] != '\0'; ++i) out[length++] = name[i];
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

void list_member(Run& run, const Member* member) {
  ListingTime& listing = run.listing;
  if (!listing.zone_read) {
    listing.zone = parse_time_zone(getenv("TZ"));
    listing.zone_read = true;
  }
  if (!listing.text_made || listing.time != member->entry.time) {
    format_time_text(member->entry.time, listing.zone, listing.text);
    listing.text_made = true;
    listing.time = member->entry.time;
  }
  char line[LISTING_LINE_SIZE];
  int length = put_listing_line(*member, listing.text, line);
  put_output(line, static_cast<size_t>(length));
}

void list_all(Run& run, Member* const* link) {
  const Member* member = *link;
  if (member == nullptr) return;
  list_all(run, &member->left);
  list_member(run, member);
  list_all(run, &member->right);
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

// The directory table and its JSON form, built from the same fields.
#include "dump/directory_listing.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "archive/time_text.h"
#include "dump/canonical_form.h"
#include "dump/member_types.h"
#include "dump/text_escapes.h"
#include "dump/utc_time.h"

namespace {

// The fields of one entry as both forms show them.
struct EntryFields {
  // Each form escapes it in its own way, so it must not be escaped here.
  std::string name;  // as stored, unescaped
  const char* meaning;
  // One more than the text length, for the terminating zero.
  char utc[UTC_TEXT_LENGTH + 1];
  char local[TIME_TEXT_LENGTH + 1];
};

EntryFields fields_of(const DirEntry& entry) {
  EntryFields fields;
  fields.name = stored_name(entry);
  fields.meaning = type_meaning(entry.type);
  format_utc_text(entry.time, fields.utc);
  // Parsed once, at the first entry; a later change of TZ has no effect on the listing.
  static const TimeZone zone = parse_time_zone(getenv("TZ"));  // as varc t reads it
  format_time_text(entry.time, zone, fields.local);
  return fields;
}

// Summed in 64 bits: two sizes of 2147483647 would already overflow 32.
int64_t data_bytes(const LibraryLayout& layout) {
  int64_t total = 0;
  for (const DirEntry& entry : layout.entries) total += entry.size;
  return total;
}

std::string text_line(size_t index, const DirEntry& entry) {
  EntryFields fields = fields_of(entry);
  char line[256];
  // The widths repeat those of the header in text_listing, so change both together. They are
  // minimums: an escaped name longer than 13 characters pushes its row to the right and is not
  // cut.
  snprintf(line, sizeof line, "%5zu  %-13s  0x%04x  %-22s  %s  %s  %10" PRId32 "  %10" PRId32 "\n",
           index, printable_text(fields.name).c_str(), entry.type, fields.meaning, fields.utc,
           fields.local, entry.offset, entry.size);
  return line;
}

std::string summary_line(const LibraryLayout& layout) {
  char line[128];
  snprintf(line, sizeof line, ", %" PRId64 " data bytes, file size %zu bytes, ", data_bytes(layout),
           layout.file_size);
  std::string summary = counted(layout.entries.size(), "member") + line;
  std::vector<std::string> departures = canonical_departures(layout);
  if (departures.empty()) return summary + "canonical form\n";
  summary += "not in canonical form: ";
  // The separator goes before each item but the first, so "a" and "b" give "a; b".
  for (size_t i = 0; i < departures.size(); ++i) summary += (i > 0 ? "; " : "") + departures[i];
  return summary + "\n";
}

std::string text_listing(const LibraryLayout& layout) {
  char header[160];
  snprintf(header, sizeof header, "%5s  %-13s  %-6s  %-22s  %-20s  %-24s  %10s  %10s\n", "index",
           "name", "type", "meaning", "time (UTC)", "time (TZ)", "offset", "size");
  std::string text = header;
  for (size_t index = 0; index < layout.entries.size(); ++index) {
    text += text_line(index, layout.entries[index]);
  }
  return text + summary_line(layout);
}

// The name goes through json_string, but the meaning and the two times are put between quotes as
// they are, so those texts must hold no quote or backslash. The type is a decimal number here,
// where the text form shows hexadecimal.
std::string json_member(size_t index, const DirEntry& entry) {
  EntryFields fields = fields_of(entry);
  return "{\"index\": " + std::to_string(index) + ", \"name\": " + json_string(fields.name) +
         ", \"type\": " + std::to_string(entry.type) + ", \"meaning\": \"" + fields.meaning +
         "\", \"time\": " + std::to_string(entry.time) + ", \"utc\": \"" + fields.utc +
         "\", \"local\": \"" + fields.local + "\", \"offset\": " + std::to_string(entry.offset) +
         ", \"size\": " + std::to_string(entry.size) + "}";
}

// Items must be finished JSON values. An empty list stays on one line; otherwise each item has its
// own line, with a comma after all but the last. The closing bracket is set in by two spaces,
// which fits a list that is a field of the outermost object.
std::string json_list(const std::vector<std::string>& items, const char* indent) {
  if (items.empty()) return "[]";
  std::string list = "[\n";
  for (size_t i = 0; i < items.size(); ++i) {
    list += indent + items[i] + (i + 1 < items.size() ? ",\n" : "\n");
  }
  return list + "  ]";
}

std::string json_listing(const DumpInput& input) {
  const LibraryLayout& layout = input.layout;
  std::vector<std::string> members, departures;
  for (size_t index = 0; index < layout.entries.size(); ++index) {
    members.push_back(json_member(index, layout.entries[index]));
  }
  for (const std::string& departure : canonical_departures(layout)) {
    departures.push_back(json_string(departure));
  }
  // A header field that the file is too short to hold becomes null, so that it can be told from a
  // stored 0.
  return "{\n  \"library\": " + json_string(input.library_path) +
         ",\n  \"file_size\": " + std::to_string(layout.file_size) +
         ",\n  \"magic\": " + (layout.has_magic ? std::to_string(layout.magic) : "null") +
         ",\n  \"count\": " + (layout.has_count ? std::to_string(layout.count) : "null") +
         ",\n  \"members\": " + json_list(members, "    ") +
         ",\n  \"data_bytes\": " + std::to_string(data_bytes(layout)) +
         ",\n  \"canonical\": " + (departures.empty() ? "true" : "false") +
         ",\n  \"departures\": " + json_list(departures, "    ") + "\n}\n";
}

}  // namespace

// Departures from the canonical form are part of the listing and leave the status at 0.
int list_directory(const DumpInput& input, bool json, DumpOutput& output) {
  // Just a magic word that is there and wrong is refused, with nothing on the standard output,
  // even for JSON. A file too short to have one passes this test and is listed.
  if (input.layout.has_magic && input.layout.magic != LIBRARY_MAGIC) {
    add_error(output, "invalid library format on " + input.library_path);
    return 1;
  }
  output.out += json ? json_listing(input) : text_listing(input.layout);
  return 0;
}

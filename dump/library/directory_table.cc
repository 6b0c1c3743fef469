// The directory table and its JSON form, built from the same fields.
#include "dump/library/directory_table.h"

#include <cinttypes>
#include <cstdio>

#include "archive/time_text.h"
#include "dump/library/canonical_form.h"
#include "dump/library/member_types.h"
#include "dump/output/json_list.h"
#include "dump/output/text_escapes.h"
#include "dump/output/utc_time.h"

namespace {

// The fields of one entry as both forms show them.
struct EntryFields {
  std::string name;  // as stored, unescaped
  const char* meaning;
  // The extra byte is for the terminating NUL.
  char utc[UTC_TEXT_LENGTH + 1];
  char local[TIME_TEXT_LENGTH + 1];
};

EntryFields fields_of(const DirEntry& entry, const TimeZone& zone) {
  EntryFields fields;
  fields.name = stored_name(entry);
  fields.meaning = type_meaning(entry.type);
  format_utc_text(entry.time, fields.utc);
  format_time_text(entry.time, zone, fields.local);
  return fields;
}

// Adds the sizes that the entries state, whether or not the file holds that much data. The total
// has 64 bits because the sum of many 32-bit sizes can exceed 32.
int64_t data_bytes(const LibraryLayout& layout) {
  int64_t total = 0;
  for (const DirEntry& entry : layout.entries) total += entry.size;
  return total;
}

std::string text_line(size_t index, const DirEntry& entry, const TimeZone& zone) {
  EntryFields fields = fields_of(entry, zone);
  char line[256];
  // The name is escaped before it is padded, so that a control byte in it cannot break the row.
  // The temporary string behind c_str() lives until snprintf returns.
  snprintf(line, sizeof line, "%5zu  %-13s  0x%04x  %-22s  %s  %s  %10" PRId32 "  %10" PRId32 "\n",
           index, printable_text(fields.name).c_str(), entry.type, fields.meaning, fields.utc,
           fields.local, entry.offset, entry.size);
  return line;
}

std::string summary_line(const LibraryLayout& layout) {
  char line[128];
  snprintf(line, sizeof line, ", %" PRId64 " data bytes, file size %zu bytes, ", data_bytes(layout),
           layout.file_size);
  // Counts the entries read, not the header's count: a header that promises 2 members with only
  // one entry behind it gives "1 member".
  std::string summary = counted(layout.entries.size(), "member") + line;
  std::vector<Departure> departures = canonical_departures(layout);
  if (departures.empty()) return summary + "canonical form\n";
  summary += "not in canonical form: ";
  for (size_t i = 0; i < departures.size(); ++i)
    summary += std::string(i > 0 ? "; " : "") + departures[i].text;
  return summary + "\n";
}

void text_listing(const LibraryLayout& layout, const std::vector<bool>& shown, const TimeZone& zone,
                  DumpOutput& output) {
  char header[160];
  // These widths must match those in text_line. The type column is 6 wide for "0x" and four
  // digits, and the time columns are 20 and 24 wide for texts such as "1970-01-01T00:00:00Z" and
  // "Thu Jan 01 00:00:00 1970".
  snprintf(header, sizeof header, "%5s  %-13s  %-6s  %-22s  %-20s  %-24s  %10s  %10s\n", "index",
           "name", "type", "meaning", "time (UTC)", "time (TZ)", "offset", "size");
  put_text(output.out, header);
  // Stops early once the output has failed, as no later row could be of use. `index` also counts
  // the entries passed over, so a narrowed table still shows each entry's position in the
  // directory.
  for (size_t index = 0; index < layout.entries.size() && !output_failed(output); ++index) {
    if (shown[index]) put_text(output.out, text_line(index, layout.entries[index], zone));
  }
  put_text(output.out, summary_line(layout));
}

std::string json_member(size_t index, const DirEntry& entry, const TimeZone& zone) {
  EntryFields fields = fields_of(entry, zone);
  // The name goes through json_bytes_member because a stored name can hold any bytes. The meaning
  // and the two times are put between quotes as they are, so they must not contain a quote or a
  // backslash.
  return "{\"index\": " + std::to_string(index) + ", " + json_bytes_member("name", fields.name) +
         ", \"type\": " + std::to_string(entry.type) + ", \"meaning\": \"" + fields.meaning +
         "\", \"time\": " + std::to_string(entry.time) + ", \"utc\": \"" + fields.utc +
         "\", \"local\": \"" + fields.local + "\", \"offset\": " + std::to_string(entry.offset) +
         ", \"size\": " + std::to_string(entry.size) + "}";
}

void json_listing(const DumpInput& input, const std::vector<bool>& shown, const TimeZone& zone,
                  DumpOutput& output) {
  const LibraryLayout& layout = input.layout;
  // "magic" and "count" are null when the file is too short to hold them. "count" is what the
  // header claims and "member_count" the number of entries read, so a directory cut short can show
  // 3 and 1. Neither changes when member names narrow the list.
  put_text(output.out,
           json_opening(input) + ",\n  \"file_size\": " + std::to_string(layout.file_size) +
               ",\n  \"magic\": " + (layout.has_magic ? std::to_string(layout.magic) : "null") +
               ",\n  \"count\": " + (layout.has_count ? std::to_string(layout.count) : "null") +
               ",\n  \"member_count\": " + std::to_string(layout.entries.size()) +
               ",\n  \"members\": ");
  // The list keeps its state between calls: put_item for each entry shown, then one end_list,
  // which is also needed when no entry is shown.
  JsonList members{"    ", "  "};
  for (size_t index = 0; index < layout.entries.size() && !output_failed(output); ++index) {
    if (shown[index]) put_item(members, json_member(index, layout.entries[index], zone), output);
  }
  end_list(members, output);
  std::vector<Departure> departures = canonical_departures(layout);
  put_text(output.out, ",\n  \"data_bytes\": " + std::to_string(data_bytes(layout)) +
                           ",\n  \"canonical\": " + (departures.empty() ? "true" : "false") +
                           ",\n  \"departures\": ");
  JsonList list{"    ", "  "};
  for (const Departure& departure : departures) {
    put_item(list,
             std::string("{\"code\": \"") + departure.code +
                 "\", \"departure\": " + json_string(departure.text) + "}",
             output);
  }
  end_list(list, output);
  put_text(output.out, "\n}\n");
}

// Which entries the listing shows: all, or those of the members named, each of which
// must be in the library. Sets `status` to 1 for a name that is not.
std::vector<bool> shown_entries(const DumpInput& input, const std::vector<std::string>& members,
                                DumpOutput& output, int& status) {
  // With no names given every flag starts true; otherwise all start false and each name found sets
  // its own.
  std::vector<bool> shown(input.layout.entries.size(), members.empty());
  for (const std::string& argument : members) {
    // The result is a position in layout.entries, or negative when there is no such member. Since
    // it only sets a flag, a name given twice yields one row, and rows keep directory order
    // whatever the order of the arguments.
    int entry = find_member(input.index, argument.c_str());
    if (entry >= 0) {
      shown[entry] = true;
      continue;
    }
    // The loop goes on after a missing name, so each one is reported and the members that were
    // found are still listed.
    add_error(output, printable_text(member_name_for(argument.c_str())) + " not in library");
    status = 1;
  }
  return shown;
}

}  // namespace

int list_directory(const DumpInput& input, const DirectoryRequest& request, DumpOutput& output) {
  // Tested before anything is written, so a refused file leaves the output empty in both forms. A
  // file too short for a magic word passes: an empty file is listed with 0 members, status 0 and
  // the departure "no complete header".
  if (input.layout.has_magic && input.layout.magic != LIBRARY_MAGIC) {
    add_error(output, "invalid library format on " + input.library_path);
    return 1;
  }
  int status = 0;
  std::vector<bool> shown = shown_entries(input, request.members, output, status);
  if (request.json) {
    json_listing(input, shown, request.zone, output);
  } else {
    text_listing(input.layout, shown, request.zone, output);
  }
  return status;
}

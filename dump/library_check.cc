// The checks of verify, one function per aspect of an entry. Problems that involve
// two entries (the same name twice, overlapping data) are found in one pass over all
// entries first and reported on the entry concerned.
#include "dump/library_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "compiler/token_codes.h"
#include "dump/member_types.h"
#include "dump/text_escapes.h"
#include "dump/token_check.h"

namespace {

// Byte offsets of the fields within a directory entry. Added to the entry's position, they make a
// finding point at the faulty field itself instead of the start of the entry.
constexpr size_t TYPE_FIELD = 14;
constexpr size_t OFFSET_FIELD = 20;
constexpr size_t SIZE_FIELD = 24;

std::string hex_word(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

std::string quoted(const std::string& name) { return "\"" + printable_text(name) + "\""; }

// Collects the findings of one entry.
struct EntryCheck {
  // The members are references, so a check must not outlive the input or the findings. They also
  // let the const add() append to the caller's list.
  const DumpInput& input;
  size_t index;
  const DirEntry& entry;
  std::vector<Finding>& findings;

  // The offset counts from the start of the file, so callers add the entry's position or the start
  // of its data first.
  void add(size_t offset, const std::string& problem) const {
    findings.push_back({true, index, stored_name(entry), offset, problem});
  }
  size_t position() const { return entry_position(index); }
};

// A missing field ends the checks, as nothing after it can be read. A wrong magic word does not:
// the count is still compared with the file size.
void check_header(const LibraryLayout& layout, std::vector<Finding>& findings) {
  auto add = [&](size_t offset, const std::string& problem) {
    findings.push_back({false, 0, "", offset, problem});
  };
  if (!layout.has_magic) {
    add(0, "no magic word: the file has " + std::to_string(layout.file_size) + " bytes");
    return;
  }
  if (layout.magic != LIBRARY_MAGIC)
    add(0, "magic word " + hex_word(layout.magic) + ", not 0x17fe");
  if (!layout.has_count) {
    add(2, "no count: the header is cut short");
    return;
  }
  size_t needed = entry_position(layout.count);
  if (needed > layout.file_size) {
    add(2, "a directory of " + std::to_string(layout.count) + " entries needs " +
               std::to_string(needed) + " bytes, the file has " + std::to_string(layout.file_size));
  }
}

void check_name(const EntryCheck& check) {
  const char* name = check.entry.name;
  // The search is bounded by the field, because a name that fills it has no NUL to stop at.
  const void* end = memchr(name, '\0', MEMBER_NAME_SIZE);
  if (end == nullptr) {
    check.add(check.position(), "the name has no terminator");
  } else {
    size_t length = static_cast<const char*>(end) - name;
    // Only the first stray byte is reported, at its own place: after "a.prg" (length 5) a nonzero
    // byte at index 8 gives the entry's position + 8.
    for (size_t at = length; at < MEMBER_NAME_SIZE; ++at) {
      if (name[at] != '\0') {
        check.add(check.position() + at, "the bytes after the name's terminator are not all 0");
        break;
      }
    }
  }
  std::string stored = stored_name(check.entry);
  std::string reduced = reduced_name(check.entry);
  // Emptiness is tested first, so that an empty name gives one finding and is not also compared
  // with its reduced form.
  if (stored.empty()) {
    check.add(check.position(), "an empty name");
  } else if (stored != reduced) {
    check.add(check.position(), "the name " + quoted(stored) +
                                    " is not in reduced form: varc takes it for " +
                                    quoted(reduced));
  }
}

// Compares with the entry directly before only, so one misplaced entry gives one finding: in a, c,
// b, d only b is reported. std::string compares bytes as unsigned values, which puts 0xE9 after
// "z".
void check_order(const EntryCheck& check) {
  if (check.index == 0) return;
  const DirEntry& before = check.input.layout.entries[check.index - 1];
  // Equal names are a duplicate, reported as such.
  if (stored_name(check.entry) < stored_name(before)) {
    check.add(check.position(), "not in ascending name order: comes before entry " +
                                    std::to_string(check.index - 1) + " " +
                                    quoted(stored_name(before)));
  }
}

void check_type(const EntryCheck& check) {
  if (is_known_type(check.entry.type)) return;
  check.add(check.position() + TYPE_FIELD, "unknown type " + hex_word(check.entry.type));
}

void check_data_range(const EntryCheck& check) {
  const DirEntry& entry = check.entry;
  const LibraryLayout& layout = check.input.layout;
  if (entry.offset < 0) {
    check.add(check.position() + OFFSET_FIELD, "negative offset " + std::to_string(entry.offset));
  }
  if (entry.size < 0) {
    check.add(check.position() + SIZE_FIELD, "negative size " + std::to_string(entry.size));
  }
  // Both signs are tested before leaving, so an entry can get both findings. The sums and casts
  // below need values that are not negative.
  if (entry.offset < 0 || entry.size < 0) return;
  // Added in 64 bits, where 2147483000 + 1000 gives 2147484000 without overflow.
  int64_t end = static_cast<int64_t>(entry.offset) + entry.size;
  // Data may end exactly at the end of the file. Empty data is tested here too, so an offset past
  // the end is reported even with size 0, while the directory test below passes over empty data.
  if (end > static_cast<int64_t>(layout.file_size)) {
    check.add(check.position() + OFFSET_FIELD, "the data ends at " + std::to_string(end) +
                                                   ", past the end of the file (" +
                                                   std::to_string(layout.file_size) + " bytes)");
  }
  size_t directory_end = entry_position(layout.count);
  if (entry.size > 0 && static_cast<size_t>(entry.offset) < directory_end) {
    check.add(check.position() + OFFSET_FIELD,
              "the data overlaps the header and directory, which end at " +
                  std::to_string(directory_end));
  }
}

}  // namespace

namespace {

// For each entry, the later entry of the same member name that replaces it when
// varc loads the directory, or -1.
std::vector<int> replacing_entries(const LibraryLayout& layout) {
  std::vector<int> replaced_by(layout.entries.size(), -1);
  std::map<std::string, size_t> last_seen;
  for (size_t index = 0; index < layout.entries.size(); ++index) {
    std::string name = reduced_name(layout.entries[index]);
    auto found = last_seen.find(name);
    if (found != last_seen.end()) replaced_by[found->second] = static_cast<int>(index);
    // Updated for a repeated name too, which chains the entries: with the names a, b, a, a the
    // result is 2, -1, 3, -1. Without the update entry 0 would lead to 3 and entry 2 to none.
    last_seen[name] = index;
  }
  return replaced_by;
}

// For each entry, an entry whose data (before it in the file) its own data overlaps,
// or -1. Empty data overlaps nothing.
std::vector<int> overlapped_entries(const LibraryLayout& layout) {
  std::vector<int> overlaps(layout.entries.size(), -1);
  std::vector<size_t> order;
  for (size_t index = 0; index < layout.entries.size(); ++index) {
    const DirEntry& entry = layout.entries[index];
    // Entries with a negative offset or size stay out of the sweep and keep -1; check_data_range
    // reports them.
    if (entry.offset >= 0 && entry.size > 0) order.push_back(index);
  }
  auto by_offset = [&](size_t a, size_t b) {
    // Equal offsets are ordered by index, so the result does not depend on how std::sort places
    // ties, and the later entry is the one reported.
    return layout.entries[a].offset < layout.entries[b].offset ||
           (layout.entries[a].offset == layout.entries[b].offset && a < b);
  };
  std::sort(order.begin(), order.end(), by_offset);
  // The sweep remembers the data that reaches furthest, not just the previous one. With data at
  // 100-200, 110-120 and 150-160, the third misses the second but still overlaps the first.
  int64_t furthest_end = 0;
  int furthest = -1;
  for (size_t index : order) {
    const DirEntry& entry = layout.entries[index];
    // Data that starts exactly where the other ends does not overlap it.
    if (furthest >= 0 && entry.offset < furthest_end) overlaps[index] = furthest;
    int64_t end = static_cast<int64_t>(entry.offset) + entry.size;
    if (end > furthest_end) {
      furthest_end = end;
      furthest = static_cast<int>(index);
    }
  }
  return overlaps;
}

// The finding goes to the entry that is replaced; the last entry of the name gets none.
void check_duplicate(const EntryCheck& check, int replaced_by) {
  if (replaced_by < 0) return;
  check.add(check.position(), "the same member name as entry " + std::to_string(replaced_by) +
                                  ", which replaces it as varc loads the directory");
}

void check_overlap(const EntryCheck& check, int overlapped) {
  if (overlapped < 0) return;
  const DirEntry& other = check.input.layout.entries[overlapped];
  // The cast is sound because overlapped_entries gives a result only to entries whose offset is
  // not negative.
  check.add(static_cast<size_t>(check.entry.offset), "the data overlaps that of entry " +
                                                         std::to_string(overlapped) + " " +
                                                         quoted(stored_name(other)));
}

// A compiled member: the header, then tokens that decode and that a source can give.
// Of the tokens that no source gives only the first is shown, with their number.
void check_tokens(const EntryCheck& check) {
  const DirEntry& entry = check.entry;
  // The range is tested before the pointer is formed, since offset and size come straight from the
  // directory.
  if (!is_compiled_type(entry.type) || !data_inside(entry, check.input.layout.file_size)) return;
  const unsigned char* data = check.input.library.bytes + entry.offset;
  size_t size = static_cast<size_t>(entry.size);
  size_t start = static_cast<size_t>(entry.offset);
  // The size test comes first, so that data[0] is not read from an empty member.
  if (size < 2 || data[0] != COMPILED_MARK) {
    check.add(start, "the data is not a compiled member: it does not begin with 126 and a seed");
    return;
  }
  std::vector<DecodedToken> tokens;
  DecodeFault fault;
  bool whole = decode_member(data, size, tokens, fault);
  size_t bad = 0;
  for (const DecodedToken& token : tokens) {
    std::string problem = token_fault(token);
    // The count goes up only for faulty tokens, and only the first finds it at 0 and is reported.
    // Three faulty tokens give one finding with "and 2 more such tokens".
    if (problem.empty() || bad++ > 0) continue;
    check.add(start + token.offset, "token stream: " + problem);
  }
  if (bad > 1) {
    // The last finding is still that of the first faulty token, because nothing was added since.
    // The decoding fault must therefore be added after this step.
    check.findings.back().problem += " (and " + std::to_string(bad - 1) + " more such tokens)";
  }
  if (!whole) check.add(start + fault.offset, std::string("token stream: ") + fault.what);
}

std::string finding_line(const Finding& finding) {
  std::string where = finding.has_entry
                          ? "entry " + std::to_string(finding.index) + " " + quoted(finding.name)
                          : std::string("header");
  return where + " at offset " + std::to_string(finding.offset) + ": " + finding.problem + "\n";
}

// Findings of the header have null for index and name, so that they cannot be taken for findings
// of entry 0.
std::string json_finding(const Finding& finding) {
  std::string index = finding.has_entry ? std::to_string(finding.index) : "null";
  std::string name = finding.has_entry ? json_string(finding.name) : "null";
  return "{\"index\": " + index + ", \"name\": " + name +
         ", \"offset\": " + std::to_string(finding.offset) +
         ", \"problem\": " + json_string(finding.problem) + "}";
}

std::string json_report(const DumpInput& input, const std::vector<Finding>& findings) {
  std::string report = "{\n  \"library\": " + json_string(input.library_path) +
                       ",\n  \"sound\": " + (findings.empty() ? "true" : "false") +
                       ",\n  \"members\": " + std::to_string(input.layout.entries.size()) +
                       ",\n  \"problems\": [";
  for (size_t i = 0; i < findings.size(); ++i) {
    // The comma goes before each finding but the first, which leaves none after the last.
    report += (i > 0 ? ",\n    " : "\n    ") + json_finding(findings[i]);
  }
  return report + (findings.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

std::string closing_line(const DumpInput& input, size_t problems) {
  std::string members = counted(input.layout.entries.size(), "member");
  if (problems == 0) return input.library_path + ": sound, " + members + "\n";
  return input.library_path + ": " + counted(problems, "problem") + ", " + members + "\n";
}

}  // namespace

std::vector<Finding> check_library(const DumpInput& input) {
  std::vector<Finding> findings;
  const LibraryLayout& layout = input.layout;
  check_header(layout, findings);
  // Both lists have one element per directory entry, so the loop can index them with the entry's
  // own index.
  std::vector<int> replaced_by = replacing_entries(layout);
  std::vector<int> overlapped = overlapped_entries(layout);
  for (size_t index = 0; index < layout.entries.size(); ++index) {
    EntryCheck check{input, index, layout.entries[index], findings};
    // The order of these calls is the order of an entry's findings in both reports.
    check_name(check);
    check_order(check);
    check_duplicate(check, replaced_by[index]);
    check_type(check);
    check_data_range(check);
    check_overlap(check, overlapped[index]);
    check_tokens(check);
  }
  return findings;
}

int verify_library(const DumpInput& input, bool json, DumpOutput& output) {
  std::vector<Finding> findings = check_library(input);
  if (json) {
    output.out += json_report(input, findings);
  } else {
    for (const Finding& finding : findings) output.out += finding_line(finding);
    output.out += closing_line(input, findings.size());
  }
  // The status follows from the findings alone, so text and JSON give the same one.
  return findings.empty() ? 0 : 1;
}

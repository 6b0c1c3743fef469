// The checks of --check, one function per aspect of an entry. Problems that involve
// two entries (the same name twice, overlapping data) are found in one pass over the
// directory first and reported on the entry concerned.
#include "dump/check/library_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "compiler/token_codes.h"
#include "dump/check/token_check.h"
#include "dump/library/member_types.h"
#include "dump/output/json_list.h"
#include "dump/output/text_escapes.h"
#include "dump/tokens/token_reader.h"

namespace {

// Where a problem with a field is shown: at the field, within its entry.
constexpr size_t TYPE_FIELD = ENTRY_TYPE_FIELD;
constexpr size_t OFFSET_FIELD = ENTRY_OFFSET_FIELD;
constexpr size_t SIZE_FIELD = ENTRY_SIZE_FIELD;

// At least four digits, padded with zeros: 5 becomes "0x0005". A 16-bit value takes seven of the
// eight bytes, its NUL included.
std::string hex_word(unsigned value) {
  char text[8];
  snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

// Hands the findings of one run to the sink until it says stop.
struct Reporter {
  const FindingSink& sink;
  bool stopped = false;

  // Once the sink has returned false, `stopped` stays set and later findings are dropped without
  // calling it, so the checks need not test for it themselves.
  void report(const Finding& finding) {
    if (!stopped && !sink(finding)) stopped = true;
  }
};

// Makes the findings of one entry.
struct EntryCheck {
  // The references are borrowed from find_problems, which makes one EntryCheck per turn of its
  // loop; it must not outlive that turn.
  const DumpInput& input;
  size_t index;
  const DirEntry& entry;
  Reporter& reporter;

  // `offset` counts from the start of the library file, not of the entry or member. Kept apart
  // from `add` so that check_tokens can hold a finding back and complete its text before reporting
  // it.
  Finding finding(size_t offset, ProblemCode code, const std::string& problem) const {
    return Finding{true, index, stored_name(entry), offset, code, problem};
  }
  void add(size_t offset, ProblemCode code, const std::string& problem) const {
    reporter.report(finding(offset, code, problem));
  }
  size_t position() const { return entry_position(index); }
};

// Findings made here belong to no entry: index 0 and the empty name are fillers, printed as
// "header" or as null. A missing magic word or count ends the check, as the later fields cannot be
// there either, but a wrong magic word does not.
void check_header(const LibraryLayout& layout, Reporter& reporter) {
  auto add = [&](size_t offset, ProblemCode code, const std::string& problem) {
    reporter.report(Finding{false, 0, "", offset, code, problem});
  };
  if (!layout.has_magic) {
    add(0, PROBLEM_NO_MAGIC,
        "no magic word: the file has " + std::to_string(layout.file_size) + " bytes");
    return;
  }
  if (layout.magic != LIBRARY_MAGIC)
    add(0, PROBLEM_BAD_MAGIC, "magic word " + hex_word(layout.magic) + ", not 0x17fe");
  if (!layout.has_count) {
    add(2, PROBLEM_NO_COUNT, "no count: the header is cut short");
    return;
  }
  // The position of the entry after the last one is also the length of header and directory
  // together.
  size_t needed = entry_position(layout.count);
  if (needed > layout.file_size) {
    add(2, PROBLEM_SHORT_DIRECTORY,
        "a directory of " + std::to_string(layout.count) + " entries needs " +
            std::to_string(needed) + " bytes, the file has " + std::to_string(layout.file_size));
  }
}

void check_name(const EntryCheck& check) {
  const char* name = check.entry.name;
  // The search is bounded by the field size because a damaged name may have no NUL at all.
  const void* end = memchr(name, '\0', MEMBER_NAME_SIZE);
  if (end == nullptr) {
    check.add(check.position(), PROBLEM_NAME_UNTERMINATED, "the name has no terminator");
  } else {
    size_t length = static_cast<const char*>(end) - name;
    // Starts at the terminator itself, which passes. With the bytes A, B, 0, X the finding points
    // at the fourth byte, position() + 3; the loop then stops, so an entry gets at most one
    // padding finding.
    for (size_t at = length; at < MEMBER_NAME_SIZE; ++at) {
      if (name[at] != '\0') {
        check.add(check.position() + at, PROBLEM_NAME_PADDING,
                  "the bytes after the name's terminator are not all 0");
        break;
      }
    }
  }
  std::string stored = stored_name(check.entry);
  std::string reduced = reduced_name(check.entry);
  // An empty name is reported as empty and not compared with its reduced form, so the two findings
  // exclude each other.
  if (stored.empty()) {
    check.add(check.position(), PROBLEM_NAME_EMPTY, "an empty name");
  } else if (stored != reduced) {
    check.add(check.position(), PROBLEM_NAME_NOT_REDUCED,
              "the name " + quoted_text(stored) + " is not in reduced form: varc takes it for " +
                  quoted_text(reduced));
  }
}

void check_order(const EntryCheck& check) {
  if (check.index == 0) return;
  // Each entry is compared with its direct predecessor alone: in the order A, C, B, D just B is
  // reported, since D does not come before B.
  const DirEntry& before = check.input.layout.entries[check.index - 1];
  // Equal names are a duplicate, reported as such.
  if (stored_name(check.entry) < stored_name(before)) {
    check.add(check.position(), PROBLEM_NAME_ORDER,
              "not in ascending name order: comes before entry " + std::to_string(check.index - 1) +
                  " " + quoted_text(stored_name(before)));
  }
}

void check_type(const EntryCheck& check) {
  if (is_known_type(check.entry.type)) return;
  check.add(check.position() + TYPE_FIELD, PROBLEM_UNKNOWN_TYPE,
            "unknown type " + hex_word(check.entry.type));
}

void check_data_range(const EntryCheck& check) {
  const DirEntry& entry = check.entry;
  const LibraryLayout& layout = check.input.layout;
  if (entry.offset < 0) {
    check.add(check.position() + OFFSET_FIELD, PROBLEM_NEGATIVE_OFFSET,
              "negative offset " + std::to_string(entry.offset));
  }
  if (entry.size < 0) {
    check.add(check.position() + SIZE_FIELD, PROBLEM_NEGATIVE_SIZE,
              "negative size " + std::to_string(entry.size));
  }
  // Both fields have been reported by now if negative; the range checks below need two values that
  // are not.
  if (entry.offset < 0 || entry.size < 0) return;
  // Added in 64 bits so that a large offset and size cannot overflow the sum. Data that ends
  // exactly at the end of the file passes.
  int64_t end = static_cast<int64_t>(entry.offset) + entry.size;
  if (end > static_cast<int64_t>(layout.file_size)) {
    check.add(check.position() + OFFSET_FIELD, PROBLEM_DATA_PAST_END,
              "the data ends at " + std::to_string(end) + ", past the end of the file (" +
                  std::to_string(layout.file_size) + " bytes)");
  }
  // Taken from the count in the header, so the limit is where the directory claims to end. Empty
  // data has no bytes to overlap it and may have an offset inside it.
  size_t directory_end = entry_position(layout.count);
  if (entry.size > 0 && static_cast<size_t>(entry.offset) < directory_end) {
    check.add(check.position() + OFFSET_FIELD, PROBLEM_DATA_IN_DIRECTORY,
              "the data overlaps the header and directory, which end at " +
                  std::to_string(directory_end));
  }
}

// For each entry, an entry whose data (before it in the file) its own data overlaps,
// or -1. Empty data overlaps nothing.
std::vector<int> overlapped_entries(const LibraryLayout& layout) {
  std::vector<int> overlaps(layout.entries.size(), -1);
  std::vector<uint32_t> order;
  for (size_t index = 0; index < layout.entries.size(); ++index) {
    const DirEntry& entry = layout.entries[index];
    // Entries left out here keep their -1. A negative offset has no place in the file, and
    // check_data_range reports it.
    if (entry.offset >= 0 && entry.size > 0) order.push_back(static_cast<uint32_t>(index));
  }
  // Equal offsets are ordered by index, so that the result does not depend on how std::sort treats
  // ties; the later entry is then the one reported.
  auto by_offset = [&](uint32_t a, uint32_t b) {
    return layout.entries[a].offset < layout.entries[b].offset ||
           (layout.entries[a].offset == layout.entries[b].offset && a < b);
  };
  std::sort(order.begin(), order.end(), by_offset);
  // One sweep in file order, remembering the entry whose data reaches furthest so far. With data
  // at 100-200, 120-130 and 150-160, the second and third are both marked as overlapping the
  // first; a comparison with the direct neighbour would miss the third, as 150 lies past 130.
  int64_t furthest_end = 0;
  int furthest = -1;
  for (uint32_t index : order) {
    const DirEntry& entry = layout.entries[index];
    // Data that starts exactly where the furthest data ends does not overlap it.
    if (furthest >= 0 && entry.offset < furthest_end) overlaps[index] = furthest;
    int64_t end = static_cast<int64_t>(entry.offset) + entry.size;
    // Shorter data inside a longer stretch leaves `furthest` alone, so the longer one is still
    // compared with what follows.
    if (end > furthest_end) {
      furthest_end = end;
      furthest = static_cast<int>(index);
    }
  }
  return overlaps;
}

void check_duplicate(const EntryCheck& check, int replaced_by) {
  // Negative means that no other entry replaces this one.
  if (replaced_by < 0) return;
  check.add(check.position(), PROBLEM_NAME_DUPLICATE,
            "the same member name as entry " + std::to_string(replaced_by) +
                ", which replaces it as varc loads the directory");
}

void check_overlap(const EntryCheck& check, int overlapped) {
  if (overlapped < 0) return;
  const DirEntry& other = check.input.layout.entries[overlapped];
  // The finding points at the data, not at the directory entry. The cast holds because
  // overlapped_entries marks no entry with a negative offset.
  check.add(static_cast<size_t>(check.entry.offset), PROBLEM_DATA_OVERLAP,
            "the data overlaps that of entry " + std::to_string(overlapped) + " " +
                quoted_text(stored_name(other)));
}

// A compiled member: the header, then tokens that decode and that a source can give,
// read one at a time. Of the tokens that no source gives only the first is reported,
// with their number, once the walk is over. False when the file cannot be read.
bool check_tokens(const EntryCheck& check) {
  const DirEntry& entry = check.entry;
  // Data that does not lie inside the file is not read; its range is the business of
  // check_data_range.
  if (!is_compiled_type(entry.type) || !data_inside(entry, check.input.layout.file_size)) {
    return true;
  }
  size_t start = static_cast<size_t>(entry.offset);
  TokenReader reader;
  DecodeFault fault;
  TokenStep step = start_tokens(reader, *check.input.file, entry.offset, entry.size, fault);
  if (step == STEP_READ_ERROR) return false;
  if (step == STEP_FAULT) {
    check.add(start, PROBLEM_NOT_COMPILED,
              "the data is not a compiled member: it does not begin with 126 and a seed");
    // True, because the file could be read; false is kept for read errors, which end the whole
    // check.
    return true;
  }
  Finding first_bad;
  size_t bad = 0;
  DecodedToken token;
  // The loop ends at the end of the stream, at a fault or at a read error; `step` keeps which one
  // for the tests below.
  while ((step = next_token(reader, token, fault)) == STEP_TOKEN) {
    ProblemCode code;
    std::string problem = token_fault(token, &code);
    // A token without a problem does not reach the increment, so `bad` counts the faulty tokens
    // alone, and the first of them passes on to be stored.
    if (problem.empty() || bad++ > 0) continue;
    // Token offsets count from the start of the member: a token at 12 in a member at 500 is
    // reported at 512.
    first_bad = check.finding(start + token.offset, code, TOKEN_STREAM + problem);
  }
  if (step == STEP_READ_ERROR) return false;
  // The stored finding stands for the first token, so three bad tokens read "(and 2 more such
  // tokens)".
  if (bad > 1) first_bad.problem += " (and " + std::to_string(bad - 1) + " more such tokens)";
  if (bad > 0) check.reporter.report(first_bad);
  // Reported after the bad tokens, which were decoded before the stream broke. A member can thus
  // give two findings here.
  if (step == STEP_FAULT) {
    check.add(start + fault.offset, fault_code(fault),
              TOKEN_STREAM + std::string(fault_what(fault.kind)));
  }
  return true;
}

std::string finding_line(const Finding& finding) {
  std::string where =
      finding.has_entry ? "entry " + std::to_string(finding.index) + " " + quoted_text(finding.name)
                        : std::string("header");
  return where + " at offset " + std::to_string(finding.offset) + ": " + finding.problem + "\n";
}

// Both forms have the same keys: for a header finding `index` and `name` are null rather than left
// out.
std::string json_finding(const Finding& finding) {
  std::string index = finding.has_entry ? std::to_string(finding.index) : "null";
  std::string name =
      finding.has_entry ? json_bytes_member("name", finding.name) : std::string("\"name\": null");
  return "{\"index\": " + index + ", " + name + ", \"offset\": " + std::to_string(finding.offset) +
         ", \"code\": \"" + problem_code_name(finding.code) +
         "\", \"problem\": " + json_string(finding.problem) + "}";
}

std::string closing_line(const DumpInput& input, size_t problems) {
  std::string members = counted(input.layout.entries.size(), "member");
  if (problems == 0) return input.library_path + ": sound, " + members + "\n";
  return input.library_path + ": " + counted(problems, "problem") + ", " + members + "\n";
}

}  // namespace

// Returns true when every entry was checked, whether or not problems were found. False means that
// the sink asked to stop or that the file could not be read; the caller has to tell the two apart.
bool find_problems(const DumpInput& input, const FindingSink& sink) {
  Reporter reporter{sink};
  const LibraryLayout& layout = input.layout;
  check_header(layout, reporter);
  // Both tables have to be indexed like `layout.entries`, and are made once, before the loop,
  // since they need the whole directory.
  std::vector<int> replaced_by = replacing_entries(layout);
  std::vector<int> overlapped = overlapped_entries(layout);
  // A stop is noticed between entries; the remaining checks of the current entry still run, but
  // their findings are dropped.
  for (size_t index = 0; index < layout.entries.size() && !reporter.stopped; ++index) {
    EntryCheck check{input, index, layout.entries[index], reporter};
    check_name(check);
    check_order(check);
    check_duplicate(check, replaced_by[index]);
    check_type(check);
    check_data_range(check);
    check_overlap(check, overlapped[index]);
    if (!check_tokens(check)) return false;
  }
  return !reporter.stopped;
}

std::vector<Finding> library_findings(const DumpInput& input) {
  std::vector<Finding> findings;
  // The sink never asks to stop, so the findings of all entries are gathered unless a member
  // cannot be read.
  find_problems(input, [&](const Finding& finding) {
    findings.push_back(finding);
    return true;
  });
  return findings;
}

// Findings are written as they are found, not collected first. The result is the exit status: 0
// for a completed check without problems, otherwise 1.
int check_library(const DumpInput& input, bool json, DumpOutput& output) {
  size_t problems = 0;
  JsonList list{"    ", "  "};
  if (json) {
    put_text(output.out, json_opening(input) + ",\n  \"member_count\": " +
                             std::to_string(input.layout.entries.size()) + ",\n  \"problems\": ");
  }
  bool checked = find_problems(input, [&](const Finding& finding) {
    ++problems;
    if (json) {
      put_item(list, json_finding(finding), output);
    } else {
      put_text(output.out, finding_line(finding));
    }
    // Ends the check early once the output has failed, as further findings could not be delivered.
    return !output_failed(output);
  });
  // No verdict is printed for an unfinished check. `read_problem` tells a file that could not be
  // read from an output that failed; just the former adds a message here.
  if (!checked) {
    if (!input.file->read_problem.empty()) add_error(output, read_error_text(*input.file));
    return 1;
  }
  if (json) {
    end_list(list, output);
    // The verdict comes last in the document because it is known only after the whole walk.
    put_text(output.out,
             std::string(",\n  \"sound\": ") + (problems == 0 ? "true" : "false") + "\n}\n");
  } else {
    put_text(output.out, closing_line(input, problems));
  }
  return problems == 0 ? 0 : 1;
}

// Fuzz target of varcdump. Any bytes at all are taken as a library, on which the
// modes run (a quarter of them each input, by its first byte): none may crash or read outside the
// bytes, every JSON form must be valid JSON, the check's status must agree with its findings, the
// token reader must read every member as the decoder of whole members does, and every
// member that prints as source must compile back to exactly its token stream. Salvage must write a
// library that the check finds sound and that holds exactly the members the check leaves sound, the
// first of each name, each with its own bytes, and a second salvage must give it back byte for
// byte; the text for diff tools must come from any bytes; extraction must write each member's bytes
// or text under its name and nothing for a name that would leave the directory. The same bytes are
// also compiled as a source: that member must print, and compile back unchanged.
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dump/check/library_check.h"
#include "dump/extract/extract_target.h"
#include "dump/extract/member_extract.h"
#include "dump/library/directory_table.h"
#include "dump/library/member_types.h"
#include "dump/print/source_listing.h"
#include "dump/print/source_printer.h"
#include "dump/print/textconv.h"
#include "dump/salvage/library_salvage.h"
#include "dump/tokens/compiled_member.h"
#include "dump/tokens/token_listing.h"
#include "fuzz/fuzz_support.h"
#include "tests/compile_text.h"
#include "tests/json_value.h"
#include "tests/support/memory_file_system.h"
#include "tests/varcdump_input.h"

namespace {

// The most members of one input that the member modes are run on, so that a long
// directory keeps the run short.
constexpr size_t MEMBERS_TRIED = 16;

// The folder of the texts that are compiled, in the file system in memory.
const std::string scratch = std::string(memory_fs::WORKING_DIRECTORY) + "/";

// The folder into which the writing modes write; emptied after each of them.
const std::string output_folder = memory_fs::OTHER_DIRECTORY;

using fuzz_support::check;

void check_json(const std::string& text, const char* what) { check(is_valid_json(text), what); }

void check_directory(const DumpInput& input) {
  DumpOutput text, json;
  int status = list_directory(input, {{}, false}, text);
  check(list_directory(input, {{}, true}, json) == status, "directory forms disagree");
  if (status == 0) check_json(json.out.text, "directory JSON is not valid");
}

void check_library_check(const DumpInput& input) {
  DumpOutput text, json;
  int status = check_library(input, false, text);
  check(check_library(input, true, json) == status, "check forms disagree");
  check((status == 0) == library_findings(input).empty(), "check status against its findings");
  check_json(json.out.text, "check JSON is not valid");
}

// The tokens that the token reader gives for a member, against the decoder of whole members
// on the member's bytes.
void check_reader(const DumpInput& input, const CompiledMember& member,
                  const std::vector<unsigned char>& bytes) {
  std::vector<DecodedToken> tokens;
  DecodeFault whole_fault;
  bool whole = decode_member(bytes.data(), bytes.size(), tokens, whole_fault);
  MemberSurvey survey;
  check(survey_member(input, member, survey), "a member in memory cannot be read");
  check(survey.whole == whole && survey.tokens == tokens.size(), "the reader and decoder disagree");
  check(
      whole || (survey.fault.offset == whole_fault.offset && survey.fault.kind == whole_fault.kind),
      "the reader and decoder find different faults");
}

// A compiled member: read as the decoder reads it, and, when it prints as source,
// printed text that compiles back to its own token stream.
void check_source(const DumpInput& input, const std::string& name) {
  CompiledMember member;
  MemberProblem problem;
  std::vector<MemberChoice> choices = chosen_members(input, {name});
  if (!open_compiled_member(input, choices[0], member, problem)) return;
  std::vector<unsigned char> bytes(static_cast<size_t>(member.size));
  check(read_library_bytes(*input.file, member.start, bytes.data(), bytes.size()),
        "a member in memory cannot be read");
  check_reader(input, member, bytes);
  DumpOutput output;
  if (print_sources(input, {name}, output) != 0) return;
  std::vector<unsigned char> again = compile_text(output.out.text, scratch);
  check(plain_stream(again) == plain_stream(bytes), "printed source compiles differently");
}

void check_members(const DumpInput& input) {
  size_t tried = std::min(input.layout.entries.size(), MEMBERS_TRIED);
  for (size_t index = 0; index < tried; ++index) {
    std::string name = stored_name(input.layout.entries[index]);
    DumpOutput text, json;
    int status = list_tokens(input, {name}, false, text);
    check(list_tokens(input, {name}, true, json) == status, "token forms disagree");
    check_json(json.out.text, "token JSON is not valid");
    check_source(input, name);
  }
  // Every compiled member at once, as -t and -s without names take them.
  DumpOutput all;
  list_tokens(input, {}, true, all);
  check_json(all.out.text, "token JSON of all members is not valid");
}

// Empties the folder that the writing modes write into, and says what it held.
std::vector<std::string> take_output() {
  std::vector<std::string> names = memory_fs::names_in(output_folder);
  for (const std::string& name : names) memory_fs::remove(output_folder + "/" + name);
  return names;
}

// The bytes of an entry's data, which lies inside the file.
std::string entry_data(const DumpInput& input, const DirEntry& entry) {
  std::string bytes(static_cast<size_t>(entry.size), '\0');
  check(read_library_bytes(*input.file, entry.offset, &bytes[0], bytes.size()),
        "a member in memory cannot be read");
  return bytes;
}

// The problems of the check that concern only the layout of the file, not a member.
bool layout_problem(ProblemCode code) {
  return code == PROBLEM_NAME_ORDER || code == PROBLEM_NAME_PADDING ||
         code == PROBLEM_NAME_NOT_REDUCED || code == PROBLEM_NAME_DUPLICATE ||
         code == PROBLEM_DATA_OVERLAP;
}

// What salvage must keep, by the check's findings: each entry that no other finding
// concerns, whose name is not reduced to nothing, the first of each name; by name.
std::map<std::string, size_t> sound_members(const DumpInput& input) {
  std::set<size_t> unsound;
  for (const Finding& finding : library_findings(input)) {
    if (finding.has_entry && !layout_problem(finding.code)) unsound.insert(finding.index);
  }
  std::map<std::string, size_t> sound;
  for (size_t index = 0; index < input.layout.entries.size(); ++index) {
    std::string name = reduced_name(input.layout.entries[index]);
    if (unsound.count(index) == 0 && !name.empty()) sound.emplace(name, index);
  }
  return sound;
}

int salvage(const DumpInput& input, std::string& salvaged) {
  DumpOutput output;
  int status = salvage_library(input, {output_folder + "/new.ilf", "fuzz.ilf", false}, output);
  salvaged = memory_fs::read_file(output_folder + "/new.ilf");
  std::vector<std::string> left = take_output();
  check(left.empty() || left == std::vector<std::string>{"new.ilf"},
        "salvage left a file besides the new library");
  return status;
}

void check_salvage(const DumpInput& input) {
  std::string salvaged;
  int status = salvage(input, salvaged);
  const LibraryLayout& layout = input.layout;
  if (!layout.has_magic || layout.magic != LIBRARY_MAGIC) {
    check(status == 1 && salvaged == "<missing>", "salvage of no library made one");
    return;
  }
  check(salvaged != "<missing>", "salvage of a library made none");
  MemoryInput again(salvaged, "new.ilf");
  check(again.read() && library_findings(again.input()).empty(), "salvage made an unsound library");
  std::map<std::string, size_t> sound = sound_members(input);
  const std::vector<DirEntry>& kept = again.input().layout.entries;
  check(kept.size() == sound.size(), "salvage kept other members than the sound ones");
  size_t at = 0;
  for (const auto& member : sound) {
    const DirEntry& old_entry = layout.entries[member.second];
    check(stored_name(kept[at]) == member.first && kept[at].type == old_entry.type &&
              kept[at].time == old_entry.time,
          "salvage kept another entry than the first sound one of a name");
    check(entry_data(again.input(), kept[at]) == entry_data(input, old_entry),
          "salvage changed a member's bytes");
    ++at;
  }
  bool everything = layout.has_count && layout.entries.size() == layout.count &&
                    sound.size() == layout.entries.size();
  check(status == (everything ? 0 : 1), "salvage's status against what it kept");
  std::string twice;
  check(salvage(again.input(), twice) == 0 && twice == salvaged,
        "a salvaged library does not salvage to itself");
}

// The text for diff tools comes from any bytes, the same under any name.
void check_textconv(const std::string& bytes, const DumpInput& input) {
  DumpOutput text;
  check(print_textconv(input, text) == 0 && text.err.text.empty(), "textconv failed");
  check(!text.out.text.empty() && text.out.text.back() == '\n', "textconv's text is not lines");
  MemoryInput renamed(bytes, "other/name.ilf");
  DumpOutput again;
  print_textconv(renamed.input(), again);
  check(again.out.text == text.out.text, "textconv's text depends on the library's name");
}

// Extraction writes every member whose name stays in the folder, its bytes or, with
// --source, the text that --source prints when it prints, and nothing for the others,
// here or anywhere else.
void check_extract(const DumpInput& input, bool as_source) {
  ExtractRequest request;
  request.directory = output_folder;
  request.as_source = as_source;
  request.library = "fuzz.ilf";
  DumpOutput output;
  int status = extract_members(input, request, output);
  std::map<std::string, std::string> files;
  for (const std::string& name : memory_fs::names_in(output_folder))
    files[name] = memory_fs::read_file(output_folder + "/" + name);
  take_output();
  check(memory_fs::names_in("/") == std::vector<std::string>({memory_fs::WORKING_DIRECTORY + 1,
                                                              memory_fs::OTHER_DIRECTORY + 1}),
        "extraction wrote outside its folder");
  if (input.layout.has_magic && input.layout.magic != LIBRARY_MAGIC) {
    check(status == 1 && files.empty(), "extraction from no library wrote a file");
    return;
  }
  bool all = true;
  for (const IndexedMember& member : input.index.members) {
    const DirEntry& entry = input.layout.entries[member.entry];
    auto file = files.find(member.name);
    bool written = file != files.end();
    all = all && written;
    if (!unsafe_name_reason(member.name).empty() || !data_inside(entry, input.layout.file_size)) {
      check(!written, "extraction wrote a member it must refuse");
    } else if (as_source && is_compiled_type(entry.type)) {
      DumpOutput source;
      bool prints = print_sources(input, {member.name}, source) == 0;
      check(written == prints && (!written || file->second == source.out.text),
            "an extracted source is not what --source prints");
    } else {
      check(written && file->second == entry_data(input, entry),
            "an extracted member is not its bytes");
    }
  }
  check(files.size() <= input.index.members.size(), "extraction wrote files of no member");
  check(status == (all ? 0 : 1), "extraction's status against what it wrote");
}

// The bytes as a source: what the compiler makes of any text must print and come
// back unchanged.
void check_as_source(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 126) return;  // a compiled member, stored as it is
  std::vector<unsigned char> member =
      compile_text(std::string(reinterpret_cast<const char*>(data), size), scratch);
  std::vector<DecodedToken> tokens;
  std::string problem;
  check(decode_member(member.data(), member.size(), tokens, problem), "member does not decode");
  std::string text;
  SourceFault fault;
  if (!print_source(tokens, text, fault)) {
    fprintf(stderr, "check_fuzzer: %s at %zu\n", fault.reason.c_str(), fault.offset);
    abort();
  }
  check(plain_stream(compile_text(text, scratch)) == plain_stream(member),
        "source of a compiled text compiles differently");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Edges, not how often each ran, make an input new here: the modes reach far, and
  // counting their loops made the fuzzer's bookkeeping its main cost (about 500
  // inputs a second against about 1,400 this way, with the same edges reached).
  fuzz_support::add_default_flag(argc, argv, "-use_counters=0");
  memory_fs::install();
  return 0;
}

// The first byte of an input chooses the modes it is tried by, and the rest is the
// library (or the source): each input runs a quarter of the checks, so that the
// fuzzer tries four times as many inputs, and its bookkeeping of what each one reached
// stays small. The seed corpus holds every seed once for each choice.
enum CheckGroup { GROUP_LISTINGS, GROUP_MEMBERS, GROUP_REWRITES, GROUP_EXTRACTS, GROUP_COUNT };

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  CheckGroup group = static_cast<CheckGroup>(data[0] % GROUP_COUNT);
  ++data;
  --size;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  MemoryInput memory(bytes, "fuzz.ilf");
  check(memory.read(), "a library in memory cannot be read");
  const DumpInput& input = memory.input();
  switch (group) {
    case GROUP_LISTINGS:
      check_directory(input);
      check_library_check(input);
      break;
    case GROUP_MEMBERS:
      check_members(input);
      check_as_source(data, size);
      break;
    case GROUP_REWRITES:
      check_salvage(input);
      check_textconv(bytes, input);
      break;
    default:
      check_extract(input, false);
      check_extract(input, true);
      break;
  }
  return 0;
}

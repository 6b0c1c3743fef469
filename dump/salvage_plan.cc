// The plan: the check's findings entry by entry, then the first sound entry of each
// name, then the name order, with the room a library has counted as it is filled.
#include "dump/salvage_plan.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "dump/library_check.h"
#include "dump/text_escapes.h"

namespace {

// The problems that leave a member sound, with why: the new library has its own
// layout, so none of them comes into it.
constexpr ProblemCode LAYOUT_PROBLEMS[] = {
    PROBLEM_NAME_ORDER,        // written in name order
    PROBLEM_NAME_PADDING,      // names padded with NULs
    PROBLEM_NAME_NOT_REDUCED,  // stored under the name varc takes it for
    PROBLEM_NAME_DUPLICATE,    // the first sound entry of a name is kept, the others dropped
    PROBLEM_DATA_OVERLAP,      // each member gets data of its own
};

// The first problem of each entry that makes its member unsound; empty for none.
bool unsound_reasons(const DumpInput& input, std::vector<std::string>& reasons) {
  reasons.assign(input.layout.entries.size(), "");
  return check_library(input, [&](const Finding& finding) {
    if (finding.has_entry && !keeps_member(finding.code) && reasons[finding.index].empty())
      reasons[finding.index] = finding.problem;
    return true;
  });
}

// A library's offsets and sizes are 32 bits: a member is kept only while the new
// library still fits, the directory counted as if every sound member were kept.
void drop_what_does_not_fit(SalvagePlan& plan, const LibraryLayout& layout) {
  int64_t position = static_cast<int64_t>(entry_position(plan.order.size()));
  std::vector<uint32_t> fitting;
  for (uint32_t index : plan.order) {
    int64_t size = layout.entries[index].size;
    if (position + size > MAX_LIBRARY_SIZE) {
      plan.entries[index].kept = false;
      plan.entries[index].reason =
          "the new library would be longer than " + std::to_string(MAX_LIBRARY_SIZE) + " bytes";
      continue;
    }
    position += size;
    fitting.push_back(index);
  }
  plan.order = fitting;
}

}  // namespace

bool keeps_member(ProblemCode code) {
  return std::find(std::begin(LAYOUT_PROBLEMS), std::end(LAYOUT_PROBLEMS), code) !=
         std::end(LAYOUT_PROBLEMS);
}

bool plan_salvage(const DumpInput& input, SalvagePlan& plan) {
  plan = SalvagePlan{};
  const LibraryLayout& layout = input.layout;
  plan.has_count = layout.has_count;
  plan.missing_entries = layout.count - layout.entries.size();
  std::vector<std::string> reasons;
  if (!unsound_reasons(input, reasons)) return false;
  std::map<std::string, size_t> first_of_name;
  for (size_t index = 0; index < layout.entries.size(); ++index) {
    SalvageEntry entry;
    entry.name = reduced_name(layout.entries[index]);
    entry.reason = reasons[index];
    if (entry.reason.empty() && entry.name.empty()) {
      entry.reason = "varc takes the name \"" + printable_text(stored_name(layout.entries[index])) +
                     "\" for an empty one";
    }
    auto first = first_of_name.find(entry.name);
    if (entry.reason.empty() && first != first_of_name.end()) {
      entry.reason =
          "the same member name as entry " + std::to_string(first->second) + ", which is kept";
    }
    entry.kept = entry.reason.empty();
    if (entry.kept) {
      first_of_name.emplace(entry.name, index);
      plan.order.push_back(static_cast<uint32_t>(index));
    }
    plan.entries.push_back(entry);
  }
  // std::string compares its bytes as unsigned values, as the member tree does.
  std::sort(plan.order.begin(), plan.order.end(),
            [&](uint32_t a, uint32_t b) { return plan.entries[a].name < plan.entries[b].name; });
  drop_what_does_not_fit(plan, layout);
  return true;
}

bool keeps_everything(const SalvagePlan& plan) {
  return plan.has_count && plan.missing_entries == 0 && plan.order.size() == plan.entries.size();
}

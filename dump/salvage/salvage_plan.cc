// The plan: the check's findings entry by entry, then the sound entries in name order,
// of which the first of each name stays, with the room a library has counted as it is
// filled. Nothing but the decisions themselves is held for each entry.
#include "dump/salvage/salvage_plan.h"

#include <algorithm>
#include <cstring>

#include "dump/check/library_check.h"
#include "dump/output/text_escapes.h"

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

// Each entry's name, and as its reason the first problem that makes its member unsound.
bool judge_entries(const DumpInput& input, std::vector<SalvageEntry>& entries) {
  const std::vector<DirEntry>& directory = input.layout.entries;
  entries.assign(directory.size(), SalvageEntry{});
  for (size_t index = 0; index < directory.size(); ++index)
    entries[index].name = reduced_name(directory[index]);
  bool read = find_problems(input, [&](const Finding& finding) {
    if (finding.has_entry && !keeps_member(finding.code) && entries[finding.index].reason.empty())
      entries[finding.index].reason = finding.problem;
    return true;
  });
  for (size_t index = 0; index < directory.size(); ++index) {
    SalvageEntry& entry = entries[index];
    if (entry.reason.empty() && entry.name.empty()) {
      entry.reason = "varc takes the name \"" + printable_text(stored_name(directory[index])) +
                     "\" for an empty one";
    }
  }
  return read;
}

// The sound entries in name order, those of one name in directory order; each after
// the first of its name is dropped.
void order_by_name(SalvagePlan& plan) {
  for (size_t index = 0; index < plan.entries.size(); ++index)
    if (plan.entries[index].reason.empty()) plan.order.push_back(static_cast<uint32_t>(index));
  // std::string compares its bytes as unsigned values, as the member tree does.
  std::stable_sort(plan.order.begin(), plan.order.end(), [&](uint32_t a, uint32_t b) {
    return plan.entries[a].name < plan.entries[b].name;
  });
  std::vector<uint32_t> firsts;
  for (uint32_t index : plan.order) {
    if (!firsts.empty() && plan.entries[firsts.back()].name == plan.entries[index].name) {
      plan.entries[index].reason =
          "the same member name as entry " + std::to_string(firsts.back()) + ", which is kept";
      continue;
    }
    firsts.push_back(index);
  }
  plan.order = firsts;
}

// A library's offsets and sizes are 32 bits: a member is kept only while the new
// library still fits, the directory counted as if every sound member were kept.
void drop_what_does_not_fit(SalvagePlan& plan, const LibraryLayout& layout) {
  int64_t position = static_cast<int64_t>(entry_position(plan.order.size()));
  std::vector<uint32_t> fitting;
  for (uint32_t index : plan.order) {
    int64_t size = layout.entries[index].size;
    if (position + size > MAX_LIBRARY_SIZE) {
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
  if (!judge_entries(input, plan.entries)) return false;
  order_by_name(plan);
  drop_what_does_not_fit(plan, layout);
  for (uint32_t index : plan.order) plan.entries[index].kept = true;
  return true;
}

bool keeps_everything(const SalvagePlan& plan) {
  return plan.has_count && plan.missing_entries == 0 && plan.order.size() == plan.entries.size();
}

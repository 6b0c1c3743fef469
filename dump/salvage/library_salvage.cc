// The salvage mode: the plan, the new library, then the account of every entry.
#include "dump/salvage/library_salvage.h"

#include "dump/library/operand_path.h"
#include "dump/output/text_escapes.h"
#include "dump/salvage/salvage_plan.h"
#include "dump/salvage/salvage_writer.h"
#include "platform/dos/dos_files.h"
#include "platform/dos/host_path_files.h"

namespace {

// The bits of the new library: those of a new file, less any that the library lacks,
// so that a private library does not come back readable by others.
unsigned new_library_mode(const SalvageRequest& request) {
  unsigned mode = new_file_mode();
  unsigned library_mode = 0;
  std::string host;
  // Standard input has no path to look up, and when the lookup fails the bits of a new file stand
  // unchanged. The AND can only clear bits, never add them: 0644 with 0600 gives 0600.
  if (!request.standard_input && operand_host_path(request.library, Lookup::FOR_READING, host) &&
      mode_at(host, &library_mode) == 0)
    mode &= library_mode;
  return mode;
}

std::string entries(size_t count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

std::string entry_line(size_t index, const DirEntry& entry, const SalvageEntry& decision) {
  std::string line =
      "entry " + std::to_string(index) + " " + quoted_text(stored_name(entry)) + ": ";
  // Tested before the names, because a dropped entry may also have a name that differs from its
  // stored one.
  if (!decision.kept) return line + "dropped: " + decision.reason + "\n";
  if (decision.name != stored_name(entry))
    return line + "kept as " + quoted_text(decision.name) + "\n";
  return line + "kept\n";
}

void print_account(const DumpInput& input, const SalvagePlan& plan, const std::string& path,
                   DumpOutput& output) {
  if (!plan.has_count) put_text(output.out, "header: no count: the header is cut short\n");
  if (plan.missing_entries > 0) {
    put_text(output.out,
             "header: the directory is cut short: " + std::to_string(plan.missing_entries) +
                 " of its " + entries(input.layout.count) + " are not in the file\n");
  }
  for (size_t index = 0; index < plan.entries.size() && !output_failed(output); ++index) {
    put_text(output.out, entry_line(index, input.layout.entries[index], plan.entries[index]));
  }
  // The order holds only kept entries, a subset of the plan's, so the subtraction cannot wrap. One
  // entry present and kept with two missing gives 1 - 1 + 2 = 2.
  size_t dropped = plan.entries.size() - plan.order.size() + plan.missing_entries;
  put_text(output.out, path + ": " + counted(plan.order.size(), "member") + " kept, " +
                           (dropped == 0 ? std::string("none") : entries(dropped)) + " dropped\n");
}

}  // namespace

int salvage_library(const DumpInput& input, const SalvageRequest& request, DumpOutput& output) {
  if (!input.layout.has_magic || input.layout.magic != LIBRARY_MAGIC) {
    add_error(output, "invalid library format on " + input.library_path);
    return 1;
  }
  // An early refusal that spares the reading. The writer tests the name again when it puts the
  // file in place, and also reports a path that names no file, which passes here.
  std::string host;
  if (salvage_host_path(request.new_library, host) && exists_at(host)) {
    add_error(output, request.new_library + " exists: a salvage never overwrites a file");
    return 1;
  }
  SalvagePlan plan;
  if (!plan_salvage(input, plan)) {
    add_error(output, read_error_text(*input.file));
    return 1;
  }
  std::string problem;
  if (!write_salvaged_library(input, plan, request.new_library, new_library_mode(request),
                              problem)) {
    add_error(output, problem);
    return 1;
  }
  // Printed only once the new library is in place, so no line says "kept" for a file that was not
  // made.
  print_account(input, plan, request.new_library, output);
  // A header without its count gives 1 by itself, even when no entry was dropped.
  return keeps_everything(plan) ? 0 : 1;
}

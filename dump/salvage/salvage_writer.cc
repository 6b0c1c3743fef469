// The salvage's library from the work file to the new name, in the order a run meets
// it: a work file beside the new name (the work-file module's), the library written
// front to back (header, directory, data), the finish (permission bits, flush,
// close), and the ending that creates the new name only, each outcome told in the
// salvage's words.
#include "dump/salvage/salvage_writer.h"

#include <cerrno>
#include <cstring>

#include "dump/library/library_file.h"
#include "dump/library/member_copy.h"
#include "dump/library/operand_path.h"
#include "platform/dos/dos_paths.h"
#include "rewrite/work_file.h"

namespace {

// Writes the header, the directory with the new offsets and then each member's data.
CopyResult write_library(const DumpInput& input, const SalvagePlan& plan, Stream* out) {
  unsigned char header[HEADER_SIZE];
  encode_header({LIBRARY_MAGIC, static_cast<uint16_t>(plan.order.size())}, header);
  stream_write(out, header, sizeof header);
  int64_t position = static_cast<int64_t>(entry_position(plan.order.size()));
  for (uint32_t index : plan.order) {
    DirEntry entry = input.layout.entries[index];
    memset(entry.name, 0, sizeof entry.name);
    memcpy(entry.name, plan.entries[index].name.data(), plan.entries[index].name.size());
    entry.offset = static_cast<int32_t>(position);
    position += entry.size;
    unsigned char bytes[DIR_ENTRY_SIZE];
    encode_entry(entry, bytes);
    stream_write(out, bytes, sizeof bytes);
  }
  if (stream_error(out) != 0) return COPY_WRITE_FAILED;
  for (uint32_t index : plan.order) {
    const DirEntry& entry = input.layout.entries[index];
    CopyResult copied = copy_member_bytes(*input.file, entry.offset, entry.size, out);
    if (copied != COPY_DONE) return copied;
  }
  return COPY_DONE;
}

// The problem of an ending that did not put the library in place.
std::string ending_problem(WorkFileEnding ending, const std::string& path) {
  std::string failure = "cannot rename the new library into place as " + path + ": ";
  switch (ending) {
    case WORK_FILE_NAME_TAKEN:
      return path + " exists: a salvage never overwrites a file";
    case WORK_FILE_DISPLACED:
      return failure + "another program changed its files";
    case WORK_FILE_NOT_CLAIMED:
      return "cannot create " + path + ": " + reason_text(errno);
    default:
      return failure + reason_text(errno);
  }
}

}  // namespace

bool salvage_host_path(const std::string& path, std::string& host) {
  return operand_host_path(path, Lookup::FOR_WRITING, host);
}

bool write_salvaged_library(const DumpInput& input, const SalvagePlan& plan,
                            const std::string& path, unsigned mode, std::string& problem) {
  std::string host;
  if (!salvage_host_path(path, host)) {
    problem = "cannot create " + path + ": " + reason_text(NAMES_NO_FILE);
    return false;
  }
  WorkFile work;
  if (!create_work_file_beside(work, host, SALVAGE_WORK_PREFIX)) {
    problem = "cannot create " + path + ": " + reason_text(errno);
    return false;
  }
  CopyResult written = write_library(input, plan, work.stream);
  if (written == COPY_READ_FAILED) {
    problem = read_error_text(*input.file);
  } else if (written == COPY_WRITE_FAILED || !finish_work_stream(work, mode)) {
    problem = "write error on " + path + ": " + reason_text(errno);
  } else {
    WorkFileEnding ending = keep_work_file_as_new(work, host, mode);
    if (ending == WORK_FILE_KEPT) return true;
    problem = ending_problem(ending, path);
    return false;
  }
  remove_work_file(work);
  return false;
}

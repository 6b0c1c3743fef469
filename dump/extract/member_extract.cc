// The extract mode: the choice of members, the checks that come before a file is
// made, and the writing of each file, its bytes or its text, a piece at a time.
#include "dump/extract/member_extract.h"

#include <cerrno>
#include <cstring>
#include <set>

#include "dump/extract/extract_target.h"
#include "dump/library/library_file.h"
#include "dump/library/member_copy.h"
#include "dump/library/member_types.h"
#include "dump/library/operand_path.h"
#include "dump/output/text_escapes.h"
#include "dump/print/member_source.h"
#include "platform/dos/dos_paths.h"
#include "platform/dos/host_path_files.h"

namespace {

// How one member went.
enum Outcome { WRITTEN, NOT_WRITTEN, STOP };

// The run of one extraction: what it reads, what it was asked, where it reports.
struct Extraction {
  const DumpInput& input;
  const ExtractRequest& request;
  DumpOutput& output;
  Stream* library = nullptr;   // the library's own file, for --force; null when unknown
  std::string directory_host;  // DIR on the host
};

// The entries of the members asked for, each once, in the order asked, or every
// member in name order; a name that is not in the library is reported.
std::vector<int> chosen_entries(const Extraction& run, int& status) {
  std::vector<int> entries;
  if (run.request.members.empty()) {
    for (const IndexedMember& member : run.input.index.members)
      entries.push_back(static_cast<int>(member.entry));
    return entries;
  }
  std::set<int> taken;
  for (const std::string& argument : run.request.members) {
    int entry = find_member(run.input.index, argument.c_str());
    if (entry < 0) {
      add_error(run.output, printable_text(member_name_for(argument.c_str())) + " not in library");
      status = 1;
    } else if (taken.insert(entry).second) {
      entries.push_back(entry);
    }
  }
  return entries;
}

Outcome read_failed(Extraction& run) {
  add_error(run.output, read_error_text(*run.input.file));
  return STOP;
}

void name_taken(Extraction& run, const std::string& path) {
  add_error(run.output, path + " exists: not overwritten (--force overwrites it)");
}

// The member's file after its data was written into it, or failed to be: the whole
// file takes its name, or nothing of it is left.
Outcome finish(Extraction& run, ExtractTarget& target, CopyResult result) {
  int error = errno;
  TargetClosing closed = close_target(target, result == COPY_DONE);
  if (result == COPY_READ_FAILED) return read_failed(run);
  if (result == COPY_WRITE_FAILED) {
    closed = TARGET_WRITE_FAILED;
    errno = error;
  }
  switch (closed) {
    case TARGET_KEPT:
      return WRITTEN;
    case TARGET_TAKEN:
      name_taken(run, target.path);
      return NOT_WRITTEN;
    case TARGET_DISPLACED:
      add_error(run.output, "cannot create " + target.path + ": another program changed its files");
      return NOT_WRITTEN;
    case TARGET_NOT_PLACED:
      add_error(run.output, "cannot create " + target.path + ": " + reason_text(errno));
      return NOT_WRITTEN;
    default:
      add_error(run.output, "write error on " + target.path + ": " + reason_text(errno));
      return STOP;
  }
}

bool open_file(Extraction& run, const std::string& name, ExtractTarget& target) {
  std::string path = path_in_directory(run.request.directory, name);
  switch (open_target({path, run.directory_host, name}, run.request.force, run.library, target)) {
    case TARGET_OPEN:
      return true;
    case TARGET_EXISTS:
      name_taken(run, path);
      return false;
    case TARGET_IS_LIBRARY:
      add_error(run.output, path + " is the library being read: not overwritten");
      return false;
    default:
      add_error(run.output, "cannot create " + path + ": " + reason_text(errno));
      return false;
  }
}

// A compiled member as its source text, when the whole of it prints.
Outcome extract_source(Extraction& run, const std::string& name, int entry) {
  CompiledMember member;
  MemberProblem problem;
  if (!open_compiled_member(run.input, {name, entry}, member, problem)) {
    if (!run.input.file->read_problem.empty()) return read_failed(run);
    add_error(run.output, problem.text);
    return NOT_WRITTEN;
  }
  std::string why;
  SourceCheck checked = check_member_source(run.input, member, why);
  if (checked == SOURCE_READ_ERROR) return read_failed(run);
  if (checked == SOURCE_REFUSED) {
    add_error(run.output, why);
    return NOT_WRITTEN;
  }
  ExtractTarget target;
  if (!open_file(run, name, target)) return NOT_WRITTEN;
  bool read = write_member_source(run.input, member, [&](const std::string& piece) {
    return stream_write(target.stream, piece.data(), piece.size()) == piece.size();
  });
  CopyResult result = !read                              ? COPY_READ_FAILED
                      : stream_error(target.stream) != 0 ? COPY_WRITE_FAILED
                                                         : COPY_DONE;
  return finish(run, target, result);
}

// A member's stored bytes, as varc x writes them.
Outcome extract_bytes(Extraction& run, const std::string& name, const DirEntry& entry) {
  if (!data_inside(entry, run.input.layout.file_size)) {
    add_error(run.output, printable_text(name) + ": its data lies outside the library file");
    return NOT_WRITTEN;
  }
  ExtractTarget target;
  if (!open_file(run, name, target)) return NOT_WRITTEN;
  return finish(run, target,
                copy_member_bytes(*run.input.file, entry.offset, entry.size, target.stream));
}

Outcome extract_one(Extraction& run, int index) {
  const DirEntry& entry = run.input.layout.entries[index];
  std::string name = reduced_name(entry);
  std::string unsafe = unsafe_name_reason(name);
  if (!unsafe.empty()) {
    add_error(run.output, "refusing the member name " + quoted_text(name) + ": " + unsafe);
    return NOT_WRITTEN;
  }
  if (run.request.as_source && is_compiled_type(entry.type))
    return extract_source(run, name, index);
  return extract_bytes(run, name, entry);
}

// DIR must be a directory that can be read, so that a wrong DIR is one diagnostic
// rather than one for each member. Its host path is kept for the members' files.
bool directory_usable(Extraction& run) {
  std::string& host = run.directory_host;
  std::vector<std::string> names;
  if (operand_host_path(run.request.directory, Lookup::FOR_READING, host) &&
      names_at(host, names) == 0)
    return true;
  if (host.empty()) errno = NAMES_NO_FILE;
  add_error(run.output,
            "cannot open directory " + run.request.directory + ": " + reason_text(errno));
  return false;
}

// The library's own file, which --force must not empty. Standard input is reached
// through its name in /dev; a pipe's copy is no file of any name.
Stream* library_stream(const ExtractRequest& request) {
  if (!request.force) return nullptr;
  std::string host = "/dev/stdin";
  if (!request.standard_input && !operand_host_path(request.library, Lookup::FOR_READING, host))
    return nullptr;
  return open_read_at(host);
}

std::string summary(size_t written, size_t chosen, const std::string& directory) {
  std::string count = written == chosen
                          ? counted(written, "member")
                          : std::to_string(written) + " of " + counted(chosen, "member");
  return count + " written to " + directory + "\n";
}

}  // namespace

int extract_members(const DumpInput& input, const ExtractRequest& request, DumpOutput& output) {
  if (input.layout.has_magic && input.layout.magic != LIBRARY_MAGIC) {
    add_error(output, "invalid library format on " + input.library_path);
    return 1;
  }
  Extraction run{input, request, output, nullptr, ""};
  if (!directory_usable(run)) return 1;
  int status = 0;
  std::vector<int> entries = chosen_entries(run, status);
  run.library = library_stream(request);
  size_t written = 0;
  for (int entry : entries) {
    Outcome outcome = extract_one(run, entry);
    if (outcome == WRITTEN) ++written;
    if (outcome != WRITTEN) status = 1;
    if (outcome == STOP) break;
  }
  if (run.library != nullptr) stream_close(run.library);
  put_text(output.out, summary(written, entries.size(), request.directory));
  return status;
}

// The library writer, the rewrite cycle and the `d` command.
#include "archive/writer.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "archive/buffered_member.h"
#include "archive/directory.h"
#include "archive/intake_queue.h"
#include "archive/listing_line.h"
#include "common/diagnostics.h"
#include "common/library_format.h"
#include "compiler/encoder.h"
#include "platform/dos/library_lock.h"
#include "platform/host/file_marks.h"
#include "platform/host/stream_copy.h"
#include "rewrite/work_file.h"

namespace {

// The header and directory of the new library as they will stand in the file, made in
// the one walk that gives each member its offset and adds up the library's length.
struct DirectoryPass {
  unsigned char* bytes;  // null without room: the walk still gives the offsets
  unsigned char* next;   // where the next entry goes
  int32_t position;      // the running offset, reckoned in 32 bits
  int64_t length;        // the whole library's length, in 64 bits
};

void walk_directory(Member* member, DirectoryPass& pass) {
  if (member == nullptr) return;
  walk_directory(member->left, pass);
  member->entry.offset = pass.position;
  // Offsets are reckoned in 32 bits; a damaged size must wrap, not overflow.
  pass.position = static_cast<int32_t>(static_cast<uint32_t>(pass.position) +
                                       static_cast<uint32_t>(member->entry.size));
  pass.length += member->entry.size;
  if (pass.next != nullptr) {
    encode_entry(member->entry, pass.next);
    pass.next += DIR_ENTRY_SIZE;
  }
  walk_directory(member->right, pass);
}

// Gives every member its offset and writes the header and the directory, in one
// piece, while no diagnostic has been counted, after the check of the length.
void write_directory(Run& run, Stream* work) {
  uint16_t count = run.members.member_count;
  size_t size = entry_position(count);
  DirectoryPass pass = {nullptr, nullptr, static_cast<int32_t>(size), static_cast<int64_t>(size)};
  if (run.diagnostics.error_count == 0) {
    pass.bytes = static_cast<unsigned char*>(malloc(size));
    if (pass.bytes == nullptr) report(run.diagnostics, MSG_NO_MEMORY, nullptr);
  }
  if (pass.bytes != nullptr) {
    encode_header(LibraryHeader{LIBRARY_MAGIC, count}, pass.bytes);
    pass.next = pass.bytes + HEADER_SIZE;
  }
  walk_directory(run.members.root, pass);
  if (pass.length > MAX_LIBRARY_SIZE) report(run.diagnostics, MSG_LIBRARY_TOO_LARGE, nullptr);
  if (pass.bytes != nullptr && run.diagnostics.error_count == 0)
    stream_write(work, pass.bytes, size);
  free(pass.bytes);
}

// Gives a buffered member's room back once the work file has written its bytes.
void release_buffered(void* buffered) {
  free_buffered_member(static_cast<BufferedMember*>(buffered));
}

// Writes a buffered member's bytes into the work file, which writes them from where
// they are and frees them after.
void write_buffered_bytes(Stream* work, BufferedMember* buffered) {
  stream_write_kept(work, buffered->bytes.data, buffered->bytes.size, release_buffered, buffered);
}

// Writes a member that the intake buffered, when its file is still the one it was made
// of; true when that was so. What the file would give now is what it gave then, so
// there is nothing to open and nothing that could differ from the size recorded.
bool write_buffered(Run& run, Stream* work, Member* member) {
  BufferedMember* buffered = member->buffered;
  member->buffered = nullptr;
  bool unchanged = buffered != nullptr && file_still_marked(buffered->mark);
  if (unchanged && run.diagnostics.error_count == 0)
    write_buffered_bytes(work, buffered);
  else
    free_buffered_member(buffered);
  return unchanged;
}

// Opens a member's file again to produce its data: as at the intake, only a regular
// file (anything else is refused without blocking) and never the work file itself,
// which a file changed since the intake may now reach (a link to it): its bytes would
// be copied into themselves as they are written.
Stream* open_source_again(const Run& run, const char* source_path) {
  Stream* source = stream_open_read(source_path);
  if (source != nullptr && stream_reads_file(source, run.work.identity)) {
    stream_close(source);
    return nullptr;
  }
  return source;
}

// Produces a member's data from its file, opened again: compiled for a text source,
// else copied.
void produce_from_file(Run& run, Stream* work, Member* member) {
  Stream* source = open_source_again(run, member->source_path);
  if (source == nullptr) {
    report(run.diagnostics, MSG_CANNOT_OPEN, member->source_path);
    return;
  }
  if (run.diagnostics.error_count == 0) {
    int64_t produced = member->entry.type == 0
                           ? compile_source(source, work, seed_of_path(member->source_path))
                           : copy_file(source, work);
    if (produced != member->entry.size)
      report(run.diagnostics, MSG_SYNC_ERROR, member->source_path);
  }
  if (stream_error(source)) report(run.diagnostics, MSG_READ_ERROR, member->source_path);
  stream_close(source);
}

// Produces a member's data: from memory when it was buffered from the intake and its
// file is unchanged, else from its file.
void write_from_file(Run& run, Stream* work, Member* member) {
  list_member(run, member);
  if (write_buffered(run, work, member)) return;
  produce_from_file(run, work, member);
}

// The same, with what a job of the queue found in the member's file beforehand: that
// its file still carries the mark of its buffered bytes, or the bytes it produces now.
// Whatever the job could not settle is done here, as write_from_file does it.
void write_from_job(Run& run, Stream* work, Member* member, IntakeJob& job) {
  list_member(run, member);
  if (job.kind == JobKind::CHECK_MARK) {
    BufferedMember* buffered = member->buffered;
    member->buffered = nullptr;
    if (job.still_marked && run.diagnostics.error_count == 0)
      write_buffered_bytes(work, buffered);
    else
      free_buffered_member(buffered);
    if (!job.still_marked) produce_from_file(run, work, member);
    return;
  }
  if (!job.produced) {
    produce_from_file(run, work, member);
    return;
  }
  if (!job.opened) {
    report(run.diagnostics, MSG_CANNOT_OPEN, member->source_path);
    return;
  }
  // A job measured before a diagnostic was counted, and only opened after: from then
  // on nothing is produced, so a read error cannot have happened yet.
  if (run.diagnostics.error_count != 0) return;
  BufferedMember* buffered = job.measured.buffered;
  job.measured.buffered = nullptr;
  if (buffered != nullptr) write_buffered_bytes(work, buffered);
  if (job.measured.size != member->entry.size)
    report(run.diagnostics, MSG_SYNC_ERROR, member->source_path);
  if (job.measured.read_error) report(run.diagnostics, MSG_READ_ERROR, member->source_path);
}

// Copies `size` bytes from `offset` in the old library. An offset that cannot be
// reached (negative, from a damaged directory) is a read error on the library.
void copy_from_library(Stream* old, Stream* work, int32_t offset, int32_t size) {
  if (stream_seek(old, offset) != 0) {
    stream_mark_error(old);
    return;
  }
  copy_bytes(old, work, size);
}

// The walk that writes the members' data. Loaded members whose data lie back to back
// in the old library (as in every library this tool writes) make one run, copied in
// one long copy once the next member does not continue it: the same bytes as a copy of
// each, with one positioning and one copy where each member took one of each.
struct DataPass {
  Run& run;
  Stream* old;
  Stream* work;
  bool pending;       // a run of loaded members waits to be copied
  int32_t run_start;  // where it begins in the old library
  int32_t run_size;
};

void copy_pending(DataPass& pass) {
  if (!pass.pending) return;
  pass.pending = false;
  copy_from_library(pass.old, pass.work, pass.run_start, pass.run_size);
}

// A loaded member: it continues the pending run, or begins one. A member whose place or
// size is damaged (negative) is copied alone, so that its damage shows as it would.
void write_loaded(DataPass& pass, const Member* member) {
  int32_t offset = member->old_offset;
  int32_t size = member->entry.size;
  if (offset < 0 || size < 0) {
    copy_pending(pass);
    copy_from_library(pass.old, pass.work, offset, size);
    return;
  }
  if (pass.pending && int64_t{pass.run_start} + pass.run_size == offset &&
      size <= INT32_MAX - pass.run_size) {
    pass.run_size += size;
    return;
  }
  copy_pending(pass);
  pass.pending = true;
  pass.run_start = offset;
  pass.run_size = size;
}

// In-order walk that writes each member's data, and frees each member that is not a
// record of the tree's block once the walk is past it: nothing needs the tree after it.
void walk_member_data(DataPass& pass, Member* member) {
  if (member == nullptr) return;
  walk_member_data(pass, member->left);
  if (member->from_file) {
    copy_pending(pass);
    write_from_file(pass.run, pass.work, member);
  } else {
    write_loaded(pass, member);
  }
  walk_member_data(pass, member->right);
  if (!member->in_block) free_member(member);
}

// The members in name order, for the write-out that hands their files over ahead.
void collect_members(Member* member, Member** order, size_t& count) {
  if (member == nullptr) return;
  collect_members(member->left, order, count);
  order[count++] = member;
  collect_members(member->right, order, count);
}

// The job of a member taken in from a file: the check of its file's mark when it was
// buffered, else its production from its file, which is looked up now, on this thread,
// as the write-out would look it up to open it again.
IntakeJob* write_out_job(const Run& run, const Member* member) {
  IntakeJob* job = new (std::nothrow) IntakeJob;
  if (job == nullptr) return nullptr;
  if (member->buffered != nullptr) {
    job->kind = JobKind::CHECK_MARK;
    job->mark = &member->buffered->mark;
    return job;
  }
  job->kind = JobKind::PRODUCE;
  job->found = find_file_to_read(member->source_path, false);
  job->seed = seed_of_path(member->source_path);
  job->compiled = member->entry.type == 0;
  job->expected = member->entry.size;
  job->measure = run.diagnostics.error_count == 0;
  return job;
}

// Hands over the jobs of the members from `ahead` on, as far as the queue's window
// reaches, and at least up to the member at `now`. A member whose job finds no memory
// gets none (null in `jobs`): the writer produces it itself.
void hand_ahead(const Run& run, IntakeQueue& queue, Member** order, size_t count, size_t now,
                size_t& ahead, IntakeJob** jobs) {
  for (; ahead < count && (ahead <= now || !queue_is_full(queue)); ++ahead) {
    jobs[ahead] = nullptr;
    if (!order[ahead]->from_file) continue;
    jobs[ahead] = write_out_job(run, order[ahead]);
    if (jobs[ahead] != nullptr) hand_over(queue, jobs[ahead]);
  }
}

// The write-out with the queue's threads: the same walk, with each member's file
// checked or its member produced on a thread of the queue, a window ahead of the
// member being written. False, with nothing written, when there is no room for the
// walk's two lists.
bool write_members_ahead(DataPass& pass, IntakeQueue& queue) {
  size_t count = pass.run.members.member_count;
  std::unique_ptr<Member*[]> order_list(new (std::nothrow) Member*[count + 1]);
  std::unique_ptr<IntakeJob*[]> job_list(new (std::nothrow) IntakeJob*[count + 1]);
  if (order_list == nullptr || job_list == nullptr) return false;
  Member** order = order_list.get();
  IntakeJob** jobs = job_list.get();
  size_t collected = 0;
  collect_members(pass.run.members.root, order, collected);
  size_t ahead = 0;
  for (size_t i = 0; i < collected; ++i) {
    Member* member = order[i];
    hand_ahead(pass.run, queue, order, collected, i, ahead, jobs);
    if (member->from_file) {
      copy_pending(pass);
      if (jobs[i] != nullptr) {
        take_next_job(queue);  // this member's: jobs come back in the order handed over
        write_from_job(pass.run, pass.work, member, *jobs[i]);
        free_intake_job(jobs[i]);
      } else {
        write_from_file(pass.run, pass.work, member);
      }
    } else {
      write_loaded(pass, member);
    }
    if (!member->in_block) free_member(member);
  }
  return true;
}

}  // namespace

uint16_t seed_of_path(const char* source_path) {
  uint16_t seed = 0;
  for (const char* p = source_path; *p != '\0'; ++p)
    seed = static_cast<uint16_t>(seed + static_cast<signed char>(*p));
  return seed;
}

void write_library(Run& run, Stream* old, Stream* work) {
  write_directory(run, work);
  DataPass pass = {run, old, work, false, 0, 0};
  if (run.intake_queue == nullptr || !write_members_ahead(pass, *run.intake_queue))
    walk_member_data(pass, run.members.root);
  copy_pending(pass);
  // Every member outside the block is gone already; the block goes in one release.
  MemberTree& tree = run.members;
  tree.root = nullptr;
  tree.member_count = tree.block_members = 0;
  discard_members(tree);
}

void delete_members(Run& run, char** names) {
  Member key{};
  for (char** name = names; *name != nullptr; ++name) {
    member_name_of(*name, key.entry.name);
    Member* found = tree_find(&key, run.members.root, compare_members);
    if (found == nullptr) {
      report(run.diagnostics, MSG_NOT_IN_LIBRARY, key.entry.name);
      continue;
    }
    if (run.diagnostics.error_count != 0) continue;
    drop_member(run.members, found);
  }
}

void finish_rewrite(Run& run, const char* library_path, const std::string& library_host,
                    Stream* library) {
  write_library(run, library, run.work.stream);
  if (library != nullptr) {
    if (stream_error(library)) report(run.diagnostics, MSG_READ_ERROR, library_path);
    stream_close(library);
  }
  finish_work_file(run.work, library_path, library_host, run.diagnostics);
}

void delete_command(Run& run, const char* library_path, char** names) {
  LibraryLock lock;
  if (!run.library_names_no_file) lock.acquire(library_path);
  std::string library_host;
  Stream* library = open_library(run, library_path, library_host);
  if (library == nullptr) {
    report(run.diagnostics, MSG_CANNOT_OPEN, library_path);
    return;
  }
  if (!create_work_file(run.work, run.diagnostics)) {
    stream_close(library);
    return;
  }
  load_directory(run, library_path, library);
  delete_members(run, names);
  finish_rewrite(run, library_path, library_host, library);
}

// The state of one run of the tool, as one value that the start-up makes and hands to
// the command: its diagnostics and their count, the member directory, the time that
// members taken in get, the listing's time text, the work file of a rewrite, and the
// members buffered in memory from the intake with the queue of files being taken in.
//
// What stays process-wide, and why:
// - the work-file registry, the host path of each work file of the moment
//   (rewrite/work_file.cc): the interrupt clean-up reaches it from a signal handler,
//   which can reach nothing else; and the callback that the handlers call
//   (platform/host/signals.cc);
// - the result buffers of compose_name, full_path and temp_name, which their callers
//   read as the DOS functions' results: each holds the last result until the next call;
// - the standard output's first failure (common/standard_output.cc), which belongs to
//   the process as stdout itself does;
// - the DOS view (platform/dos/dos_view.h): the drive table, the current place, the
//   listings read and the directories resolved, which every file service reaches
//   wherever it is called from; only the main thread touches it;
// - the file-system table of the host calls (platform/host/host_calls.cc), which only
//   a test or a fuzz target changes;
// - what is made once, at its first use, and kept: the process number
//   (platform/host/host_clock.cc), so that every work-file name of a run is the same;
//   the 1 MiB piece buffer of long copies, the main thread's scratch
//   (platform/host/stream_copy.cc); and the allocator's step for the workers' heaps
//   (platform/host/worker_threads.cc);
// - in a test build, the fault seam's counts and armed fault
//   (platform/host/faults_control.cc).
// The keyword tables and their index are constants (compiler/keywords.cc).
#pragma once

#include <cstdint>

#include "archive/buffered_member.h"
#include "archive/member_tree.h"
#include "archive/time_text.h"
#include "common/diagnostics.h"
#include "rewrite/work_file.h"

// The time every member taken in by the run carries: the clock at its intake, or, for
// reproducible libraries, SOURCE_DATE_EPOCH, read once at the first intake.
struct IntakeTime {
  bool epoch_read = false;
  bool epoch_given = false;
  int32_t epoch = 0;
};

// The zone of the listing, from TZ at the first line, and the time text of the last
// line: the members one run took in share their time, so most lines of a listing can
// reuse the text of the line before.
struct ListingTime {
  bool zone_read = false;
  TimeZone zone = DEFAULT_TIME_ZONE;
  bool text_made = false;
  int32_t time = 0;
  char text[TIME_TEXT_LENGTH + 1] = {};
};

struct IntakeQueue;  // archive/intake_queue.h

struct Run {
  Diagnostics diagnostics;
  MemberTree members = {nullptr, 0, nullptr, 0};
  IntakeTime intake;
  ListingTime listing;
  WorkFile work;
  // The room for the members that the intake keeps in memory until the write-out.
  MemoryBudget buffered_room{BUFFERED_BYTES_LIMIT};
  // While `u` takes files in on worker threads, the queue the files go through; null
  // when they are taken in one by one.
  IntakeQueue* intake_queue = nullptr;
  // The library path that the command line gave had to be cut to fit: it names no
  // file, whatever it spells, so the command fails on it as on an invalid drive.
  bool library_names_no_file = false;

  Run() = default;
  ~Run();  // frees the members that are left
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
};

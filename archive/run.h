// The state of one run of the tool, as one value that the start-up makes and hands to
// the command: its diagnostics and their count, the member directory, the time that
// members taken in get, the listing's time text, the work file of a rewrite, and the
// members kept in memory from the intake with the queue of files being taken in.
// Nothing of a run lives anywhere else, except the work file's host path, which the
// interrupt clean-up must reach from a signal handler (rewrite/work_file.cc).
#pragma once

#include <cstdint>

#include "archive/kept_member.h"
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
  MemoryBudget kept_room{KEPT_BYTES_LIMIT};
  // While `u` takes files in on worker threads, the queue the files go through; null
  // when they are taken in one by one.
  IntakeQueue* intake_queue = nullptr;

  Run() = default;
  ~Run();  // frees the members that are left
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;
};

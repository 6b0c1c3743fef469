// The files of a `u` run read and compiled on worker threads. The main thread looks
// each file up (the host layer's caches are its alone) and hands it over as a job;
// workers open, read, measure and close the files, many at once, in batches that
// keep their waking and waiting rare; the main thread takes the jobs back strictly in
// the order it handed them over and enters their members then, so that the member
// tree, the diagnostics and their order, and every byte of the library are those of a
// run that takes in one file after another. A batch that no worker has started when
// its turn comes is run by the main thread.
//
// The write-out hands its members' files over the same way, in name order, a window
// ahead of the member it writes: whether the file of a member buffered at intake still
// carries its mark, and the bytes of a member that was not buffered, produced again
// from its file into memory; the main thread writes each member and reports what its
// job found in the member's turn, as if it had done the job itself there and then.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "archive/intake_measure.h"
#include "platform/dos/dos_files.h"
#include "platform/host/memory_stream.h"
#include "platform/host/worker_threads.h"

struct IntakeBatch;

// What a job does with its file: takes it in (opens, measures and closes it); at the
// write-out, compares it with the mark of the member buffered from it; or produces the
// member again from it into memory.
enum class JobKind { TAKE_IN, CHECK_MARK, PRODUCE };

// One file to take in, or one member's file at the write-out.
struct IntakeJob {
  JobKind kind = JobKind::TAKE_IN;
  char* path = nullptr;  // owned: its DOS path, as full_path gave it (TAKE_IN)
  FoundFile found;       // where it lies on the host (TAKE_IN, PRODUCE)
  uint16_t seed = 0;     // of its compiled form
  bool measure = true;   // false once a diagnostic was counted: it is only opened
  // CHECK_MARK: the mark of the member's buffered bytes (the member's, not owned).
  const FileMark* mark = nullptr;
  // PRODUCE: the member is compiled (else copied) and was measured `expected` long.
  bool compiled = false;
  int64_t expected = 0;
  // What running the job found. TAKE_IN: whether the file opened, and its measure.
  // CHECK_MARK: `still_marked`. PRODUCE: `produced` false when the budget had no room
  // for the member (nothing was opened: the writer produces it itself); else whether
  // the file opened and, when it was measured, measured.size bytes produced and
  // buffered (measured.buffered, whose mark is not known) and the read error.
  bool opened = false;
  MeasuredFile measured;
  bool still_marked = false;
  bool produced = false;
  IntakeBatch* batch = nullptr;  // the batch it runs in
};

// Runs a job where it stands. Taking a file in opens the file, measures it when asked
// to, and closes it; producing a member opens its file the same way. Only a regular
// file is opened (the host layer refuses any other without blocking), and never the
// file of `work`, the run's own work file, whatever name reached it: a job that finds
// either is one whose file could not be opened. Touches nothing but the file and the
// budget.
void run_intake_job(IntakeJob& job, MemoryBudget& budget, const FileIdentity& work);

// Frees a job and what it buffered. Null is fine.
void free_intake_job(IntakeJob* job);

// Jobs handed over together, run one after the other by one thread.
struct IntakeBatch {
  std::vector<IntakeJob*> jobs;
  bool started = false;           // under the queue's lock
  std::atomic<bool> done{false};  // every job has run
  size_t taken_back = 0;          // the main thread's count
};

struct IntakeQueue {
  int jobs = 1;           // threads that run jobs, the main thread one of them
  size_t batch_size = 0;  // jobs handed over together
  size_t window = 0;      // the most jobs handed over and not yet taken back
  MemoryBudget* budget = nullptr;
  FileIdentity work;  // the run's work file, which no job takes in
  // The main thread's own.
  std::deque<IntakeJob*> handed;   // handed over, not taken back, in order
  IntakeBatch* filling = nullptr;  // the batch being filled, not yet for the workers
  // Shared, under the lock.
  std::mutex lock;
  std::condition_variable work_waiting;  // for the workers
  std::condition_variable batch_done;    // for the main thread
  std::deque<IntakeBatch*> waiting;      // for the workers, not started, in order
  std::vector<WorkerThread> workers;     // started as batches come, up to jobs - 1
  bool no_more_workers = false;          // the host could not start one
  int idle = 0;                          // workers waiting for a batch
  int busy = 0;                          // workers running one
  bool main_waiting = false;             // the main thread waits for a batch
  bool stopping = false;
};

// Makes the queue ready for `jobs` threads (at least 2; with one, a run takes its
// files in one by one and needs no queue) drawing on `budget`, its jobs run as
// run_intake_job runs them with `work`.
void start_intake_queue(IntakeQueue& queue, int jobs, MemoryBudget& budget,
                        const FileIdentity& work);

// Hands a job over; the queue owns it until take_next_job gives it back.
void hand_over(IntakeQueue& queue, IntakeJob* job);

// True when as many jobs are handed over as the window holds: the caller takes one
// back before it hands over the next.
bool queue_is_full(const IntakeQueue& queue);

// The oldest job handed over and not yet taken back, once it has run, or null when
// there is none.
IntakeJob* take_next_job(IntakeQueue& queue);

// Ends the workers, once every job has been taken back.
void stop_intake_queue(IntakeQueue& queue);

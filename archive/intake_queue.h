// The files of a `u` run read and compiled on worker threads. The main thread looks
// each file up (the host layer's caches are its alone) and hands it over as a job;
// workers open, read, measure and close the files, many at once, in batches that
// keep their waking and waiting rare; the main thread takes the jobs back strictly in
// the order it handed them over and enters their members then, so that the member
// tree, the diagnostics and their order, and every byte of the library are those of a
// run that takes in one file after another. A batch that no worker has started when
// its turn comes is run by the main thread.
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

// One file to take in.
struct IntakeJob {
  char* path = nullptr;  // owned: its DOS path, as full_path gave it
  FoundFile found;       // where it lies on the host
  uint16_t seed = 0;     // of its compiled form
  bool measure = true;   // false once a diagnostic was counted: it is only opened
  // What running the job found.
  bool opened = false;
  MeasuredFile measured;
  IntakeBatch* batch = nullptr;  // the batch it runs in
};

// Runs a job where it stands: opens the file, measures it when asked to, closes it.
// Only a regular file is opened (the host layer refuses any other without blocking),
// and never the file of `work`, the run's own work file, whatever name reached it: a
// job that finds either is one whose file could not be opened. Touches nothing but the
// file and the budget.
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

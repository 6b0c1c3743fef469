// The intake's queue: jobs handed over in order, in batches that whichever thread
// comes to them first runs, and given back in order.
#include "archive/intake_queue.h"

#include <cstdlib>

#include "platform/host/file_marks.h"

namespace {

// Jobs handed over together: enough that the threads lock, wake and wait for each
// other about once for 64 files (some 0.06 host calls a file), few enough that the
// workers share the files evenly up to the last milliseconds of an intake.
constexpr size_t BATCH_SIZE = 64;

void run_batch(IntakeBatch& batch, const IntakeQueue& queue) {
  for (IntakeJob* job : batch.jobs) run_intake_job(*job, *queue.budget, queue.work);
  batch.done.store(true, std::memory_order_release);
}

// Each worker: the oldest batch not started, until the queue stops.
void* work_on(void* argument) {
  IntakeQueue& queue = *static_cast<IntakeQueue*>(argument);
  std::unique_lock<std::mutex> hold(queue.lock);
  for (;;) {
    while (queue.waiting.empty() && !queue.stopping) {
      ++queue.idle;
      queue.work_waiting.wait(hold);
      --queue.idle;
    }
    if (queue.waiting.empty()) return nullptr;
    IntakeBatch* batch = queue.waiting.front();
    queue.waiting.pop_front();
    batch->started = true;
    ++queue.busy;
    hold.unlock();
    run_batch(*batch, queue);
    hold.lock();
    --queue.busy;
    if (queue.main_waiting) queue.batch_done.notify_one();
  }
}

// A worker more, while there are fewer than the jobs allow and none is idle.
void add_worker_if_wanted(IntakeQueue& queue) {
  if (queue.idle > 0 || queue.no_more_workers ||
      queue.workers.size() + 1 >= static_cast<size_t>(queue.jobs))
    return;
  queue.workers.emplace_back();
  if (!start_worker(queue.workers.back(), work_on, &queue)) {
    queue.workers.pop_back();
    queue.no_more_workers = true;  // the main thread does the work
  }
}

// Wakes an idle worker for the waiting batches, or starts one more. Under the lock.
void put_a_worker_on(IntakeQueue& queue) {
  if (queue.idle > 0)
    queue.work_waiting.notify_one();
  else
    add_worker_if_wanted(queue);
}

// Gives the batch being filled to the workers. A worker is woken (or started) only
// when more batches wait than the busy ones will come back for: waking a sleeping
// thread costs the main thread more than a batch takes to fill, and while the main
// thread is the slower side a few workers keep up with it. Where the workers are the
// slower side (compiling, say), the main thread finds a batch not done when it comes
// to take it back, and then puts one more worker on the batches after it.
void hand_batch_over(IntakeQueue& queue) {
  IntakeBatch* batch = queue.filling;
  queue.filling = nullptr;
  std::lock_guard<std::mutex> hold(queue.lock);
  queue.waiting.push_back(batch);
  if (queue.waiting.size() <= static_cast<size_t>(queue.busy)) return;
  put_a_worker_on(queue);
}

// Waits until `batch` has run; runs it here when no worker has started it.
void wait_for(IntakeQueue& queue, IntakeBatch& batch) {
  if (&batch == queue.filling) {
    queue.filling = nullptr;
    run_batch(batch, queue);
    return;
  }
  if (batch.done.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> hold(queue.lock);
  if (!batch.started) {
    // Batches start in the order they were handed over, and every one before it has
    // been taken back: it is the first waiting one.
    queue.waiting.pop_front();
    batch.started = true;
    // The workers are the slower side: the ones after this batch get one more.
    if (!queue.waiting.empty()) put_a_worker_on(queue);
    hold.unlock();
    run_batch(batch, queue);
    return;
  }
  if (!queue.waiting.empty()) put_a_worker_on(queue);
  queue.main_waiting = true;
  while (!batch.done.load(std::memory_order_acquire)) queue.batch_done.wait(hold);
  queue.main_waiting = false;
}

// Opens the job's file for reading, unless it is the run's work file.
Stream* open_job_file(const IntakeJob& job, const FileIdentity& work) {
  Stream* file = stream_open_found(job.found);
  if (file != nullptr && stream_reads_file(file, work)) {
    // A pattern such as *.$$$ matches the work file, which is written only after the
    // intake: taken in, it would be an empty member named after the work file.
    stream_close(file);
    file = nullptr;
  }
  return file;
}

void take_in_job(IntakeJob& job, MemoryBudget& budget, const FileIdentity& work) {
  Stream* file = open_job_file(job, work);
  job.opened = file != nullptr;
  if (file == nullptr) return;
  if (job.measure) job.measured = measure_file(file, job.seed, budget);
  stream_close(file);
}

// A member produced again, into room that the budget gives before the file is opened:
// without it, the writer produces the member itself, from the file, as it goes.
void produce_job(IntakeJob& job, MemoryBudget& budget, const FileIdentity& work) {
  Stream* memory = nullptr;
  if (job.measure) {
    memory = stream_open_memory(budget, static_cast<size_t>(job.expected > 0 ? job.expected : 0));
    if (memory == nullptr) return;
  }
  Stream* file = open_job_file(job, work);
  job.opened = file != nullptr;
  job.produced = true;
  if (file != nullptr && memory != nullptr) {
    job.measured = produce_into(file, job.compiled, job.seed, memory);
    // Bytes that did not all fit are no member: the writer produces it itself.
    if (job.measured.buffered == nullptr) job.produced = false;
  }
  if (memory != nullptr) stream_close(memory);
  if (file != nullptr) stream_close(file);
}

}  // namespace

void run_intake_job(IntakeJob& job, MemoryBudget& budget, const FileIdentity& work) {
  switch (job.kind) {
    case JobKind::TAKE_IN:
      take_in_job(job, budget, work);
      break;
    case JobKind::CHECK_MARK:
      job.still_marked = file_still_marked(*job.mark);
      break;
    case JobKind::PRODUCE:
      produce_job(job, budget, work);
      break;
  }
}

void free_intake_job(IntakeJob* job) {
  if (job == nullptr) return;
  free_buffered_member(job->measured.buffered);
  free(job->path);
  delete job;
}

void start_intake_queue(IntakeQueue& queue, int jobs, MemoryBudget& budget,
                        const FileIdentity& work) {
  queue.jobs = jobs;
  queue.batch_size = BATCH_SIZE;
  // Two batches for each thread handed over ahead: no worker waits for the main
  // thread, and what they keep stays bounded by the budget all the same.
  queue.window = static_cast<size_t>(jobs) * BATCH_SIZE * 2;
  queue.budget = &budget;
  queue.work = work;
  queue.workers.reserve(static_cast<size_t>(jobs));
}

void hand_over(IntakeQueue& queue, IntakeJob* job) {
  if (queue.filling == nullptr) queue.filling = new IntakeBatch;
  queue.filling->jobs.push_back(job);
  job->batch = queue.filling;
  queue.handed.push_back(job);
  if (queue.filling->jobs.size() >= queue.batch_size) hand_batch_over(queue);
}

bool queue_is_full(const IntakeQueue& queue) { return queue.handed.size() >= queue.window; }

IntakeJob* take_next_job(IntakeQueue& queue) {
  if (queue.handed.empty()) return nullptr;
  IntakeJob* job = queue.handed.front();
  queue.handed.pop_front();
  IntakeBatch* batch = job->batch;
  wait_for(queue, *batch);
  job->batch = nullptr;
  if (++batch->taken_back == batch->jobs.size()) delete batch;
  return job;
}

void stop_intake_queue(IntakeQueue& queue) {
  {
    std::lock_guard<std::mutex> hold(queue.lock);
    queue.stopping = true;
    queue.work_waiting.notify_all();
  }
  for (WorkerThread& worker : queue.workers) join_worker(worker);
  queue.workers.clear();
}

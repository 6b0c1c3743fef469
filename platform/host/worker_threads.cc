// Worker threads over POSIX threads, started with the run's signals held off.
#include "platform/host/worker_threads.h"

#include <unistd.h>

#include <csignal>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/host/signals.h"

int online_processors() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count >= 1 ? static_cast<int>(count) : 1;
}

namespace {

// Each thread that allocates gets a heap of its own, which the allocator otherwise
// grows a page or so at a time, one host call each: what the workers keep in memory
// (megabytes of members) then costs thousands of calls. Grown 4 MiB at a time instead.
void grow_heaps_in_long_steps() {
#ifdef M_TOP_PAD
  static bool done = false;
  if (!done) mallopt(M_TOP_PAD, 4 * 1024 * 1024);
  done = true;
#endif
}

}  // namespace

bool start_worker(WorkerThread& worker, void* (*run)(void*), void* argument) {
  grow_heaps_in_long_steps();
  // A new thread starts with its creator's signal mask: the run's signals are held off
  // for it, and the main thread's mask is restored at once.
  sigset_t held = interrupt_signal_set(), kept;
  pthread_sigmask(SIG_BLOCK, &held, &kept);
  worker.started = pthread_create(&worker.thread, nullptr, run, argument) == 0;
  pthread_sigmask(SIG_SETMASK, &kept, nullptr);
  return worker.started;
}

void join_worker(WorkerThread& worker) {
  if (worker.started) pthread_join(worker.thread, nullptr);
  worker.started = false;
}

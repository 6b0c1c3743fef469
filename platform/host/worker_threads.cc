// Worker threads over POSIX threads, started with the run's signals held off.
#include "platform/host/worker_threads.h"

#include <sched.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/host/signals.h"

namespace {

int online_processors() {
  long count = sysconf(_SC_NPROCESSORS_ONLN);
  return count >= 1 ? static_cast<int>(count) : 1;
}

// The processors of the affinity mask, or 0 where the host cannot say. The mask is
// asked for in sets of growing size, since a host with more processors than the
// fixed set holds refuses a set that is too small.
int processors_in_affinity_mask() {
#if defined(CPU_ALLOC) && defined(CPU_COUNT_S)
  for (int processors = 1024; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (set == nullptr) return 0;
    size_t bytes = CPU_ALLOC_SIZE(processors);
    int got = sched_getaffinity(0, bytes, set);
    int error = errno;
    int count = got == 0 ? CPU_COUNT_S(bytes, set) : 0;
    CPU_FREE(set);
    if (got == 0) return count;
    if (error != EINVAL) return 0;
  }
#endif
  return 0;
}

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

int usable_processors() {
  int count = processors_in_affinity_mask();
  return count >= 1 ? count : online_processors();
}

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

// Threads of work beside the main thread, as a host service: how many processors the
// process may run on, and threads that start with the interrupt and termination
// signals held off, so that only the main thread ever handles them (it alone holds
// them off while a library is replaced). A thread that cannot be started is no
// failure: its work is done by the thread that asked for it.
#pragma once

#include <pthread.h>

// The number of processors the process may run on, at least 1: those of its affinity
// mask (what `taskset` and cgroup cpusets narrow, and what `nproc` counts), or, where
// the host cannot say, the processors online.
int usable_processors();

// A thread of work.
struct WorkerThread {
  pthread_t thread;
  bool started = false;
};

// Starts a thread that runs `run(argument)`. False when the host cannot start one.
bool start_worker(WorkerThread& worker, void* (*run)(void*), void* argument);

// Waits for a started thread to end.
void join_worker(WorkerThread& worker);

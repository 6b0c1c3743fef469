#include "platform/host/worker_threads.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// The processors of the calling thread's affinity mask, in order.
std::vector<int> allowed_processors() {
  cpu_set_t set;
  std::vector<int> allowed;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) allowed.push_back(cpu);
  return allowed;
}

// Narrows the calling thread's mask to the first `count` processors of `allowed`.
bool narrow_to(const std::vector<int>& allowed, size_t count) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (size_t i = 0; i < count && i < allowed.size(); ++i) CPU_SET(allowed[i], &set);
  return sched_setaffinity(0, sizeof set, &set) == 0;
}

// What `nproc` says, run with the calling thread's mask (a child inherits it) and
// without the variables through which it can be told another number; -1 without it.
int nproc_count() {
  FILE* pipe = popen("env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc 2>/dev/null", "r");
  if (pipe == nullptr) return -1;
  int count = -1;
  if (fscanf(pipe, "%d", &count) != 1) count = -1;
  return pclose(pipe) == 0 ? count : -1;
}

// The count is that of the mask the process runs under, as `taskset -c 0` or a
// cpuset narrows it, not the processors online.
TEST(UsableProcessors, FollowTheAffinityMask) {
  std::vector<int> allowed = allowed_processors();
  ASSERT_FALSE(allowed.empty());
  EXPECT_EQ(static_cast<int>(allowed.size()), usable_processors());
  const size_t narrowed[] = {1, 2, 3};
  for (size_t count : narrowed) {
    if (count > allowed.size()) continue;
    ASSERT_TRUE(narrow_to(allowed, count));
    EXPECT_EQ(static_cast<int>(count), usable_processors()) << "a mask of " << count;
    int nproc = nproc_count();
    if (nproc >= 0) {
      EXPECT_EQ(nproc, usable_processors()) << "nproc under a mask of " << count;
    }
  }
  ASSERT_TRUE(narrow_to(allowed, allowed.size()));
  EXPECT_EQ(static_cast<int>(allowed.size()), usable_processors());
}

}  // namespace

#include "archive/intake_queue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/text_copy.h"
#include "tests/scratch_directory.h"

namespace {

IntakeJob* job_for(const std::string& name) {
  IntakeJob* job = new IntakeJob;
  job->path = text_copy(name.c_str());
  job->found = find_file_to_read(name.c_str(), false);
  return job;
}

// Jobs come back in the order they were handed over, each run exactly once, whatever
// the number of threads, whether the window fills or not, and with files that cannot
// be opened among them.
TEST(IntakeQueue, JobsComeBackInTheOrderTheyWereHandedOver) {
  ScratchDirectory dir;
  constexpr int FILES = 500;
  for (int i = 0; i < FILES; ++i)
    if (i % 7 != 3) dir.write("f" + std::to_string(i), "\x14" + std::string(i, 'x'));
  for (int jobs : {2, 3, 8, 64}) {
    MemoryBudget budget(int64_t{1} << 30);
    IntakeQueue queue;
    start_intake_queue(queue, jobs, budget);
    int next_back = 0;
    auto take_back = [&] {
      IntakeJob* job = take_next_job(queue);
      if (job == nullptr) return false;
      std::string name = "f" + std::to_string(next_back);
      EXPECT_STREQ(name.c_str(), job->path) << jobs;
      EXPECT_EQ(next_back % 7 != 3, job->opened) << name;
      if (job->opened) {
        EXPECT_EQ(next_back + 1, job->measured.size) << name;
        EXPECT_NE(nullptr, job->measured.kept) << name;
      }
      free_intake_job(job);
      ++next_back;
      return true;
    };
    for (int i = 0; i < FILES; ++i) {
      while (queue_is_full(queue)) take_back();
      hand_over(queue, job_for("f" + std::to_string(i)));
      if (i % 97 == 0) take_back();  // now and then before the window is full
    }
    while (take_back()) continue;
    EXPECT_EQ(FILES, next_back) << jobs;
    stop_intake_queue(queue);
    EXPECT_EQ(int64_t{1} << 30, budget.left.load()) << jobs;
  }
}

}  // namespace

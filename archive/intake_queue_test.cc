#include "archive/intake_queue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    start_intake_queue(queue, jobs, budget, FileIdentity{});
    int next_back = 0;
    auto take_back = [&] {
      IntakeJob* job = take_next_job(queue);
      if (job == nullptr) return false;
      std::string name = "f" + std::to_string(next_back);
      EXPECT_STREQ(name.c_str(), job->path) << jobs;
      EXPECT_EQ(next_back % 7 != 3, job->opened) << name;
      if (job->opened) {
        EXPECT_EQ(next_back + 1, job->measured.size) << name;
        EXPECT_NE(nullptr, job->measured.buffered) << name;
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

// A job opens only a regular file, and never the run's work file by any name: run
// where it stands and on the workers alike, each refused file is one that could not
// be opened, found out at once, and the files beside it are taken in as ever.
TEST(IntakeQueue, OnlyRegularFilesAndNeverTheWorkFile) {
  ScratchDirectory dir;
  Stream* work_stream = stream_open_write("ltmp1f2e.$$$");
  ASSERT_NE(nullptr, work_stream);
  FileIdentity work = stream_identity(work_stream);
  ASSERT_TRUE(work.known);
  dir.write("ltmp1234.$$$",
            "\x14"
            "another run's name");
  dir.write("plain", "\x14plain");
  ASSERT_EQ(0, symlink("plain", "to_plain"));
  ASSERT_EQ(0, symlink("ltmp1f2e.$$$", "to_work"));
  ASSERT_EQ(0, mkfifo("fifo", 0644));
  struct Case {
    const char* path;
    bool opened;
  };
  const Case cases[] = {{"ltmp1f2e.$$$", false}, {"to_work", false}, {"fifo", false},
                        {"ltmp1234.$$$", true},  {"plain", true},    {"to_plain", true}};
  alarm(10);  // a job that waits for a FIFO's writer ends the test
  MemoryBudget budget(int64_t{1} << 20);
  for (const Case& c : cases) {
    IntakeJob* job = job_for(c.path);
    run_intake_job(*job, budget, work);
    EXPECT_EQ(c.opened, job->opened) << c.path;
    free_intake_job(job);
  }
  IntakeQueue queue;
  start_intake_queue(queue, 4, budget, work);
  for (const Case& c : cases) hand_over(queue, job_for(c.path));
  for (const Case& c : cases) {
    IntakeJob* job = take_next_job(queue);
    ASSERT_NE(nullptr, job);
    EXPECT_STREQ(c.path, job->path);
    EXPECT_EQ(c.opened, job->opened) << c.path << " on a worker";
    free_intake_job(job);
  }
  stop_intake_queue(queue);
  alarm(0);
  stream_close(work_stream);
}

}  // namespace

#include "archive/intake_queue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/text_copy.h"
#include "compiler/encoder.h"
#include "platform/host/faults_control.h"
#include "platform/host/file_marks.h"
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

IntakeJob* produce_job_for(const std::string& name, bool compiled, int64_t expected) {
  IntakeJob* job = new IntakeJob;
  job->kind = JobKind::PRODUCE;
  job->found = find_file_to_read(name.c_str(), false);
  job->seed = 0x1234;
  job->compiled = compiled;
  job->expected = expected;
  return job;
}

std::string bytes_of(const IntakeJob& job) {
  const BufferedMember* buffered = job.measured.buffered;
  if (buffered == nullptr) return "<none>";
  return std::string(reinterpret_cast<const char*>(buffered->bytes.data), buffered->bytes.size);
}

// A member produced again at the write-out: the file's bytes as they are for a stored
// form, its compiled form for a source, exactly as the writer makes them; a file that
// is gone, or the work file, does not open; a job asked only to open produces nothing;
// and a job that finds no room in the budget opens nothing and leaves the member to
// the writer. Every byte of room comes back.
TEST(IntakeQueue, MembersProducedAgainAtTheWriteOut) {
  ScratchDirectory dir;
  const std::string source = "PRICE = 12 * 3 ! a line\nPRINT \"total\"\n";
  dir.write("a.prg", source);
  dir.write("b.dat", "\x14stored as it is");
  Stream* work_stream = stream_open_write("ltmp1f2e.$$$");
  ASSERT_NE(nullptr, work_stream);
  FileIdentity work = stream_identity(work_stream);
  Stream* in = stream_open_read("a.prg");
  MemoryBudget room_for_expected(1 << 20);
  Stream* compiled = stream_open_memory(room_for_expected, 0);
  int64_t compiled_size = compile_source(in, compiled, 0x1234);
  BufferedBytes expected_bytes;
  ASSERT_TRUE(stream_take_bytes(compiled, expected_bytes));
  std::string compiled_text(reinterpret_cast<const char*>(expected_bytes.data),
                            expected_bytes.size);
  stream_close(compiled);
  stream_close(in);
  struct Case {
    const char* name;
    bool compiled;
    int64_t room;
    bool measure;
    bool produced;
    bool opened;
    int64_t size;
    std::string bytes;
  };
  const Case cases[] = {
      {"a.prg", true, 1 << 20, true, true, true, compiled_size, compiled_text},
      {"b.dat", false, 1 << 20, true, true, true, 16, "\x14stored as it is"},
      {"gone.prg", true, 1 << 20, true, true, false, 0, "<none>"},
      {"ltmp1f2e.$$$", false, 1 << 20, true, true, false, 0, "<none>"},
      {"a.prg", true, 1 << 20, false, true, true, 0, "<none>"},
      {"gone.prg", true, 1 << 20, false, true, false, 0, "<none>"},
      {"a.prg", true, 0, true, false, false, compiled_size, "<none>"},
  };
  for (int on_workers = 0; on_workers < 2; ++on_workers) {
    for (const Case& c : cases) {
      MemoryBudget budget(c.room);
      IntakeJob* job = produce_job_for(c.name, c.compiled, c.size);
      job->measure = c.measure;
      long opens = fault_calls(FAULT_OPEN);
      if (on_workers == 0) {
        run_intake_job(*job, budget, work);
      } else {
        IntakeQueue queue;
        start_intake_queue(queue, 3, budget, work);
        hand_over(queue, job);
        for (int i = 0; i < 64; ++i) hand_over(queue, produce_job_for("b.dat", false, 16));
        EXPECT_EQ(job, take_next_job(queue));
        while (IntakeJob* other = take_next_job(queue)) free_intake_job(other);
        stop_intake_queue(queue);
      }
      std::string what = std::string(c.name) + (on_workers != 0 ? " on a worker" : "");
      EXPECT_EQ(c.produced, job->produced) << what;
      EXPECT_EQ(c.opened, job->opened) << what;
      if (c.measure && c.opened) {
        EXPECT_EQ(c.size, job->measured.size) << what;
      }
      EXPECT_EQ(c.bytes, bytes_of(*job)) << what;
      if (!c.produced && on_workers == 0) {
        EXPECT_EQ(opens, fault_calls(FAULT_OPEN)) << what << ": nothing opened";
      }
      free_intake_job(job);
      EXPECT_EQ(c.room, budget.left.load()) << what << ": all the room comes back";
    }
  }
  release_buffered_bytes(expected_bytes);
  stream_close(work_stream);
}

// A member buffered at intake: its job compares the file with the mark its bytes got
// when it was read, and any change the host can see (the bytes, the time, the file
// gone) is one.
TEST(IntakeQueue, TheMarkOfABufferedMemberIsCheckedAtTheWriteOut) {
  ScratchDirectory dir;
  struct Case {
    const char* change;
    bool still_marked;
  };
  const Case cases[] = {{"", true},
                        {"printf x >> f.dat", false},
                        {"rm f.dat", false},
                        {"touch -d 2001-01-01 f.dat", false}};
  for (const Case& c : cases) {
    dir.write("f.dat", "\x14same");
    Stream* file = stream_open_read("f.dat");
    ASSERT_NE(nullptr, file);
    FileMark mark = stream_file_mark(file);
    stream_close(file);
    ASSERT_TRUE(mark.known);
    if (*c.change != '\0') {
      ASSERT_EQ(0, system(c.change));
    }
    IntakeJob job;
    job.kind = JobKind::CHECK_MARK;
    job.mark = &mark;
    MemoryBudget budget(0);
    run_intake_job(job, budget, FileIdentity{});
    EXPECT_EQ(c.still_marked, job.still_marked) << c.change;
  }
}

}  // namespace

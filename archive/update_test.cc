#include "archive/update.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host/faults_control.h"
#include "tests/support/memory_scratch_directory.h"

namespace {

// Files of a few KiB in the directory `in`: sources, and every third one a stored
// form.
std::vector<std::string> write_files(int count) {
  std::vector<std::string> names;
  MemoryScratchDirectory::make_directory("in");
  for (int i = 0; i < count; ++i) {
    std::string name = "in/f" + std::to_string(i) + (i % 3 == 2 ? ".dat" : ".prg");
    std::string text = i % 3 == 2 ? "\x14" : "";
    while (text.size() < 2000 + 37 * static_cast<size_t>(i))
      text += "PRICE = ITEM.COST * " + std::to_string(i) + " ! a line\n";
    MemoryScratchDirectory::write(name, text);
    names.push_back(name);
  }
  return names;
}

// The members that the budget for buffered bytes has no room for are made again from
// their files when the library is written: the library is the same as when every one
// was buffered, only those files are read twice, and every byte of room comes back.
TEST(Update, MembersPastTheBudgetAreMadeAgainFromTheirFiles) {
  MemoryScratchDirectory dir;
  std::vector<std::string> files = write_files(40);
  std::vector<char*> names;
  for (std::string& name : files) names.push_back(&name[0]);
  names.push_back(nullptr);
  setenv("SOURCE_DATE_EPOCH", "573747429", 1);
  struct Budget {
    int64_t bytes;
    const char* jobs;
  };
  const Budget budgets[] = {{BUFFERED_BYTES_LIMIT, "1"},
                            {BUFFERED_BYTES_LIMIT, "4"},
                            {20000, "1"},
                            {20000, "4"},
                            {0, "3"}};
  std::string first_library;
  for (const Budget& budget : budgets) {
    dir.remove("app.ilf");
    reset_dos_view();
    setenv("VARC_JOBS", budget.jobs, 1);
    ::Run run;
    run.buffered_room.left = budget.bytes;
    fault_reset();
    update_command(run, "app.ilf", names.data());
    long reads = fault_calls(FAULT_READ);
    EXPECT_EQ(0u, run.diagnostics.error_count);
    EXPECT_EQ(budget.bytes, run.buffered_room.left.load()) << "all the room comes back";
    if (budget.bytes == BUFFERED_BYTES_LIMIT)
      EXPECT_EQ(40, reads) << budget.jobs;
    else
      EXPECT_LT(40 + (budget.bytes == 0 ? 39 : 0), reads) << budget.bytes << " " << budget.jobs;
    std::string library = dir.read("app.ilf");
    if (first_library.empty()) first_library = library;
    EXPECT_TRUE(library == first_library) << budget.bytes << " " << budget.jobs;
  }
  unsetenv("VARC_JOBS");
  unsetenv("SOURCE_DATE_EPOCH");
  fault_reset();
}

}  // namespace

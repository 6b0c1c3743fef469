#include "platform/host/memory_stream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string buffered_text(const BufferedBytes& buffered) {
  return std::string(reinterpret_cast<const char*>(buffered.data), buffered.size);
}

// What a stream into memory keeps, and what it gives back to its budget, whether the
// bytes fit the room it had at first, grow past it, or outgrow the budget.
TEST(MemoryStream, KeepsWhatTheBudgetHasRoomForAndGivesTheRoomBack) {
  struct Case {
    int64_t budget;
    size_t expected;
    size_t written;
    bool buffered;
  };
  const Case cases[] = {
      {1000, 100, 100, true},    // as expected
      {1000, 10, 700, true},     // grown past the first room, within the budget
      {1000, 100, 1000, true},   // the whole budget
      {1000, 100, 1001, false},  // one byte too many: nothing is buffered
      {1000, 0, 0, true},        // an empty member
  };
  for (const Case& c : cases) {
    MemoryBudget budget(c.budget);
    Stream* s = stream_open_memory(budget, c.expected);
    ASSERT_NE(nullptr, s);
    std::string data;
    for (size_t i = 0; i < c.written; ++i) data += static_cast<char>('a' + i % 23);
    // In pieces, as the compiler writes its blocks.
    for (size_t at = 0; at < data.size(); at += 97) {
      size_t n = data.size() - at < 97 ? data.size() - at : 97;
      EXPECT_EQ(n, stream_write(s, data.data() + at, n));
    }
    EXPECT_EQ(static_cast<int64_t>(c.written), stream_tell(s)) << c.written;
    EXPECT_EQ(0, stream_error(s));
    BufferedBytes buffered;
    EXPECT_EQ(c.buffered, stream_take_bytes(s, buffered)) << c.written;
    EXPECT_EQ(0, stream_close(s));
    if (c.buffered) {
      EXPECT_EQ(data, buffered_text(buffered));
      EXPECT_LE(budget.left.load(), c.budget - static_cast<int64_t>(c.written));
    }
    release_buffered_bytes(buffered);
    EXPECT_EQ(c.budget, budget.left.load()) << "all the room is back";
  }
}

TEST(MemoryStream, ARoomTheBudgetCannotGiveOpensNoStream) {
  MemoryBudget budget(100);
  EXPECT_EQ(nullptr, stream_open_memory(budget, 101));
  EXPECT_EQ(100, budget.left.load());
  Stream* first = stream_open_memory(budget, 60);
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(nullptr, stream_open_memory(budget, 60)) << "the first holds its room";
  stream_close(first);
  Stream* second = stream_open_memory(budget, 60);
  EXPECT_NE(nullptr, second) << "closing gave it back";
  stream_close(second);
  EXPECT_EQ(100, budget.left.load());
}

}  // namespace

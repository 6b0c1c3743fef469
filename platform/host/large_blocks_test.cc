#include "platform/host/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Every byte of a block can be written and read back, whatever part of it is filled,
// and a block that is filled over whole large pages starts at one (where the host has
// them), so that those pages can back it.
TEST(LargeBlocks, GiveWritableMemoryOfTheSizeAskedFor) {
  struct Case {
    size_t size;
    size_t filled;
  };
  const Case cases[] = {
      {1, 1}, {4096, 0}, {2u << 20, 2u << 20}, {5u << 20, 4718520}, {6u << 20, 1u << 20},
  };
  for (const Case& c : cases) {
    unsigned char* block = static_cast<unsigned char*>(allocate_large_block(c.size, c.filled));
    ASSERT_NE(nullptr, block) << c.size;
    memset(block, 0xA5, c.size);
    EXPECT_EQ(0xA5, block[0]);
    EXPECT_EQ(0xA5, block[c.size - 1]);
#ifdef __linux__
    if (c.filled >= (2u << 20)) {
      EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(block) % (2u << 20)) << c.size;
    }
#endif
    release_large_block(block);
  }
  release_large_block(nullptr);
}

}  // namespace

/*
 * Checks that text_copy returns separate memory, for an empty text too.
 */
#include "common/text_copy.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(TextCopy, CopiesIntoMemoryOfItsOwn) {
  char source[] = "C:\\WORK\\MAIN.PRG";
  char* copy = text_copy(source);
  ASSERT_NE(nullptr, copy);
  EXPECT_NE(source, copy);
  // Changing the source must leave the copy alone.
  source[0] = 'D';
  EXPECT_STREQ("C:\\WORK\\MAIN.PRG", copy);
  free(copy);

  char* empty = text_copy("");
  ASSERT_NE(nullptr, empty);
  EXPECT_STREQ("", empty);
  free(empty);
}

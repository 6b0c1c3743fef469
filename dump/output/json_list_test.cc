/*
 * Builds lists of none, one and three items inside a small object and compares the whole text, so
 * that separators, both indents and the bracket's place are checked together.
 */
#include "dump/output/json_list.h"

#include <gtest/gtest.h>

namespace {

TEST(JsonList, ItemsAndBrackets) {
  struct {
    int items;
    const char* text;
  } const cases[] = {
      {0, "\"list\": []}"},
      {1, "\"list\": [\n    1\n  ]}"},
      {3, "\"list\": [\n    1,\n    2,\n    3\n  ]}"},
  };
  for (const auto& c : cases) {
    DumpOutput output;
    put_text(output.out, "\"list\": ");
    JsonList list{"    ", "  "};
    for (int i = 1; i <= c.items; ++i) put_item(list, std::to_string(i), output);
    end_list(list, output);
    put_text(output.out, "}");
    EXPECT_EQ(c.text, output.out.text) << c.items;
  }
}

}  // namespace

#include "dump/library/member_types.h"

#include <gtest/gtest.h>

namespace {

// Type 0 is compiled on the way in, 0x7E is a compiled member stored as it came,
// 0x14 and 0x16 binary forms; 0x11, 0x13 and 0x15 are refused at intake, so no
// library written by varc holds them.
TEST(MemberTypes, OnlyFourTypesAreKnownAndTwoOfThemCompiled) {
  struct {
    uint16_t type;
    const char* meaning;
    bool compiled, known;
  } const cases[] = {
      {0x00, "compiled source", true, true},   {0x7E, "stored compiled member", true, true},
      {0x14, "binary form 0x14", false, true}, {0x16, "binary form 0x16", false, true},
      {0x15, "unknown", false, false},         {0x11, "unknown", false, false},
      {0x017E, "unknown", false, false},       {0xFFFF, "unknown", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(c.meaning, type_meaning(c.type)) << c.type;
    EXPECT_EQ(c.compiled, is_compiled_type(c.type)) << c.type;
    EXPECT_EQ(c.known, is_known_type(c.type)) << c.type;
  }
}

}  // namespace

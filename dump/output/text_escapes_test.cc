#include "dump/output/text_escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEscapes, PrintableAndJson) {
  struct {
    std::string bytes;
    const char* printable;
    const char* json;
  } const cases[] = {
      {"prog.prg", "prog.prg", "\"prog.prg\""},
      {"", "", "\"\""},
      {"a b", "a\\x20b", "\"a b\""},
      {"a\\b", "a\\\\b", "\"a\\\\b\""},
      {"say \"x\"", "say\\x20\"x\"", "\"say \\\"x\\\"\""},
      {"\n\t", "\\x0a\\x09", "\"\\u000a\\u0009\""},
      {std::string("\0", 1), "\\x00", "\"\\u0000\""},
      {"\x7F\x80\xE9\xFF", "\\x7f\\x80\\xe9\\xff", "\"\\u007f\\u0080\\u00e9\\u00ff\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.printable, printable_text(c.bytes)) << c.printable;
    EXPECT_EQ(c.json, json_string(c.bytes)) << c.json;
  }
}

}  // namespace

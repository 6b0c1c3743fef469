/*
 * Checks the escapes byte for byte against tables of expected text. The first test puts the
 * listing form and the JSON form of the same bytes side by side; the second covers the choice
 * between UTF-8 and single bytes, and the hexadecimal member that depends on it.
 */
#include "dump/output/text_escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextEscapes, PrintableAndJson) {
  struct {
    // A std::string rather than a pointer, so that the row with a single NUL keeps its length of
    // 1.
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
    // In the last row 0x80 cannot begin a UTF-8 sequence, so each byte becomes the character of
    // its own number.
    EXPECT_EQ(c.json, json_string(c.bytes)) << c.json;
  }
}

// Valid UTF-8 is its text, escaped to ASCII as any JSON reader takes it back; any
// other bytes are each the character of the same number, as before, and then the
// exact bytes stand beside the text in hexadecimal.
TEST(TextEscapes, JsonTextOfUtf8AndOfOtherBytes) {
  struct {
    std::string bytes;
    // The false rows cover a sequence cut short, overlong forms, a surrogate and a code point past
    // U+10FFFF.
    bool utf8;
    // F0 9F 98 80 is U+1F600: less 0x10000 that leaves 0xF600, whose upper bits give d83d and
    // lower ten bits de00.
    const char* member;
  } const cases[] = {
      {"menu.prg", true, "\"name\": \"menu.prg\""},
      {"", true, "\"name\": \"\""},
      {"caf\xC3\xA9.prg", true, "\"name\": \"caf\\u00e9.prg\""},
      {"\xE2\x82\xAC", true, "\"name\": \"\\u20ac\""},
      {"\xEF\xBF\xBF", true, "\"name\": \"\\uffff\""},
      {"\xF0\x9F\x98\x80", true, "\"name\": \"\\ud83d\\ude00\""},
      {"\xF4\x8F\xBF\xBF", true, "\"name\": \"\\udbff\\udfff\""},
      {"a\n\x7F", true, "\"name\": \"a\\u000a\\u007f\""},
      {"caf\xE9", false, "\"name\": \"caf\\u00e9\", \"name_bytes\": \"636166e9\""},
      {"\xC3", false, "\"name\": \"\\u00c3\", \"name_bytes\": \"c3\""},
      {"\xC0\xAF", false, "\"name\": \"\\u00c0\\u00af\", \"name_bytes\": \"c0af\""},
      {"\xE0\x80\xAF", false, "\"name\": \"\\u00e0\\u0080\\u00af\", \"name_bytes\": \"e080af\""},
      {"\xED\xA0\x80", false, "\"name\": \"\\u00ed\\u00a0\\u0080\", \"name_bytes\": \"eda080\""},
      {"\xF4\x90\x80\x80", false,
       "\"name\": \"\\u00f4\\u0090\\u0080\\u0080\", \"name_bytes\": \"f4908080\""},
      {"\xC3\xA9\xE9", false, "\"name\": \"\\u00c3\\u00a9\\u00e9\", \"name_bytes\": \"c3a9e9\""},
      {"\xE2\x82", false, "\"name\": \"\\u00e2\\u0082\", \"name_bytes\": \"e282\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.utf8, is_utf8(c.bytes)) << c.member;
    // One bad byte decides for the whole string: in C3 A9 E9 the valid pair is also shown as two
    // characters.
    EXPECT_EQ(c.member, json_bytes_member("name", c.bytes));
  }
}

}  // namespace

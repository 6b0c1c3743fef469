#include "dump/print/source_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The length of the text's last line, up to its end.
size_t last_line_length(const std::string& text) {
  size_t line_end = text.rfind('\n');
  return line_end == std::string::npos ? text.size() : text.size() - line_end - 1;
}

TEST(SourceLayout, BlanksOnlyWithinALine) {
  SourceText out;
  put_token(out, "A", true);  // nothing to separate at the start of a line
  put_token(out, "=", true);
  put_token(out, "1", true);
  put_token(out, ",", false);
  put_line_end(out);
  put_token(out, "B", true);
  EXPECT_EQ("A = 1,\nB", out.text);
  EXPECT_EQ(1, out.column);
}

TEST(SourceLayout, ContinuesALineThatWouldPassTheWidth) {
  SourceText out;
  for (int i = 0; i < 25; ++i) put_token(out, "ABC", true);
  EXPECT_EQ(static_cast<size_t>(LINE_WIDTH - 1), out.text.size());
  put_token(out, "XYZ", true);
  EXPECT_EQ(std::string(out.text, 0, LINE_WIDTH - 1) + "\\\nXYZ", out.text);
  EXPECT_EQ(3, out.column);
}

// A token that leaves less than a continuation's room in its piece is followed by
// blanks up to the piece's end; one that fills the piece ends it by itself.
TEST(SourceLayout, KeepsRoomForAContinuation) {
  for (size_t length : {252, 253, 254}) {
    SourceText out;
    std::string token(length, 'x');
    put_token(out, token, true);
    EXPECT_EQ(length == 253 ? token + " " : token, out.text) << length;
    EXPECT_EQ(length == 252 ? 252 : 0, out.column) << length;
    put_token(out, "Y", true);
    EXPECT_EQ(length == 252 ? token + "\\\nY" : std::string(out.text, 0, out.text.size() - 1) + "Y",
              out.text);
  }
}

TEST(SourceLayout, UnclosedStringsEndTheirPiece) {
  SourceText out;
  put_token(out, "X", true);
  put_at_piece_end(out, "\"abc");
  EXPECT_EQ("X\\\n" + std::string(PIECE_LENGTH - 4, ' ') + "\"abc", out.text);
  EXPECT_EQ(static_cast<size_t>(PIECE_LENGTH), last_line_length(out.text));
  EXPECT_EQ(0, out.column);

  SourceText before_line_end;
  put_before_line_end(before_line_end, "\"abc");
  EXPECT_EQ("\"abc\n", before_line_end.text);
  EXPECT_EQ(0, before_line_end.column);
}

// The ending depends on the last character put, also when the text before it has
// been taken away, as a printer that streams its output does.
TEST(SourceLayout, FinishedTextsEndWithALineEnd) {
  struct {
    std::string tokens;  // one character a token, '\n' a line end
    std::string finished;
  } const cases[] = {{"", ""}, {"A\n", "A\n"}, {"A", "A\\\n"}, {"A\n\n", "A\n\n"}};
  for (const auto& c : cases) {
    for (bool taken_away : {false, true}) {
      SourceText out;
      std::string text;
      for (char token : c.tokens) {
        if (token == '\n') {
          put_line_end(out);
        } else {
          put_token(out, std::string(1, token), false);
        }
        if (taken_away) {
          text += out.text;
          out.text.clear();
        }
      }
      finish_text(out);
      EXPECT_EQ(c.finished, text + out.text) << taken_away;
    }
  }
}

}  // namespace

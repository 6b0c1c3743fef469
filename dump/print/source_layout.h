// The printed text of a member as the lexical analyser will read it again: in pieces
// of at most 254 characters, each line end closing one. No token may straddle two
// pieces, and a line continuation (a backslash right before the line end) must lie
// within one, so the layout counts every character of the current piece.
#pragma once

#include <string>

#include "compiler/lexer.h"

// The most characters of one piece.
constexpr int PIECE_LENGTH = LINE_SIZE - 1;

// A line is continued before a token that would take it past this many characters,
// for the reader's sake; the analyser itself would take up to PIECE_LENGTH.
constexpr int LINE_WIDTH = 100;

// The text printed so far. A printer that streams its output takes `text` away after
// each token; the layout itself only looks at the column and the last character.
struct SourceText {
  std::string text;
  int column = 0;    // characters in the current piece, 0 to PIECE_LENGTH - 2 between tokens
  char last = '\n';  // the last character put; before the first, as if after a line end
};

// Appends `token`, at most PIECE_LENGTH characters that the analyser reads as one
// token, after a blank when `blank` and the piece has begun. A token that would pass
// LINE_WIDTH goes on a continued line.
void put_token(SourceText& out, const std::string& token, bool blank);

// Appends a line end, which the analyser reads as TOKEN_NEWLINE.
void put_line_end(SourceText& out);

// Appends an unclosed string literal of at most PIECE_LENGTH characters that must
// end at the end of its piece: it starts a piece of its own, behind blanks.
void put_at_piece_end(SourceText& out, const std::string& literal);

// Appends an unclosed string literal of at most PIECE_LENGTH characters and the line
// end that closes it, in a piece of their own.
void put_before_line_end(SourceText& out, const std::string& literal);

// Ends the text with a line end that gives no token: a continuation, when the last
// line has no line end of its own.
void finish_text(SourceText& out);

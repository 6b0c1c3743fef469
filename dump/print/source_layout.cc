// Piece accounting. Between tokens the current piece always has room for a
// continuation (a backslash and a line end); a token that leaves less is followed by
// blanks up to the piece's end, which ends a token just as a blank does.
#include "dump/print/source_layout.h"

namespace {

// Appends characters that the layout has checked, counting the piece: a line end
// closes it, and so does its 254th character.
void put_raw(SourceText& out, const std::string& characters) {
  for (char c : characters) {
    out.text += c;
    out.last = c;
    ++out.column;
    if (c == '\n' || out.column == PIECE_LENGTH) out.column = 0;
  }
}

// Restores the room for a continuation after a token that ended a piece's second
// to last character.
void settle(SourceText& out) {
  if (out.column > PIECE_LENGTH - 2) put_raw(out, std::string(PIECE_LENGTH - out.column, ' '));
}

// A continuation: the line goes on after a line end that gives no token.
void continue_line(SourceText& out) { put_raw(out, "\\\n"); }

// Starts a new piece, by a continuation, unless one has just begun.
void start_piece(SourceText& out) {
  if (out.column > 0) continue_line(out);
}

}  // namespace

void put_token(SourceText& out, const std::string& token, bool blank) {
  int separator = blank && out.column > 0 ? 1 : 0;
  if (out.column > 0 && out.column + separator + static_cast<int>(token.size()) > LINE_WIDTH) {
    continue_line(out);
    separator = 0;
  }
  if (separator > 0) put_raw(out, " ");
  put_raw(out, token);
  settle(out);
}

void put_line_end(SourceText& out) { put_raw(out, "\n"); }

void put_at_piece_end(SourceText& out, const std::string& literal) {
  start_piece(out);
  put_raw(out, std::string(PIECE_LENGTH - literal.size(), ' '));
  put_raw(out, literal);
}

void put_before_line_end(SourceText& out, const std::string& literal) {
  start_piece(out);
  put_raw(out, literal + "\n");
}

void finish_text(SourceText& out) {
  if (out.last != '\n') continue_line(out);
}

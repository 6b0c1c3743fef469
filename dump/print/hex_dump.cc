// The lines of the dump, made from the range reader's pieces, which hold whole lines
// since a piece is a multiple of 16 bytes.
#include "dump/print/hex_dump.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

// With any other piece size a short line could fall in the middle of the dump, and the next piece
// would begin off a multiple of 16.
static_assert(RANGE_PIECE % HEX_LINE_BYTES == 0, "a piece of whole lines");

std::string hex_line(int64_t offset, const unsigned char* bytes, size_t count) {
  // A full line takes 79 characters with an eight-digit offset and 87 with sixteen, the most a
  // 64-bit value gives, so 96 also leave room for snprintf's closing zero.
  char line[96];
  int at = snprintf(line, sizeof line, "%08" PRIx64 " ", static_cast<uint64_t>(offset));
  for (size_t i = 0; i < HEX_LINE_BYTES; ++i) {
    if (i % 8 == 0) line[at++] = ' ';
    if (i < count) {
      at += snprintf(line + at, sizeof line - at, "%02x ", bytes[i]);
    } else {
      at += snprintf(line + at, sizeof line - at, "   ");
    }
  }
  line[at++] = ' ';
  line[at++] = '|';
  for (size_t i = 0; i < count; ++i) {
    line[at++] = bytes[i] >= ' ' && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '.';
  }
  line[at++] = '|';
  line[at++] = '\n';
  return std::string(line, static_cast<size_t>(at));
}

bool write_hex_dump(LibraryFile& file, int64_t start, int64_t size, const TextSink& sink) {
  RangeReader reader;
  start_range(reader, file, start, size);
  std::string lines;
  while (refill_range(reader)) {
    lines.clear();
    for (size_t at = 0; at < reader.piece.size(); at += HEX_LINE_BYTES) {
      // A last piece of 20 bytes gives lines of 16 and 4.
      size_t count = std::min(HEX_LINE_BYTES, reader.piece.size() - at);
      lines +=
          hex_line(reader.piece_at + static_cast<int64_t>(at), reader.piece.data() + at, count);
    }
    if (!sink(lines)) return true;
  }
  // The loop ends both at the end of the range and on a failed read; the flag tells them apart.
  return !reader.failed;
}

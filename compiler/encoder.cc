// The compiled-member encoder: the classification by the first byte, the header,
// the token stream, which the lexical analyser writes straight into the block
// buffer (scan_tokens), the end marker, and the block buffer that scrambles and
// writes.
#include "compiler/encoder.h"

#include <cstring>

#include "compiler/lexer.h"
#include "platform/host/stream_copy.h"

namespace {

// True when the file behind `source` begins with the byte 126. Either way the
// stream is left at the start of the file. An empty file has no first byte and
// is a text source.
bool starts_compiled(Stream* source) {
  unsigned char first = 0;
  stream_seek(source, 0);
  size_t got = stream_read(source, &first, 1);
  stream_seek(source, 0);
  return got == 1 && first == COMPILED_MARK;
}

// Scrambles and writes the full block when the last token crossed its end, and
// moves the bytes behind it to the front: they begin the next block.
void write_full_block(BlockBuffer& buffer, Stream* output) {
  int spilled = buffer.fill - BLOCK_SIZE;
  buffer.room = 0;
  block_flush(buffer, output);
  memmove(buffer.data, buffer.data + BLOCK_SIZE, static_cast<size_t>(spilled));
  buffer.fill = spilled;
  buffer.room = BLOCK_SIZE - spilled;
}

// The token stream, scanned straight into the block: the analyser writes each
// token's bytes where they belong, up to the block's end and the token that
// crosses it, which the room behind the block takes. A block that is just full is
// written when the next byte comes, as block_append does. Returns the number of
// bytes, the end marker not included.
int64_t write_tokens(Lexer& lexer, BlockBuffer& buffer, Stream* output) {
  int64_t count = 0;
  do {
    if (buffer.room == 0) block_flush(buffer, output);
    unsigned char* from = buffer.data + buffer.fill;
    auto written = static_cast<int>(scan_tokens(lexer, from, buffer.data + BLOCK_SIZE) - from);
    buffer.fill += written;
    buffer.room -= written;
    count += written;
    if (buffer.room < 0) write_full_block(buffer, output);
  } while (lexer.token.code != TOKEN_END);
  return count;
}

void write_header(Stream* output, uint8_t key) {
  const unsigned char header[2] = {COMPILED_MARK, key};
  stream_write(output, header, sizeof header);
}

}  // namespace

uint8_t seed_byte(uint16_t seed) {
  uint8_t byte = static_cast<uint8_t>(seed & SEED_MASK);
  return byte < SEED_THRESHOLD ? static_cast<uint8_t>(byte + SEED_OFFSET) : byte;
}

int64_t compile_source(Stream* source, Stream* output, uint16_t seed) {
  if (starts_compiled(source)) {
    // Already compiled: stored byte for byte, its own seed byte included.
    return output != nullptr ? copy_file(source, output) : file_length(source);
  }
  Lexer lexer;
  begin_source(lexer, source);
  BlockBuffer buffer;
  if (output != nullptr) {
    uint8_t key = seed_byte(seed);
    write_header(output, key);  // the two header bytes stay plain
    block_start(buffer, key);
  }
  int64_t count = 2;
  count += output != nullptr ? write_tokens(lexer, buffer, output) : measure_tokens(lexer);
  if (output != nullptr) {
    const unsigned char end_marker[2] = {TOKEN_END, 0};
    block_append(buffer, output, end_marker, sizeof end_marker);
    block_flush(buffer, output);
  }
  return count + 2;
}

void block_start(BlockBuffer& buffer, uint8_t key) {
  buffer.fill = 0;
  buffer.room = BLOCK_SIZE;
  buffer.key = key;
}

void block_append(BlockBuffer& buffer, Stream* output, const void* bytes, size_t count) {
  const unsigned char* from = static_cast<const unsigned char*>(bytes);
  while (count > 0) {
    if (buffer.room == 0) block_flush(buffer, output);
    size_t piece = count < static_cast<size_t>(buffer.room) ? count : buffer.room;
    memcpy(buffer.data + buffer.fill, from, piece);
    buffer.fill += static_cast<int>(piece);
    buffer.room -= static_cast<int>(piece);
    from += piece;
    count -= piece;
  }
}

void block_flush(BlockBuffer& buffer, Stream* output) {
  int filled = BLOCK_SIZE - buffer.room;
  if (filled == 0) return;
  for (int i = 0; i < filled; ++i) buffer.data[i] = scramble_byte(buffer.data[i], buffer.key);
  stream_write(output, buffer.data, static_cast<size_t>(filled));
  block_start(buffer, buffer.key);
}

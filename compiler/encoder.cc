// The compiled-member encoder: the classification by the first byte, the header,
// the token stream of the lexical analyser with the values of its five value-
// carrying kinds, the end marker, and the block buffer that scrambles and writes.
#include "compiler/encoder.h"

#include <cstring>

#include "compiler/lexer.h"
#include "platform/stream_copy.h"

namespace {

// The most bytes one token takes in the stream: a string's code, 256 bytes of
// text and the NUL.
constexpr size_t TOKEN_BYTES_MAX = 1 + TEXT_MAX_LENGTH + 1;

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

size_t append_text(unsigned char* out, size_t at, const char* text) {
  size_t length = strlen(text) + 1;  // with its NUL
  memcpy(out + at, text, length);
  return at + length;
}

// Numbers are stored least significant byte first, whatever the host.
size_t append_little_endian(unsigned char* out, size_t at, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at++] = static_cast<unsigned char>(value >> (8 * i));
  return at;
}

// The bytes of one token in the stream, into `out`, which has room for
// TOKEN_BYTES_MAX; returns their number. Counting and writing both take the size
// from here, so they cannot disagree.
size_t encode_token(const Token& token, unsigned char* out) {
  size_t at = 0;
  out[at++] = token.code;
  switch (token.code) {
    case TOKEN_STRING:
      return append_text(out, at, token.text);
    case TOKEN_FUNCTION:
      out[at++] = token.function;
      return at;
    case TOKEN_NAME:
      out[at++] = token.qualified;
      at = append_text(out, at, token.name);
      return token.qualified == 1 ? append_text(out, at, token.qualifier) : at;
    case TOKEN_REAL: {
      uint64_t bits;
      memcpy(&bits, &token.real, sizeof bits);
      return append_little_endian(out, at, bits, 8);
    }
    case TOKEN_INTEGER:
      return append_little_endian(out, at, static_cast<uint16_t>(token.integer), 2);
    default:
      return at;
  }
}

// Appends the bytes of `token` to the block; returns their number.
size_t append_token(BlockBuffer& buffer, Stream* output, const Token& token) {
  if (buffer.room >= static_cast<int>(TOKEN_BYTES_MAX)) {
    // The token fits whatever its kind: encoded straight into the block, which is
    // what block_append would make of it, without the copy.
    size_t length = encode_token(token, buffer.data + buffer.fill);
    buffer.fill += static_cast<int>(length);
    buffer.room -= static_cast<int>(length);
    return length;
  }
  unsigned char bytes[TOKEN_BYTES_MAX];
  size_t length = encode_token(token, bytes);
  block_append(buffer, output, bytes, length);
  return length;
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
  unsigned char bytes[TOKEN_BYTES_MAX];
  while (next_token(lexer) != TOKEN_END) {
    size_t length = output != nullptr ? append_token(buffer, output, lexer.token)
                                      : encode_token(lexer.token, bytes);
    count += static_cast<int64_t>(length);
  }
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

// The compiled-member encoder: the classification by the first byte, the header,
// the token stream of the lexical analyser with the values of its five value-
// carrying kinds, the end marker, and the block buffer that scrambles and writes.
#include "compiler/encoder.h"

#include <cstring>

#include "archive/streams.h"
#include "compiler/lexer.h"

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

// The bytes that a token of each code takes in the stream apart from its texts:
// the code, and the values of the five kinds that carry any.
struct FixedSizes {
  uint8_t of[256];
};

constexpr FixedSizes make_fixed_sizes() {
  FixedSizes sizes{};
  for (int code = 0; code < 256; ++code) sizes.of[code] = 1;
  sizes.of[TOKEN_STRING] = 1 + 1;    // the text's NUL
  sizes.of[TOKEN_FUNCTION] = 1 + 1;  // the function number
  sizes.of[TOKEN_NAME] = 1 + 1 + 1;  // the qualified flag, the name's NUL
  sizes.of[TOKEN_REAL] = 1 + 8;      // the double
  sizes.of[TOKEN_INTEGER] = 1 + 2;   // the 16-bit integer
  return sizes;
}

constexpr FixedSizes FIXED_SIZES = make_fixed_sizes();

// The bytes of one token in the stream: its code and the values of its kind. The
// sizes come from a table and the lengths the analyser kept, so counting needs no
// encoding and no dispatch on every kind.
size_t token_size(const Token& token) {
  size_t size = FIXED_SIZES.of[token.code];
  if (token.code == TOKEN_NAME) {
    size += token.name_length;
    if (token.qualified == 1) size += token.qualifier_length + 1u;
  } else if (token.code == TOKEN_STRING) {
    size += token.text_length;
  }
  return size;
}

// Numbers are stored least significant byte first, whatever the host.
unsigned char* append_little_endian(unsigned char* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) *out++ = static_cast<unsigned char>(value >> (8 * i));
  return out;
}

// The token_size(token) bytes of one token, into `out`, which has room for
// TOKEN_BYTES_MAX; returns their number. A name is copied with its whole field,
// a fixed size and so no call: the bytes past its NUL lie in the room that the
// next token overwrites. Counting and writing both take the size from
// token_size, so they cannot disagree.
size_t encode_token(const Token& token, unsigned char* out) {
  unsigned char* at = out;
  *at++ = token.code;
  switch (token.code) {
    case TOKEN_STRING:
      memcpy(at, token.text, token.text_length + 1u);
      break;
    case TOKEN_FUNCTION:
      *at = token.function;
      break;
    case TOKEN_NAME:
      *at++ = token.qualified;
      memcpy(at, token.name, sizeof token.name);
      if (token.qualified == 1)
        memcpy(at + token.name_length + 1, token.qualifier, sizeof token.qualifier);
      break;
    case TOKEN_REAL: {
      uint64_t bits;
      memcpy(&bits, &token.real, sizeof bits);
      append_little_endian(at, bits, 8);
      break;
    }
    case TOKEN_INTEGER:
      append_little_endian(at, static_cast<uint16_t>(token.integer), 2);
      break;
    default:
      break;
  }
  return token_size(token);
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

// Encodes `token` straight into the block: one check of the room per token, for
// the room behind the block takes whatever crosses its end. A block that is just
// full is written when the next byte comes, as block_append does.
size_t append_token(BlockBuffer& buffer, Stream* output, const Token& token) {
  if (buffer.room == 0) block_flush(buffer, output);
  auto size = static_cast<int>(encode_token(token, buffer.data + buffer.fill));
  buffer.fill += size;
  buffer.room -= size;
  if (buffer.room < 0) write_full_block(buffer, output);
  return static_cast<size_t>(size);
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
  while (next_token(lexer) != TOKEN_END) {
    size_t size =
        output != nullptr ? append_token(buffer, output, lexer.token) : token_size(lexer.token);
    count += static_cast<int64_t>(size);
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

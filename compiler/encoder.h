// The compiled-member encoder: turns a plain-text source into the member that the
// product's run time loads, the byte 126, a seed byte, then the source's token
// stream with every byte scrambled under the seed byte, written in blocks of 512.
// It also measures the member without writing it, so the library's directory can
// be written before any member's data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "compiler/lexer.h"
#include "platform/dos/dos_files.h"

// The seed byte is (seed & SEED_MASK), raised by SEED_OFFSET when it falls below
// SEED_THRESHOLD: always 0x20 to 0x7F, so never 0x00 or 0xFF, under which the
// scrambling would be a plain complement or no change at all. Fixed forever: a
// reader needs none of them (it takes the seed byte from the member), but the same
// source must keep giving the same bytes.
constexpr uint8_t SEED_MASK = 0x7F;
constexpr uint8_t SEED_THRESHOLD = 0x20;
constexpr uint8_t SEED_OFFSET = 0x40;

// The seed byte stored at offset 1 of a member written with `seed`.
uint8_t seed_byte(uint16_t seed);

// Compiles the source behind `source` (opened for binary reading). With `output`,
// writes the member there and returns the number of bytes written; with a null
// `output`, writes nothing and returns the same number. A source whose first byte
// is 126 already is a compiled member: it is copied, or measured, unchanged. The
// count is kept in 64 bits so that the caller can refuse a member past the library
// format's limits. Write errors are left on `output`, read errors on `source`.
int64_t compile_source(Stream* source, Stream* output, uint16_t seed);

constexpr int BLOCK_SIZE = 512;

// The output buffer of the writing mode: token-stream bytes gather here and are
// scrambled in place when the block is written. Behind the block lies room for
// the longest token, so that the lexical analyser writes every token straight
// into the buffer, the one that crosses the block's end included; block_append
// and block_flush use the block alone.
struct BlockBuffer {
  unsigned char data[BLOCK_SIZE + TOKEN_BYTES_MAX];
  int fill = 0;           // where the next byte goes
  int room = BLOCK_SIZE;  // bytes still free
  uint8_t key = 0;        // the seed byte of the member being written
};

// Empties `buffer` and makes `key` the key of the member that follows.
void block_start(BlockBuffer& buffer, uint8_t key);

// Appends `count` bytes. A full block is written only when another byte must go
// in, so the member's bytes reach `output` in blocks of 512, the last one shorter.
void block_append(BlockBuffer& buffer, Stream* output, const void* bytes, size_t count);

// Scrambles the filled part, writes it to `output` in one write and empties the
// buffer. With nothing filled it writes nothing.
void block_flush(BlockBuffer& buffer, Stream* output);

// The stored form of one token-stream byte: its complement, exclusive-or the key.
// The same byte has the same stored form wherever it stands in the member.
constexpr uint8_t scramble_byte(uint8_t byte, uint8_t key) {
  return static_cast<uint8_t>(~byte ^ key);
}

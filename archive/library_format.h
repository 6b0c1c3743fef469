// The library file's records on disk: the 4-byte header and the 28-byte directory
// entry, with their encoding. Every number is little-endian and nothing is padded, so
// the records are built and read byte by byte, never through a struct's layout.
#pragma once

#include <cstdint>

// The first word of every library; the file begins with the bytes FE 17.
constexpr uint16_t LIBRARY_MAGIC = 0x17FE;

constexpr int HEADER_SIZE = 4;
constexpr int DIR_ENTRY_SIZE = 28;

// The room of a stored member name: at most 13 characters and a terminator.
constexpr int MEMBER_NAME_SIZE = 14;

struct LibraryHeader {
  uint16_t magic;
  uint16_t count;  // number of directory entries that follow the header
};

struct DirEntry {
  char name[MEMBER_NAME_SIZE];  // NUL-terminated, NUL-padded
  uint16_t type;                // 0 for a compiled source, else the file's first byte
  int32_t time;                 // POSIX time of the member's intake
  int32_t offset;               // position of the first data byte in the file
  int32_t size;                 // number of data bytes
};

// A 16-bit or 32-bit little-endian number at `bytes`.
uint16_t decode_word(const unsigned char* bytes);
int32_t decode_long(const unsigned char* bytes);

// Writes `value` as little-endian bytes at `bytes`.
void encode_word(uint16_t value, unsigned char* bytes);
void encode_long(int32_t value, unsigned char* bytes);

void encode_header(const LibraryHeader& header, unsigned char bytes[HEADER_SIZE]);
LibraryHeader decode_header(const unsigned char bytes[HEADER_SIZE]);

// The entry's 14 name bytes are copied as they are, terminator or not.
void encode_entry(const DirEntry& entry, unsigned char bytes[DIR_ENTRY_SIZE]);
DirEntry decode_entry(const unsigned char bytes[DIR_ENTRY_SIZE]);

// The library file's format, stated once for varc and varcdump alike: the 4-byte
// header, the 28-byte directory entry with the place of each field, the type words,
// and the limits that the format's 16-bit count and 32-bit positions set. Every
// number is little-endian and nothing is padded, so the records are built and read
// byte by byte, never through a struct's layout.
#pragma once

#include <cstddef>
#include <cstdint>

// The extension a library's name gets when its last component has none.
constexpr const char* LIBRARY_EXTENSION = "ilf";

// The first word of every library; the file begins with the bytes FE 17.
constexpr uint16_t LIBRARY_MAGIC = 0x17FE;

constexpr int HEADER_SIZE = 4;
constexpr int DIR_ENTRY_SIZE = 28;

// The room of a stored member name: at most 13 characters and a terminator.
constexpr int MEMBER_NAME_SIZE = 14;

// Where each field of a directory entry lies, from the entry's start.
constexpr int ENTRY_NAME_FIELD = 0;
constexpr int ENTRY_TYPE_FIELD = 14;
constexpr int ENTRY_TIME_FIELD = 16;
constexpr int ENTRY_OFFSET_FIELD = 20;
constexpr int ENTRY_SIZE_FIELD = 24;

// The position of entry `index` in the file.
constexpr size_t entry_position(size_t index) { return HEADER_SIZE + DIR_ENTRY_SIZE * index; }

// The header's count is 16 bits wide: a directory holds at most this many members.
constexpr unsigned MAX_MEMBERS = 65535;

// Offsets and sizes are signed 32-bit numbers: no member, and no library, may be
// longer than this many bytes.
constexpr int64_t MAX_LIBRARY_SIZE = 2147483647;

// The type words. A member compiled from a text source has type 0; a file already in
// one of the product's binary forms keeps its first byte as its type, 0x7E being a
// compiled member stored as it came.
constexpr uint16_t TYPE_COMPILED_SOURCE = 0;
constexpr uint16_t TYPE_STORED_COMPILED = 0x7E;
constexpr uint16_t TYPE_BINARY_FORM_14 = 0x14;
constexpr uint16_t TYPE_BINARY_FORM_16 = 0x16;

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

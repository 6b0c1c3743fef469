// Encoding of the library's header and directory entries, byte by byte.
#include "common/library_format.h"

#include <cstring>

// The low byte comes first: FE 17 gives 0xFE | 0x17 << 8 = 0x17FE.
uint16_t decode_word(const unsigned char* bytes) {
  return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

int32_t decode_long(const unsigned char* bytes) {
  // Each byte is widened to unsigned before its shift; as an int, a top byte of 128 or more
  // shifted by 24 would not fit. FE FF FF FF gives 0xFFFFFFFE, whose complement is 1, so the
  // result below is -1 - 1 = -2.
  uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                   static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  // Two's complement by arithmetic, so that no conversion depends on the host.
  return value <= INT32_MAX ? static_cast<int32_t>(value) : -static_cast<int32_t>(~value) - 1;
}

void encode_word(uint16_t value, unsigned char* bytes) {
  bytes[0] = static_cast<unsigned char>(value & 0xFF);
  bytes[1] = static_cast<unsigned char>(value >> 8);
}

void encode_long(int32_t value, unsigned char* bytes) {
  // Conversion to unsigned is modulo 2^32, so -2 becomes 0xFFFFFFFE and the shifts work on plain
  // bits.
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(bits >> (8 * i) & 0xFF);
}

void encode_header(const LibraryHeader& header, unsigned char bytes[HEADER_SIZE]) {
  encode_word(header.magic, bytes);
  encode_word(header.count, bytes + 2);
}

LibraryHeader decode_header(const unsigned char bytes[HEADER_SIZE]) {
  return LibraryHeader{decode_word(bytes), decode_word(bytes + 2)};
}

void encode_entry(const DirEntry& entry, unsigned char bytes[DIR_ENTRY_SIZE]) {
  // A fixed-length copy, since a name may fill all 14 bytes without a terminator. The fields cover
  // 14 + 2 + 4 + 4 + 4 = 28 bytes, so the whole record is overwritten.
  memcpy(bytes + ENTRY_NAME_FIELD, entry.name, MEMBER_NAME_SIZE);
  encode_word(entry.type, bytes + ENTRY_TYPE_FIELD);
  encode_long(entry.time, bytes + ENTRY_TIME_FIELD);
  encode_long(entry.offset, bytes + ENTRY_OFFSET_FIELD);
  encode_long(entry.size, bytes + ENTRY_SIZE_FIELD);
}

DirEntry decode_entry(const unsigned char bytes[DIR_ENTRY_SIZE]) {
  DirEntry entry;
  memcpy(entry.name, bytes + ENTRY_NAME_FIELD, MEMBER_NAME_SIZE);
  entry.type = decode_word(bytes + ENTRY_TYPE_FIELD);
  entry.time = decode_long(bytes + ENTRY_TIME_FIELD);
  entry.offset = decode_long(bytes + ENTRY_OFFSET_FIELD);
  entry.size = decode_long(bytes + ENTRY_SIZE_FIELD);
  return entry;
}

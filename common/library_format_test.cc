/*
 * Holds the header and directory entry encoders and decoders to byte strings written out by hand,
 * so that a change in field order, width or byte order shows up. Encoding and decoding are each
 * compared with those fixed bytes, not only with each other.
 */
#include "common/library_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The explicit length keeps the NUL bytes that a C string would stop at.
std::string as_text(const unsigned char* bytes, size_t n) {
  return std::string(reinterpret_cast<const char*>(bytes), n);
}

TEST(LibraryHeader, FourLittleEndianBytes) {
  unsigned char bytes[HEADER_SIZE];
  encode_header(LibraryHeader{LIBRARY_MAGIC, 0xFFFF}, bytes);
  EXPECT_EQ(std::string("\xFE\x17\xFF\xFF", 4), as_text(bytes, 4));
  const unsigned char stored[] = {0xFE, 0x17, 0x34, 0x12};
  LibraryHeader header = decode_header(stored);
  EXPECT_EQ(0x17FE, header.magic);
  EXPECT_EQ(0x1234, header.count);
}

// Each field at its place, the bytes written out by hand.
TEST(DirEntry, TwentyEightBytesFieldByField) {
  struct Case {
    DirEntry entry;
    std::string bytes;
  };
  // The first entry has offset 32, stored as 20 00 00 00, and size 512, stored as 00 02 00 00. The
  // others put negative numbers and both 32-bit limits through the sign handling.
  const Case cases[] = {
      {{"prog.prg", 0x7E, 0x01020304, 4 + 28, 512},
       std::string("prog.prg\0\0\0\0\0\0", 14) + std::string("\x7E\0", 2) +
           std::string("\x04\x03\x02\x01", 4) + std::string("\x20\0\0\0", 4) +
           std::string("\0\x02\0\0", 4)},
      {{"", 0xFFFF, -1, INT32_MIN, INT32_MAX},
       std::string(14, '\0') + "\xFF\xFF" + "\xFF\xFF\xFF\xFF" + std::string("\0\0\0\x80", 4) +
           "\xFF\xFF\xFF\x7F"},
      {{"", 0x1416, -2, 0x7F000000, -256},
       std::string(14, '\0') + "\x16\x14" + "\xFE\xFF\xFF\xFF" + std::string("\0\0\0\x7F", 4) +
           std::string("\0\xFF\xFF\xFF", 4)},
  };
  for (const Case& c : cases) {
    unsigned char bytes[DIR_ENTRY_SIZE];
    // A byte that the encoder failed to write would keep 0xAA and break the comparison.
    memset(bytes, 0xAA, sizeof bytes);
    encode_entry(c.entry, bytes);
    EXPECT_EQ(c.bytes, as_text(bytes, DIR_ENTRY_SIZE)) << c.entry.name;
    // Decodes the handwritten bytes, not the encoder's output, so matching mistakes in both cannot
    // cancel out.
    DirEntry back = decode_entry(reinterpret_cast<const unsigned char*>(c.bytes.data()));
    EXPECT_EQ(0, memcmp(c.entry.name, back.name, MEMBER_NAME_SIZE));
    EXPECT_EQ(c.entry.type, back.type);
    EXPECT_EQ(c.entry.time, back.time);
    EXPECT_EQ(c.entry.offset, back.offset);
    EXPECT_EQ(c.entry.size, back.size);
  }
}

TEST(DirEntry, NameWithoutTerminatorIsCopiedAsItsFourteenBytes) {
  std::string bytes = std::string("ABCDEFGHIJKLMN") + std::string(14, '\0');
  DirEntry entry = decode_entry(reinterpret_cast<const unsigned char*>(bytes.data()));
  EXPECT_EQ(0, memcmp("ABCDEFGHIJKLMN", entry.name, MEMBER_NAME_SIZE));
  unsigned char out[DIR_ENTRY_SIZE];
  encode_entry(entry, out);
  EXPECT_EQ(bytes, as_text(out, DIR_ENTRY_SIZE));
}

}  // namespace

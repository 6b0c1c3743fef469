#include "dump/print/hex_dump.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The lines are those of `hexdump -C` for the same bytes, without its closing line.
TEST(HexDump, LinesAsHexdumpShowsThem) {
  const unsigned char form[] = {0x14, 'F', 'R', 'M', 1, 0, 'L', 'O', 'G', 'O', 0, 0x10, 0, 5, 0};
  const unsigned char header[] = {0xfe, 0x17, 5,   0,   'c', 'h', 'a', 'r',
                                  't',  '.',  'p', 'r', 'g', 0,   0,   0x7f};
  EXPECT_EQ("00000000  14 46 52 4d 01 00 4c 4f  47 4f 00 10 00 05 00     |.FRM..LOGO.....|\n",
            hex_line(0, form, sizeof form));
  EXPECT_EQ("00000010  fe 17 05 00 63 68 61 72  74 2e 70 72 67 00 00 7f  |....chart.prg...|\n",
            hex_line(16, header, sizeof header));
  EXPECT_EQ("00000020  14                                                |.|\n",
            hex_line(32, form, 1));
}

// Offsets count from the range's start and go on across the reader's pieces; each
// piece is whole lines.
TEST(HexDump, OffsetsGoOnAcrossPiecesOfWholeLines) {
  std::string bytes(2 * RANGE_PIECE + 40, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>(i % 16 == 0 ? i / 16 : 'a');
  LibraryFile file =
      memory_library(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "app.ilf");
  std::string text;
  int pieces = 0;
  ASSERT_TRUE(write_hex_dump(file, 16, 2 * RANGE_PIECE + 20, [&](const std::string& piece) {
    EXPECT_EQ('\n', piece.back());
    text += piece;
    ++pieces;
    return true;
  }));
  EXPECT_EQ(3, pieces);
  size_t lines = (2 * RANGE_PIECE + 20 + 15) / 16;
  ASSERT_EQ(lines * 79 - 12, text.size());  // the last line holds 4 bytes
  std::string at_piece = text.substr(RANGE_PIECE / 16 * 79, 79);
  EXPECT_EQ("00010000  01 61 61 61 61 61 61 61  61 61 61 61 61 61 61 61  |.aaaaaaaaaaaaaaa|\n",
            at_piece);
  EXPECT_EQ("00020010  02 61 61 61                                       |.aaa|\n",
            text.substr(text.size() - 67));
  // A range the file does not hold is a read error.
  EXPECT_FALSE(write_hex_dump(file, 0, bytes.size() + 1, [](const std::string&) { return true; }));
}

}  // namespace

/*
 * Checks the encoder by comparing the members it writes with byte lists worked out by hand, and by
 * decoding them again. Most tests go through compile_text, which stores a source in the scratch
 * directory, compiles it once to a file and once only for the count, and requires both counts to
 * equal the file's size. Others call compile_source on streams of their own, or drive the block
 * buffer directly in the order block_start, block_append, block_flush. Block boundaries get the
 * closest look, since tokens are written straight into the buffer and may cross its end.
 */
#include "compiler/encoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/decoder.h"
#include "compiler/lexer.h"
#include "tests/support/memory_scratch_directory.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Goes from char to unsigned char, so that file contents held as text compare with the byte lists
// as values from 0 to 255.
Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The member that the rule gives for the plain token stream `plain` (end marker
// included) under the key `key`: 126, the key, then each byte complemented and
// combined with the key by exclusive-or.
Bytes member_of(const Bytes& plain, uint8_t key) {
  Bytes member = {126, key};
  for (unsigned char b : plain) member.push_back(static_cast<unsigned char>(~b ^ key));
  return member;
}

// Gives each test the helpers that turn a source into member bytes. The files have fixed names,
// "source.prg" and "member", so a later compile in the same test replaces what an earlier one
// wrote.
class EncoderTest : public ::testing::Test {
 protected:
  // Compiles the file `name` into "member" (or only counts, with `write` false);
  // returns the count, and the written bytes in `member`.
  int64_t compile(const std::string& name, uint16_t seed, bool write, Bytes* member = nullptr) {
    Stream* source = stream_open_read(name.c_str());
    EXPECT_NE(nullptr, source);
    // An ASSERT cannot be used in a function that returns a value, so a failed open is reported
    // above and left by hand with a count no member can have.
    if (source == nullptr) return -1;
    // A null output is what switches compile_source to counting without writing.
    Stream* output = write ? stream_open_write("member") : nullptr;
    int64_t count = compile_source(source, output, seed);
    // compile_source leaves read errors on the source stream, so they have to be looked at before
    // it is closed.
    EXPECT_EQ(0, stream_error(source));
    stream_close(source);
    if (output != nullptr) {
      EXPECT_EQ(0, stream_close(output));
      // Read back only after the close above, when the output is complete.
      if (member != nullptr) *member = bytes_of(MemoryScratchDirectory::read("member"));
    }
    return count;
  }

  // Compiles `source` in both modes; the counts must agree with the bytes written.
  Bytes compile_text(const std::string& source, uint16_t seed) {
    MemoryScratchDirectory::write("source.prg", source);
    Bytes member;
    int64_t written = compile("source.prg", seed, true, &member);
    EXPECT_EQ(static_cast<int64_t>(member.size()), written) << source;
    // Counting with seed 0 must match whatever seed was used for writing, as the seed changes byte
    // values and never the length.
    EXPECT_EQ(written, compile("source.prg", 0, false)) << source;
    return member;
  }

  // Held for its lifetime: googletest builds a new fixture for each test, so the directory exists
  // from before the test's first write until after its last read.
  MemoryScratchDirectory directory_;
};

// With no first byte to look at, an empty file counts as text, and its member is just the header
// and the end marker.
TEST_F(EncoderTest, EmptySourceGivesFourBytes) {
  // Seed 1: 1 & 0x7F is below 0x20 and is raised by 0x40. ~243 ^ 0x41 = 0x4D,
  // ~0 ^ 0x41 = 0xBE.
  EXPECT_EQ((Bytes{0x7E, 0x41, 0x4D, 0xBE}), compile_text("", 1));
}

// Seed 1 gives the key 0x41. The rows also fix how numbers are cut: -32768 is stored as a real, -2
// at the start is one integer token, and in X-1 the minus after a name is the operator 237
// followed by the integer 1.
TEST_F(EncoderTest, WritesTheTokenStreamOfTheSource) {
  struct {
    std::string source;
    Bytes plain;  // the token stream with its end marker, before scrambling
  } const cases[] = {
      {"X", {247, 0, 'X', 0, 243, 0}},
      {"A=1\n", {247, 0, 'A', 0, 61, 249, 1, 0, 10, 243, 0}},
      {"A.B", {247, 1, 'A', 0, 'B', 0, 243, 0}},
      {"ABS(X)", {245, 128, 40, 247, 0, 'X', 0, 41, 243, 0}},
      {"CONCEAL", {245, 0, 243, 0}},
      {"PRINT x", {199, 247, 0, 'X', 0, 243, 0}},
      {"1.5", {248, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 243, 0}},
      {"0.1", {248, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F, 243, 0}},
      {"-32768", {248, 0, 0, 0, 0, 0, 0, 0xE0, 0xC0, 243, 0}},
      {"-2", {249, 0xFE, 0xFF, 243, 0}},
      {"32767", {249, 0xFF, 0x7F, 243, 0}},
      {"\"hi\"", {233, 'h', 'i', 0, 243, 0}},
      {"\"\"", {233, 0, 243, 0}},
      {"X-1;", {247, 0, 'X', 0, 237, 249, 1, 0, 59, 243, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(member_of(c.plain, 0x41), compile_text(c.source, 1)) << c.source;
  }
}

// A real takes its code and 8 bytes, an integer its code and 2, a string its length and 2. A name
// takes its code, the qualified flag and a 0 after each part: AB is 5 bytes, A.BC is 7. For A=1
// with its newline that is 4 + 1 + 3 + 1, and 4 more make 13.
TEST_F(EncoderTest, EachTokenKindTakesItsOwnNumberOfBytes) {
  struct {
    const char* source;
    int64_t size;  // header 2 and end marker 2 included
  } const cases[] = {
      {"1.5", 4 + 9},   {"7", 4 + 3},    {"\"abcde\"", 4 + 7},
      {"PRINT", 4 + 1}, {"SQRT", 4 + 2}, {"AB", 4 + 5},
      {"A.BC", 4 + 7},  {"X", 8},        {"A=1\n", 13},
  };
  for (const auto& c : cases) {
    MemoryScratchDirectory::write("source.prg", c.source);
    EXPECT_EQ(c.size, compile("source.prg", 0, false)) << c.source;
  }
}

// The rows lie on both sides of the threshold: 0x1F is raised to 0x5F, while 0x20 stays. Bits
// above the low seven drop out first, so 0x0080 behaves as 0 and gives 0x40.
TEST_F(EncoderTest, SeedByteFollowsMaskThresholdAndOffset) {
  struct {
    uint16_t seed;
    uint8_t byte;
  } const cases[] = {
      {0x0000, 0x40}, {0x0001, 0x41}, {0x001F, 0x5F}, {0x0020, 0x20}, {0x007F, 0x7F},
      {0x0080, 0x40}, {0x12A5, 0x25}, {0xFFFF, 0x7F}, {0x01BF, 0x3F},
  };
  for (const auto& c : cases) EXPECT_EQ(c.byte, seed_byte(c.seed)) << c.seed;
  EXPECT_EQ(0x25, compile_text("X", 0x12A5)[1]);
}

TEST_F(EncoderTest, CompiledFileIsMeasuredAndCopiedUnchanged) {
  for (size_t length : {size_t{2}, size_t{512}, size_t{1300}}) {
    // The leading 0x7E alone makes this a compiled member. The bytes after it are arbitrary
    // filler, as the file is copied without being decoded.
    std::string data = "\x7e\x07";
    while (data.size() < length) data += static_cast<char>(data.size() * 31);
    MemoryScratchDirectory::write("compiled.prg", data);
    Bytes member;
    EXPECT_EQ(static_cast<int64_t>(length), compile("compiled.prg", 0, false));
    // This seed would give the key 0x34, but the 0x07 already in the file must survive.
    EXPECT_EQ(static_cast<int64_t>(length), compile("compiled.prg", 0x1234, true, &member));
    EXPECT_EQ(bytes_of(data), member);
  }
}

TEST_F(EncoderTest, ClassifiesAndCompilesFromTheStartOfTheFile) {
  MemoryScratchDirectory::write("compiled.prg", "\x7e\x07\x01");
  MemoryScratchDirectory::write("source.prg", "AB");
  for (const char* name : {"compiled.prg", "source.prg"}) {
    Stream* source = stream_open_read(name);
    ASSERT_NE(nullptr, source);
    char skipped;
    // Moves the stream off the start, so the call below gives the right count only if
    // compile_source seeks back. Read from the second byte, AB would be the name B and count 8
    // instead of 9.
    ASSERT_EQ(1u, stream_read(source, &skipped, 1));
    // The whole compiled file, and the name AB rather than B.
    EXPECT_EQ(std::string(name) == "compiled.prg" ? 3 : 9, compile_source(source, nullptr, 0));
    stream_close(source);
  }
}

TEST_F(EncoderTest, MemberFollowsWhatTheOutputAlreadyHolds) {
  MemoryScratchDirectory::write("source.prg", "X");
  Stream* source = stream_open_read("source.prg");
  Stream* output = stream_open_write("member");
  ASSERT_NE(nullptr, source);
  ASSERT_NE(nullptr, output);
  stream_write(output, "LIB", 3);
  // The count covers the member alone, 2 + 4 + 2, and leaves out the three bytes already in the
  // output.
  EXPECT_EQ(8, compile_source(source, output, 1));
  stream_close(source);
  ASSERT_EQ(0, stream_close(output));
  Bytes expected = bytes_of("LIB");
  for (unsigned char b : member_of({247, 0, 'X', 0, 243, 0}, 0x41)) expected.push_back(b);
  EXPECT_EQ(expected, bytes_of(MemoryScratchDirectory::read("member")));
}

TEST_F(EncoderTest, StreamAcrossBlocksIsStoredByteForByte) {
  std::string source;
  Bytes plain;
  // Each line makes 5 bytes of tokens. The 103rd name starts at stream position 510, so two of its
  // bytes end the first block and the other two spill into the next.
  for (int i = 0; i < 200; ++i) {
    source += "X\n";
    plain.insert(plain.end(), {247, 0, 'X', 0, 10});
  }
  plain.push_back(243);
  plain.push_back(0);
  Bytes member = compile_text(source, 0x0050);
  // 200 lines of 5 bytes, plus 2 for the header and 2 for the end marker.
  ASSERT_EQ(1004u, member.size());
  EXPECT_EQ(member_of(plain, 0x50), member);
  std::vector<DecodedToken> tokens;
  std::string problem;
  ASSERT_TRUE(decode_member(member.data(), member.size(), tokens, problem)) << problem;
  ASSERT_EQ(400u, tokens.size());
  EXPECT_EQ("X", tokens[398].name);
  EXPECT_EQ(TOKEN_NEWLINE, tokens[399].code);
}

// A token written where the stream crosses the end of a block, at each of its
// places there: it is written whole, the block before it full and the rest in the
// next. Commas, one byte each, in lines of 40 put the token where it belongs.
TEST_F(EncoderTest, TokenAcrossTheBlockEndIsWrittenWhole) {
  struct {
    std::string text;
    Bytes plain;  // its bytes in the stream
  } cases[] = {
      {"\"" + std::string(200, 'q') + "\"", {}},
      {"ABCDEFGH.IJKLMNOP", {247, 1,   'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H',
                             0,   'I', 'J', 'K', 'L', 'M', 'N', 'O', 'P', 0}},
      {"ab", {247, 0, 'A', 'B', 0}},
      {"1.5", {248, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
      {"-2", {249, 0xFE, 0xFF}},
      {"ABS", {245, 128}},
      {"PRINT", {199}},
  };
  // The string's 202 bytes are filled in here because a braced list cannot repeat a value, which
  // is also why the table is not const.
  cases[0].plain.push_back(233);
  cases[0].plain.insert(cases[0].plain.end(), 200, 'q');
  cases[0].plain.push_back(0);
  for (const auto& c : cases) {
    const int size = static_cast<int>(c.plain.size());
    // The first start leaves one byte of the block free behind the token, the second fills the
    // block exactly, and the last two begin at the next block's first and second byte. For the two
    // bytes of ABS the starts run from 509 to 513, and at 511 the token is split. The header does
    // not count, as it bypasses the buffer.
    for (int start = BLOCK_SIZE - size - 1; start <= BLOCK_SIZE + 1; ++start) {
      std::string source;
      Bytes plain;
      // A full line is 40 commas and a newline, 41 bytes of stream. Start 511 takes 12 such lines,
      // 492 bytes, and 19 commas more.
      for (int line = 0; line < start / 41; ++line) {
        source += std::string(40, ',') + "\n";
        plain.insert(plain.end(), 40, ',');
        plain.push_back(10);
      }
      source += std::string(start % 41, ',') + c.text;
      plain.insert(plain.end(), start % 41, ',');
      plain.insert(plain.end(), c.plain.begin(), c.plain.end());
      plain.insert(plain.end(), {243, 0});
      EXPECT_EQ(member_of(plain, 0x41), compile_text(source, 1)) << c.text << " at " << start;
    }
  }
}

// Appends `data` in pieces of `piece` bytes to a fresh file and returns its bytes.
Bytes append_in_pieces(const Bytes& data, size_t piece, uint8_t key) {
  Stream* output = stream_open_write("blocks");
  EXPECT_NE(nullptr, output);
  if (output == nullptr) return {};
  BlockBuffer buffer;
  block_start(buffer, key);
  for (size_t at = 0; at < data.size(); at += piece) {
    block_append(buffer, output, data.data() + at, std::min(piece, data.size() - at));
  }
  // block_append keeps the last block in the buffer even when it is exactly full, so without this
  // flush the tail would be missing from the file.
  block_flush(buffer, output);
  EXPECT_EQ(0, stream_close(output));
  return bytes_of(MemoryScratchDirectory::read("blocks"));
}

TEST_F(EncoderTest, StoredBytesDoNotDependOnBlockBoundaries) {
  Bytes data;
  // Multiplying by the odd 7 makes the low byte run through all 256 values before repeating.
  for (int i = 0; i < 1500; ++i) data.push_back(static_cast<unsigned char>(i * 7));
  Bytes expected = member_of(data, 0x33);
  expected.erase(expected.begin(), expected.begin() + 2);  // no header here
  // The sizes 511, 512 and 513 bring the end of a piece just before, onto and just after the end
  // of a block; 1500 makes one call span three blocks.
  for (size_t piece : {size_t{1}, size_t{3}, size_t{511}, size_t{512}, size_t{513}, size_t{1500}}) {
    EXPECT_EQ(expected, append_in_pieces(data, piece, 0x33)) << piece;
  }
}

TEST_F(EncoderTest, FullBlockIsWrittenWhenTheNextByteComes) {
  Stream* output = stream_open_write("blocks");
  ASSERT_NE(nullptr, output);
  BlockBuffer buffer;
  block_start(buffer, 0x20);
  Bytes block(512, 0xAA);
  block_append(buffer, output, block.data(), block.size());
  EXPECT_EQ(0, buffer.room);
  // All 512 bytes are still in the buffer: filling the block does not write it.
  EXPECT_EQ(0, stream_tell(output));
  block_append(buffer, output, block.data(), 1);
  EXPECT_EQ(512, stream_tell(output));
  // The extra byte forced the full block out and now stands first in the emptied buffer.
  EXPECT_EQ(1, buffer.fill);
  EXPECT_EQ(511, buffer.room);
  block_flush(buffer, output);
  EXPECT_EQ(513, stream_tell(output));
  block_flush(buffer, output);  // nothing filled: nothing written
  EXPECT_EQ(513, stream_tell(output));
  EXPECT_EQ(0, stream_close(output));
}

// Seeds 1 and 0x7F give the keys 0x41 and 0x7F. The stored bytes differ, yet both members must
// have the same length and decode to the same codes, names and texts.
TEST_F(EncoderTest, SeedChangesOnlyTheStoredForm) {
  const std::string source = "IF A.B >= 1.25 THEN PRINT \"yes\", SQRT(X) ! note\nLET N = -7\n";
  Bytes first = compile_text(source, 1);
  Bytes second = compile_text(source, 0x7F);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_EQ(0x41, first[1]);
  EXPECT_EQ(0x7F, second[1]);
  EXPECT_NE(first, second);
  std::vector<DecodedToken> a, b;
  std::string problem;
  ASSERT_TRUE(decode_member(first.data(), first.size(), a, problem)) << problem;
  ASSERT_TRUE(decode_member(second.data(), second.size(), b, problem)) << problem;
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].code, b[i].code);
    EXPECT_EQ(a[i].name, b[i].name);
    EXPECT_EQ(a[i].text, b[i].text);
  }
  EXPECT_EQ(first, compile_text(source, 1));  // and the same seed, the same bytes
}

// Every token the analyser gives comes back from the written member, with its
// values, in its order.
TEST_F(EncoderTest, DecodingGivesBackTheAnalysersTokens) {
  const std::string source =
      "CALC COLUMN 3 WIDTH 12\n"
      "FOR I = 1 TO 10 ! loop\n"
      "  total.sum += a[i] * 2.5 - -3 ** 2\n"
      "  PRINT \"line \\65\\\"q\\\" done\", ABS(x) <> 0.125, CONCEAL\n"
      "/* comment\nover lines */ NEXT\n"
      "X = 99999 + .5 \\\n  - 1.2.3\n";
  MemoryScratchDirectory::write("source.prg", source);
  // The expected tokens come from a separate run of the analyser over the same file, so the test
  // needs no hand-made list.
  std::vector<Token> expected;
  Stream* stream = stream_open_read("source.prg");
  ASSERT_NE(nullptr, stream);
  Lexer lexer;
  begin_source(lexer, stream);
  while (next_token(lexer) != TOKEN_END) expected.push_back(lexer.token);
  // Closed before compile_text, which writes source.prg again and opens it itself.
  stream_close(stream);

  Bytes member = compile_text(source, 0x4321);
  std::vector<DecodedToken> tokens;
  std::string problem;
  ASSERT_TRUE(decode_member(member.data(), member.size(), tokens, problem)) << problem;
  // Stops on unequal counts, since the loop indexes both vectors with one i.
  ASSERT_EQ(expected.size(), tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& want = expected[i];
    const DecodedToken& got = tokens[i];
    SCOPED_TRACE(i);
    ASSERT_EQ(want.code, got.code);
    // Values are compared only under the code that carries them. For a name without a qualifier
    // the decoder must give an empty one, whatever the analyser's own field holds.
    if (want.code == TOKEN_NAME) {
      EXPECT_EQ(want.qualified, got.qualified);
      EXPECT_EQ(want.name, got.name);
      EXPECT_EQ(want.qualified ? want.qualifier : "", got.qualifier);
    }
    if (want.code == TOKEN_STRING) {
      EXPECT_EQ(want.text, got.text);
    }
    if (want.code == TOKEN_FUNCTION) {
      EXPECT_EQ(want.function, got.function);
    }
    if (want.code == TOKEN_INTEGER) {
      EXPECT_EQ(want.integer, got.integer);
    }
    if (want.code == TOKEN_REAL) {
      // Exact equality is right here: the eight stored bytes hold the whole double, so nothing is
      // rounded on the way.
      EXPECT_EQ(want.real, got.real);
    }
  }
}

}  // namespace

/*
 * Checks the decoder against members built by hand from plain byte lists, so that an expected
 * token or fault can be read straight off the list. member_of puts the two-byte header in front
 * and scrambles the rest, which places plain byte i at member offset i + 2. decode_member then
 * either fills a token vector or gives the problem, as a text or as a DecodeFault. The last test
 * drives the token walk one step at a time instead, through a reader that fails at a chosen byte.
 */
#include "compiler/decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A member of the plain token stream `plain` under `key`, scrambled by the rule.
Bytes member_of(const Bytes& plain, uint8_t key) {
  Bytes member = {126, key};
  // The complement is taken on an int and sets the high bits too, so the cast cuts the result back
  // to one byte. The code 243 under 0x41: its complement is 0x0C, and 0x0C ^ 0x41 is 0x4D.
  for (unsigned char b : plain) member.push_back(static_cast<unsigned char>(~b ^ key));
  return member;
}

TEST(Decoder, ReadsEveryValueKind) {
  // The tokens start at member offsets 2, 6, 16, 18, 21, 30, 34, 36, 37 and 38. Numbers lie low
  // byte first: 0xFE, 0xFF is the 16-bit -2, and six zero bytes with 0xF8, 0x3F are the double
  // 1.5. The second string is empty, just its code and the closing 0.
  Bytes plain = {247,  0,    'A', 0,   247,  1,    'T', 'A', 'B', 0,   'F', 'L', 'D',
                 0,    245,  128, 249, 0xFE, 0xFF, 248, 0,   0,   0,   0,   0,   0,
                 0xF8, 0x3F, 233, 'h', 'i',  0,    233, 0,   10,  237, 199, 243, 0};
  Bytes member = member_of(plain, 0x5A);
  std::vector<DecodedToken> tokens;
  std::string problem;
  ASSERT_TRUE(decode_member(member.data(), member.size(), tokens, problem)) << problem;
  // The end marker is not handed out as a token, so ten remain. Stopping on a mismatch keeps the
  // indexing below inside the vector.
  ASSERT_EQ(10u, tokens.size());
  EXPECT_EQ(247, tokens[0].code);
  EXPECT_EQ(0, tokens[0].qualified);
  EXPECT_EQ("A", tokens[0].name);
  EXPECT_EQ(2u, tokens[0].offset);
  EXPECT_EQ(1, tokens[1].qualified);
  EXPECT_EQ("TAB", tokens[1].name);
  EXPECT_EQ("FLD", tokens[1].qualifier);
  EXPECT_EQ(6u, tokens[1].offset);
  EXPECT_EQ(245, tokens[2].code);
  EXPECT_EQ(128, tokens[2].function);
  EXPECT_EQ(-2, tokens[3].integer);
  EXPECT_EQ(1.5, tokens[4].real);
  EXPECT_EQ("hi", tokens[5].text);
  EXPECT_EQ("", tokens[6].text);
  EXPECT_EQ(10, tokens[7].code);
  EXPECT_EQ(237, tokens[8].code);
  EXPECT_EQ(199, tokens[9].code);
}

TEST(Decoder, UnscramblesWithTheSeedByteOfTheMember) {
  // The empty member under the key 0x41: ~243 ^ 0x41 is 0x4D, ~0 ^ 0x41 is 0xBE.
  const Bytes member = {0x7E, 0x41, 0x4D, 0xBE};
  std::vector<DecodedToken> tokens;
  std::string problem;
  EXPECT_TRUE(decode_member(member.data(), member.size(), tokens, problem)) << problem;
  EXPECT_TRUE(tokens.empty());
  // The same stored bytes under another key: 0x4D now reads as ~(0x4D ^ 0x42), which is 240 and
  // not 243, so the end marker is gone.
  const Bytes other_key = {0x7E, 0x42, 0x4D, 0xBE};
  EXPECT_FALSE(decode_member(other_key.data(), other_key.size(), tokens, problem));
  // Exclusive-or with 0xFF is a byte's complement, so the argument is 0x8B, the stored form of
  // 0x55 under 0x21.
  EXPECT_EQ(0x55, unscramble_byte(0x55 ^ 0xFF ^ 0x21, 0x21));
}

// A token that runs past the last byte is truncated, while a complete one that breaks a rule is
// malformed; the malformed rows therefore keep an end marker behind the token. The long name has
// nine letters, one more than the eight allowed.
TEST(Decoder, ReportsMalformedMembers) {
  struct {
    const char* what;
    Bytes member;  // already with its header
    // The offset counts the header and points at the first byte of the faulty token, even when the
    // cut falls inside it. A missing end marker gives the member's length instead, and trailing
    // bytes give the first surplus byte.
    const char* problem;
  } const cases[] = {
      {"nothing", {}, "not a compiled member"},
      {"mark only", {126}, "not a compiled member"},
      {"other mark", {127, 0x41, 0x4D, 0xBE}, "not a compiled member"},
      {"header only", member_of({}, 0x41), "missing end marker at offset 2"},
      {"no end marker", member_of({10, 10}, 0x41), "missing end marker at offset 4"},
      {"end cut", member_of({243}, 0x41), "truncated end marker at offset 2"},
      {"end without 0", member_of({243, 1}, 0x41), "end marker without its 0 at offset 2"},
      {"trailing", member_of({243, 0, 10}, 0x41), "bytes after the end marker at offset 4"},
      {"zero code", member_of({10, 0, 243, 0}, 0x41), "code 0 at offset 3"},
      {"integer cut", member_of({249, 1}, 0x41), "truncated token at offset 2"},
      {"real cut", member_of({248, 1, 2, 3, 4, 5, 6, 7}, 0x41), "truncated token at offset 2"},
      {"function cut", member_of({245}, 0x41), "truncated token at offset 2"},
      {"string cut", member_of({233, 'a', 'b'}, 0x41), "truncated token at offset 2"},
      {"name cut", member_of({247, 0, 'A'}, 0x41), "truncated token at offset 2"},
      {"qualifier cut", member_of({247, 1, 'A', 0, 'B'}, 0x41), "truncated token at offset 2"},
      {"flag 2", member_of({247, 2, 'A', 0, 243, 0}, 0x41), "malformed token at offset 2"},
      {"empty name", member_of({247, 0, 0, 243, 0}, 0x41), "malformed token at offset 2"},
      {"empty qualifier", member_of({247, 1, 'A', 0, 0, 243, 0}, 0x41),
       "malformed token at offset 2"},
      {"long name",
       member_of({247, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 0, 243, 0}, 0x41),
       "malformed token at offset 2"},
  };
  for (const auto& c : cases) {
    std::vector<DecodedToken> tokens;
    std::string problem;
    // For the empty member the size is 0 and the data pointer may be null.
    EXPECT_FALSE(decode_member(c.member.data(), c.member.size(), tokens, problem)) << c.what;
    EXPECT_EQ(c.problem, problem) << c.what;
  }
}

TEST(Decoder, TextLimitsAreInclusive) {
  Bytes plain = {247, 1};
  for (int i = 0; i < 8; ++i) plain.push_back('N');
  plain.push_back(0);
  for (int i = 0; i < 8; ++i) plain.push_back('Q');
  plain.push_back(0);
  plain.push_back(233);
  for (int i = 0; i < 256; ++i) plain.push_back('s');
  plain.push_back(0);
  // Copied before the end marker goes on, so that end() - 1 is still the 0 closing the string and
  // the extra 's' lands in front of it.
  Bytes too_long = plain;
  plain.push_back(243);
  plain.push_back(0);
  too_long.insert(too_long.end() - 1, 's');  // a string of 257
  too_long.push_back(243);
  too_long.push_back(0);

  std::vector<DecodedToken> tokens;
  std::string problem;
  Bytes member = member_of(plain, 0x20);
  ASSERT_TRUE(decode_member(member.data(), member.size(), tokens, problem)) << problem;
  ASSERT_EQ(2u, tokens.size());
  EXPECT_EQ(std::string(8, 'N'), tokens[0].name);
  EXPECT_EQ(std::string(8, 'Q'), tokens[0].qualifier);
  EXPECT_EQ(256u, tokens[1].text.size());
  member = member_of(too_long, 0x20);
  EXPECT_FALSE(decode_member(member.data(), member.size(), tokens, problem));
  EXPECT_EQ("malformed token at offset 22", problem);  // 2 + the 20 bytes of the name
}

// The structured fault names the same problem and the offset of the faulty token
// itself, so that a caller can place it within a larger file.
TEST(Decoder, FaultGivesWhatAndWhere) {
  struct {
    Bytes member;
    const char* what;
    size_t offset;
  } const cases[] = {
      {{}, "not a compiled member", 0},
      {member_of({10, 247, 0, 'A'}, 0x41), "truncated token", 3},
      {member_of({10, 10, 0, 243, 0}, 0x41), "code 0", 4},
      {member_of({243, 0, 10, 10}, 0x41), "bytes after the end marker", 4},
  };
  for (const auto& c : cases) {
    std::vector<DecodedToken> tokens;
    DecodeFault fault;
    EXPECT_FALSE(decode_member(c.member.data(), c.member.size(), tokens, fault)) << c.what;
    // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(c.what, fault_what(fault.kind));
    EXPECT_EQ(c.offset, fault.offset) << c.what;
  }
}

// A reader whose file fails at one byte of the member, as a library file piece by
// piece may.
struct FailingBytes {
  MemoryBytes memory;
  // Index into the whole member, header included, of the byte whose read fails.
  size_t fails_at;

  Take take_byte(uint8_t& byte) {
    // Tested before the memory reader is asked, so the failing byte is not consumed and a repeated
    // read fails again.
    if (memory.at == fails_at) return Take::READ_ERROR;
    return memory.take_byte(byte);
  }
  size_t position() const { return memory.position(); }
  bool at_end() const { return memory.at_end(); }
};

// A failed read, wherever it falls (the header, a code, any value, the end marker),
// ends the walk as a read error, never as a fault of the member, and only after every
// token that lies wholly before it.
TEST(Decoder, AReadErrorAnywhereEndsTheWalkAsOne) {
  // Six tokens, at offsets 2, 8, 11, 14, 23 and 25, with the end marker at 26 and 28 bytes in all.
  Bytes member = member_of({247, 1, 'A', 0, 'B', 0, 233,  'h',  0,   249, 1,  2,   248,
                            0,   0, 0,   0, 0,   0, 0xF8, 0x3F, 245, 3,   10, 243, 0},
                           0x33);
  std::vector<DecodedToken> whole;
  std::string problem;
  ASSERT_TRUE(decode_member(member.data(), member.size(), whole, problem)) << problem;
  for (size_t fails_at = 0; fails_at < member.size(); ++fails_at) {
    FailingBytes bytes{{member.data(), member.size()}, fails_at};
    uint8_t seed = 0;
    DecodeFault fault;
    DecodedToken token;
    size_t tokens = 0;
    TokenStep step = start_member_walk(bytes, seed, fault);
    // The walk begins only if the header was read. Whatever step ends the loop stays in `step` for
    // the check below.
    while (step == STEP_TOKEN &&
           (step = walk_next_token(bytes, seed, token, fault)) == STEP_TOKEN) {
      ++tokens;
    }
    EXPECT_EQ(STEP_READ_ERROR, step) << "failing at " << fails_at;
    // Counts the tokens that end at or before the failing byte. A token ends where the next one
    // begins, the last where the two-byte end marker begins. With fails_at 10, the closing 0 of
    // the string, the name ends at 8 and counts, the string ends at 11 and does not, so one token
    // is expected.
    size_t before = 0;
    while (before < whole.size() &&
           (before + 1 < whole.size() ? whole[before + 1].offset : member.size() - 2) <= fails_at) {
      ++before;
    }
    EXPECT_EQ(before, tokens) << "failing at " << fails_at;
  }
}

}  // namespace

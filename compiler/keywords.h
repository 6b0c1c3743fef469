// The keyword vocabulary of the command language: four fixed tables of reserved
// words and built-in function names with the one-byte codes that stand for them in
// a compiled member, and the hash index through which the lexical analyser turns a
// scanned name into its code. Tables and index are constants, made by the compiler:
// there is nothing to build at start-up, and nothing to look up before it.
#pragma once

#include <cstdint>

// One row of a keyword table.
struct KeywordEntry {
  const char* word;  // upper case, at most 8 letters (longer words are stored cut)
  uint8_t code;      // the token code, 1 to 255
  uint8_t subcode;   // the function number in function_names, else 0
};

// A word of at most 8 characters as one number: character i in bits 8i to 8i + 7, the
// bits past the word 0. Two such words are equal exactly when their packed forms are,
// so the lexical analyser, which packs a name while reading it, compares it with a
// keyword in one step.
constexpr uint64_t keyword_pack_step(uint64_t packed, int index, char c) {
  return packed | static_cast<uint64_t>(static_cast<uint8_t>(c)) << (8 * index);
}

constexpr int COMMAND_KEYWORD_COUNT = 184;
constexpr int CALC_KEYWORD_COUNT = 21;
constexpr int PLOT_KEYWORD_COUNT = 26;
constexpr int FUNCTION_NAME_COUNT = 70;
constexpr int KEYWORD_COUNT =
    COMMAND_KEYWORD_COUNT + CALC_KEYWORD_COUNT + PLOT_KEYWORD_COUNT + FUNCTION_NAME_COUNT;

// The four tables, in their stored order.
extern const KeywordEntry command_keywords[COMMAND_KEYWORD_COUNT];
extern const KeywordEntry calc_keywords[CALC_KEYWORD_COUNT];
extern const KeywordEntry plot_keywords[PLOT_KEYWORD_COUNT];
extern const KeywordEntry function_names[FUNCTION_NAME_COUNT];

// The number of bucket heads of the index.
constexpr int KEYWORD_BUCKET_COUNT = 563;

// One step of the index's hash: h * 26 + c - 65 in 16 unsigned bits. Characters below
// 'A' (digits, '#') make a step negative; it wraps like any other overflow.
constexpr uint16_t keyword_hash_step(uint16_t h, char c) {
  return static_cast<uint16_t>(h * 26 + static_cast<signed char>(c) - 'A');
}

// The bucket of a word whose steps the caller has made itself (h modulo 563).
constexpr int keyword_bucket_of(uint16_t h) { return h % KEYWORD_BUCKET_COUNT; }

// The bucket of `word`, 0 to 562: keyword_hash_step over its characters from h = 0,
// then h modulo 563.
constexpr int keyword_hash(const char* word) {
  uint16_t h = 0;
  for (const char* c = word; *c != '\0'; ++c) h = keyword_hash_step(h, *c);
  return keyword_bucket_of(h);
}

// The code of the entry whose word equals `name` exactly (no case folding, no
// cutting), or 0 when there is none.
int lookup_keyword(const char* name);

// For the entry whose word equals `name`: its subcode when its code is 245, else 0;
// 0 when there is no such entry.
int lookup_subcode(const char* name);

// The lexical analyser's view of the index: each entry under its packed word, in the
// slot that packed_slot_of gives or, when that is taken, in the first free slot
// after it. The entries are entered in the order that makes the buckets' chains, so
// both find the same entries. With 301 words in 1024 slots a word is found at the
// first look or close after, and a name that is no word at the first free slot.
struct PackedSlot {
  uint64_t packed;  // 0 for a free slot: no word is empty
  const KeywordEntry* entry;
};

constexpr int PACKED_SLOT_COUNT = 1024;

// The slots. They stand here, with the lookup below, so that the analyser's lookup is
// made inside its loop, without a call per name.
struct PackedSlots {
  PackedSlot slot[PACKED_SLOT_COUNT];
};
extern const PackedSlots packed_slots;

// A multiplicative hash: the top 10 bits of the packed word times 2^64 divided by
// the golden ratio, in which every character of the word has a part.
constexpr int packed_slot_of(uint64_t packed) {
  return static_cast<int>((packed * 0x9E3779B97F4A7C15u) >> 54);
}

// The entry whose packed word is `packed` (a word of 1 to 8 characters), or null
// when there is none: what lookup_keyword finds for the same word. A name packed
// while it is read thus costs one multiplication and, as a rule, one comparison,
// its code and subcode together.
inline const KeywordEntry* find_packed_keyword(uint64_t packed) {
  for (int slot = packed_slot_of(packed);; slot = (slot + 1) % PACKED_SLOT_COUNT) {
    const PackedSlot& here = packed_slots.slot[slot];
    if (here.packed == packed) return here.entry;
    if (here.packed == 0) return nullptr;
  }
}

// The chain of one bucket of the index: `count` entries from `first`, the entry
// entered last first.
struct KeywordChain {
  const KeywordEntry* const* first;
  int count;
};

// The chain of bucket `bucket` (empty for a number that is no bucket): for looking at
// the index.
KeywordChain keyword_chain(int bucket);

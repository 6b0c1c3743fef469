// The four keyword tables, as the command language defines them, and their index.
//
// The rows are the vocabulary's own data: word, code and, for the built-in
// functions, the function number. The index is made from them by the compiler: the
// chains of the 563 buckets, laid end to end, and each entry under its packed word in
// 1024 slots for the lexical analyser. Nothing is written at run time, and a lookup is
// right from the first instruction of the program on.
#include "compiler/keywords.h"

#include <iterator>

#include "compiler/token_codes.h"

namespace {

constexpr KeywordEntry kw(const char* word, uint8_t code) { return {word, code, 0}; }

// Every built-in function has the code 245; the row carries its number.
constexpr KeywordEntry fn(const char* word, uint8_t number) {
  return {word, TOKEN_FUNCTION, number};
}

}  // namespace

// clang-format off
constexpr KeywordEntry command_keywords[] = {
    kw("ACCESS", 128), kw("ALL", 129), kw("AMORTIZE", 89), kw("ANALYZE", 104), kw("AND", 38),
    kw("ANSWER", 76), kw("ARCS", 90), kw("ARRAY", 153), kw("AS", 131), kw("ASCENDIN", 132),
    kw("AT", 64), kw("ATTACH", 145), kw("AVERAGE", 88), kw("AZ", 132),
    kw("BCR", 106), kw("BREAK", 135), kw("BROWSE", 136), kw("BY", 137), kw("BYE", 138),
    kw("CALC", 255), kw("CASE", 139), kw("CD", 102), kw("CELL", 225), kw("CENTER", 87),
    kw("CHANGE", 140), kw("CHAT", 70), kw("CLEAR", 141), kw("CLOSE", 115), kw("COMM", 125),
    kw("COMMUNIC", 125), kw("COMPRESS", 143), kw("CONSOLID", 80), kw("CONTINUE", 144),
    kw("CONVERT", 253), kw("CREATE", 146), kw("CROSSTAB", 81), kw("CURRENT", 251),
    kw("DEFAULT", 147), kw("DEFINE", 148), kw("DEPREC", 112), kw("DESCENDI", 149),
    kw("DESIGN", 127), kw("DESTROY", 150), kw("DIAL", 73), kw("DICTIONA", 164), kw("DIM", 142),
    kw("DIR", 128), kw("DO", 153),
    kw("EJECT", 156), kw("ELSE", 157), kw("ENCRYPT", 46), kw("ENDDEF", 159), kw("ENDFORM", 160),
    kw("ENDIF", 161), kw("ENDSEEK", 99), kw("ENDTEST", 163), kw("ENDWHILE", 162),
    kw("ENVIRONM", 181), kw("EQ", 61), kw("ERASE", 240), kw("ESCAPE", 45), kw("EXTRAPOL", 82),
    kw("FALSE", 165), kw("FIELD", 250), kw("FINISH", 154), kw("FIRST", 166), kw("FOR", 167),
    kw("FORECAST", 86), kw("FORM", 168), kw("FROM", 169),
    kw("GE", 170), kw("GET", 171), kw("GETFORM", 172), kw("GIVING", 83), kw("GROUP", 173),
    kw("GT", 62),
    kw("HANGUP", 75), kw("HELP", 155),
    kw("IF", 175), kw("IMPACT", 100), kw("IMPRESS", 252), kw("IN", 176), kw("INCLUDE", 177),
    kw("INDEX", 178), kw("INPUT", 179), kw("INT", 123), kw("IRR", 108), kw("IS", 180),
    kw("LAST", 181), kw("LE", 182), kw("LET", 183), kw("LIBRARY", 113), kw("LIST", 151),
    kw("LOAD", 184), kw("LOCAL", 185), kw("LOGIC", 134), kw("LOGIN", 74), kw("LOGOUT", 77),
    kw("LT", 60),
    kw("MACRO", 187), kw("MARK", 207), kw("MASTER", 119), kw("MIRR", 109), kw("MOD", 37),
    kw("NE", 188), kw("NEXT", 189), kw("NOT", 190), kw("NPV", 105), kw("NTV", 107), kw("NUM", 191),
    kw("OBTAIN", 192), kw("ON", 101), kw("ONERROR", 91), kw("OPEN", 114), kw("OR", 193),
    kw("ORDER", 194), kw("OTHERWIS", 195), kw("OUTPUT", 63), kw("OVER", 78),
    kw("PAINT", 242), kw("PAYBACK", 110), kw("PERFORM", 197), kw("PLOT", 133), kw("PLUCK", 198),
    kw("PREVIOUS", 79), kw("PRINT", 199), kw("PRIOR", 200), kw("PUT", 201), kw("PUTFORM", 202),
    kw("RANGE", 254), kw("RATE", 111), kw("READ", 203), kw("RECEIVER", 118), kw("RECORD", 204),
    kw("RECORDS", 204), kw("REDEFINE", 205), kw("REGRESS", 84), kw("REINDEX", 49),
    kw("RELEASE", 206), kw("RENAME", 208), kw("REPORT", 126), kw("RESET", 230), kw("RETURN", 211),
    kw("ROOT", 229), kw("RUN", 129), kw("RUVOK", 125),
    kw("SAVE", 212), kw("SEEK", 98), kw("SELECT", 151), kw("SENDER", 117), kw("SETUP", 116),
    kw("SHOW", 213), kw("SLAVE", 120), kw("SMOOTH", 85), kw("SORT", 215), kw("STAT", 216),
    kw("STOP", 217), kw("STR", 232),
    kw("TALKER", 122), kw("TALLY", 209), kw("TERMINAL", 121), kw("TEST", 218), kw("TEXT", 244),
    kw("THEN", 219), kw("TO", 220), kw("TRUE", 221),
    kw("UNDO", 97), kw("UNIQUE", 158), kw("UNKNOWN", 72), kw("UNMARK", 210), kw("USE", 222),
    kw("USING", 223),
    kw("VARIABLE", 180), kw("VIEW", 95),
    kw("WAIT", 224), kw("WHATIF", 96), kw("WHERE", 167), kw("WHILE", 226), kw("WINDOW", 71),
    kw("WITH", 227), kw("WRITE", 228),
    kw("XOR", 229),
    kw("YEAR", 103),
    kw("ZA", 149),
};

constexpr KeywordEntry calc_keywords[] = {
    kw("ACTIVATE", 201),
    kw("BORDER", 193),
    kw("COLOR", 155), kw("COLUMN", 169), kw("COMBINE", 170), kw("COMPUTE", 214), kw("CONCEAL", 245),
    kw("COPY", 182),
    kw("DEACTIVA", 171), kw("DISPLAY", 134), kw("DUMP", 227),
    kw("EDIT", 186),
    kw("INVISIBL", 149),
    kw("PROTECT", 174),
    kw("REVEAL", 250), kw("ROW", 220),
    kw("STYLE", 167),
    kw("UNDEFINE", 131), kw("UNPROTEC", 229),
    kw("VISIBLE", 132),
    kw("WIDTH", 188),
};

constexpr KeywordEntry plot_keywords[] = {
    kw("ACROSS", 203), kw("AREA", 166),
    kw("BAR", 196), kw("BOTTOM", 131),
    kw("CUMULATI", 174),
    kw("EXPLODIN", 132),
    kw("FIGURE", 137), kw("FUNCTION", 124),
    kw("HILO", 238),
    kw("KEEP", 246),
    kw("LABELED", 31), kw("LEFT", 149), kw("LEGEND", 219), kw("LINE", 234),
    kw("ONTOP", 158), kw("OUTOF", 241),
    kw("PATTERN", 152), kw("PERCENT", 37), kw("PIE", 239),
    kw("RIGHT", 171),
    kw("SCATTER", 235), kw("SOLID", 186), kw("SORTED", 215), kw("STACKED", 164),
    kw("TOP", 173),
    kw("UP", 204),
};

constexpr KeywordEntry function_names[] = {
    fn("ABS", 128), fn("ALPHASTR", 175), fn("ARCSIN", 155),
    fn("CCOL", 255), fn("CHR", 157), fn("CHSTR", 176), fn("CROW", 254), fn("CURREC", 156),
    fn("DISKFREE", 246), fn("DRAIN", 185), fn("DROPR", 171), fn("DROPT", 172),
    fn("EOT", 132), fn("EXP", 133),
    fn("FCLOSE", 252), fn("FGETL", 250), fn("FILEX", 134), fn("FOPEN", 249), fn("FPUTL", 251),
    fn("FREEIM", 241),
    fn("HOLDR", 168), fn("HOLDT", 169),
    fn("INIT", 177), fn("INUSE", 179), fn("ISALPHA", 135), fn("ISDIGIT", 136),
    fn("KEEPIM", 239), fn("KEYMAP", 242),
    fn("LABEL", 186), fn("LASTKEY", 231), fn("LASTREC", 161), fn("LEN", 137), fn("LN", 138),
    fn("LOCASE", 139), fn("LOG", 140), fn("LOOKUP", 230), fn("LTRIM", 193),
    fn("MATCH", 141), fn("MAX", 142), fn("MEM", 184), fn("MIN", 143), fn("MOUSE", 159),
    fn("NOABORT", 163), fn("NOEXIT", 164), fn("NUMSTR", 178),
    fn("PASTEND", 162), fn("PENDING", 232),
    fn("RAND", 144), fn("RECSIZ", 247), fn("RESERVE", 234),
    fn("SHOWIM", 240), fn("SIN", 154), fn("SLEEP", 191), fn("SQRT", 146), fn("STRPAD", 192),
    fn("SUBSTR", 147), fn("SUM", 233),
    fn("TCDATE", 173), fn("TIME", 160), fn("TMDATE", 174), fn("TODATE", 166), fn("TODAY", 253),
    fn("TOJUL", 165), fn("TONUM", 149), fn("TOSTR", 148), fn("TRIM", 150), fn("TRUNC", 151),
    fn("TYPE", 152),
    fn("UPCASE", 153),
    fn("VAL", 158),
};
// clang-format on

static_assert(std::size(command_keywords) == COMMAND_KEYWORD_COUNT);
static_assert(std::size(calc_keywords) == CALC_KEYWORD_COUNT);
static_assert(std::size(plot_keywords) == PLOT_KEYWORD_COUNT);
static_assert(std::size(function_names) == FUNCTION_NAME_COUNT);

namespace {

// The packed form of a table's word: the analyser's key for it.
constexpr uint64_t pack(const char* word) {
  uint64_t packed = 0;
  for (int i = 0; i < NAME_MAX_LENGTH && word[i] != '\0'; ++i) {
    packed = keyword_pack_step(packed, i, word[i]);
  }
  return packed;
}

// The order in which the index takes the entries in: calc_keywords, function_names,
// command_keywords and plot_keywords, each from first to last. Of two entries of one
// word, the one taken in later is the one found.
struct EnteringOrder {
  const KeywordEntry* entry[KEYWORD_COUNT];
};

template <size_t N>
constexpr int enter_table(EnteringOrder& order, int at, const KeywordEntry (&table)[N]) {
  for (const KeywordEntry& entry : table) order.entry[at++] = &entry;
  return at;
}

constexpr EnteringOrder entering_order() {
  EnteringOrder order{};
  int at = enter_table(order, 0, calc_keywords);
  at = enter_table(order, at, function_names);
  at = enter_table(order, at, command_keywords);
  enter_table(order, at, plot_keywords);
  return order;
}

constexpr EnteringOrder ENTERED = entering_order();

// The buckets' chains, laid end to end in bucket order: the chain of bucket b is
// chained[start[b]] up to chained[start[b + 1]], the entry taken in last first.
struct BucketChains {
  const KeywordEntry* chained[KEYWORD_COUNT];
  uint16_t start[KEYWORD_BUCKET_COUNT + 1];
};

constexpr BucketChains bucket_chains() {
  BucketChains chains{};
  for (const KeywordEntry* entry : ENTERED.entry) ++chains.start[keyword_hash(entry->word) + 1];
  for (int bucket = 0; bucket < KEYWORD_BUCKET_COUNT; ++bucket)
    chains.start[bucket + 1] += chains.start[bucket];
  uint16_t filled[KEYWORD_BUCKET_COUNT] = {};
  for (int i = KEYWORD_COUNT - 1; i >= 0; --i) {
    int bucket = keyword_hash(ENTERED.entry[i]->word);
    chains.chained[chains.start[bucket] + filled[bucket]++] = ENTERED.entry[i];
  }
  return chains;
}

constexpr BucketChains CHAINS = bucket_chains();
static_assert(CHAINS.start[KEYWORD_BUCKET_COUNT] == KEYWORD_COUNT, "every entry is chained");

// Each entry under its packed word, taken in in the order of the chains: one already
// there of the same word gives way, as in a bucket's chain the entry taken in last is
// found first.
constexpr PackedSlots slots_of_packed_words() {
  PackedSlots slots{};
  for (const KeywordEntry* entry : ENTERED.entry) {
    uint64_t packed = pack(entry->word);
    int slot = packed_slot_of(packed);
    while (slots.slot[slot].packed != 0 && slots.slot[slot].packed != packed) {
      slot = (slot + 1) % PACKED_SLOT_COUNT;
    }
    slots.slot[slot] = {packed, entry};
  }
  return slots;
}

// Exact byte-wise equality of two NUL-terminated words, inline: most lookups fail
// on the first characters.
bool same_word(const char* a, const char* b) {
  while (*a == *b) {
    if (*a == '\0') return true;
    ++a;
    ++b;
  }
  return false;
}

// The entry whose word equals `name`, or null.
const KeywordEntry* find_entry(const char* name) {
  int bucket = keyword_hash(name);
  for (int i = CHAINS.start[bucket]; i < CHAINS.start[bucket + 1]; ++i) {
    if (same_word(CHAINS.chained[i]->word, name)) return CHAINS.chained[i];
  }
  return nullptr;
}

}  // namespace

constexpr PackedSlots packed_slots = slots_of_packed_words();

int lookup_keyword(const char* name) {
  const KeywordEntry* entry = find_entry(name);
  return entry != nullptr ? entry->code : 0;
}

int lookup_subcode(const char* name) {
  const KeywordEntry* entry = find_entry(name);
  return entry != nullptr && entry->code == TOKEN_FUNCTION ? entry->subcode : 0;
}

KeywordChain keyword_chain(int bucket) {
  if (bucket < 0 || bucket >= KEYWORD_BUCKET_COUNT) return {nullptr, 0};
  return {CHAINS.chained + CHAINS.start[bucket], CHAINS.start[bucket + 1] - CHAINS.start[bucket]};
}

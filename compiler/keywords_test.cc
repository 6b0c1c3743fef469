/*
 * Checks the keyword tables and both ways of looking them up against word lists written out as
 * text, so that expected and actual values come from separate sources. The lists are parsed into
 * words and numbers, and TABLES joins them to the compiled tables for the tests that loop over it.
 * Table contents, lookup by text, lookup by packed word, the hash and the bucket chains are
 * checked in turn. Two lookups run during static initialisation and are kept in constants, which a
 * later test compares. The tests change no shared state and can run in any order.
 */
#include "compiler/keywords.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// The list of command_keywords, as the language defines it.
const char* const COMMAND_KEYWORDS_LIST = R"(
- "ACCESS" 128, "ALL" 129, "AMORTIZE" 89, "ANALYZE" 104, "AND" 38, "ANSWER" 76, "ARCS" 90,
  "ARRAY" 153, "AS" 131, "ASCENDIN" 132, "AT" 64, "ATTACH" 145, "AVERAGE" 88, "AZ" 132
- "BCR" 106, "BREAK" 135, "BROWSE" 136, "BY" 137, "BYE" 138
- "CALC" 255, "CASE" 139, "CD" 102, "CELL" 225, "CENTER" 87, "CHANGE" 140, "CHAT" 70,
  "CLEAR" 141, "CLOSE" 115, "COMM" 125, "COMMUNIC" 125, "COMPRESS" 143, "CONSOLID" 80,
  "CONTINUE" 144, "CONVERT" 253, "CREATE" 146, "CROSSTAB" 81, "CURRENT" 251
- "DEFAULT" 147, "DEFINE" 148, "DEPREC" 112, "DESCENDI" 149, "DESIGN" 127, "DESTROY" 150,
  "DIAL" 73, "DICTIONA" 164, "DIM" 142, "DIR" 128, "DO" 153
- "EJECT" 156, "ELSE" 157, "ENCRYPT" 46, "ENDDEF" 159, "ENDFORM" 160, "ENDIF" 161, "ENDSEEK" 99,
  "ENDTEST" 163, "ENDWHILE" 162, "ENVIRONM" 181, "EQ" 61, "ERASE" 240, "ESCAPE" 45, "EXTRAPOL" 82
- "FALSE" 165, "FIELD" 250, "FINISH" 154, "FIRST" 166, "FOR" 167, "FORECAST" 86, "FORM" 168,
  "FROM" 169
- "GE" 170, "GET" 171, "GETFORM" 172, "GIVING" 83, "GROUP" 173, "GT" 62
- "HANGUP" 75, "HELP" 155
- "IF" 175, "IMPACT" 100, "IMPRESS" 252, "IN" 176, "INCLUDE" 177, "INDEX" 178, "INPUT" 179,
  "INT" 123, "IRR" 108, "IS" 180
- "LAST" 181, "LE" 182, "LET" 183, "LIBRARY" 113, "LIST" 151, "LOAD" 184, "LOCAL" 185,
  "LOGIC" 134, "LOGIN" 74, "LOGOUT" 77, "LT" 60
- "MACRO" 187, "MARK" 207, "MASTER" 119, "MIRR" 109, "MOD" 37
- "NE" 188, "NEXT" 189, "NOT" 190, "NPV" 105, "NTV" 107, "NUM" 191
- "OBTAIN" 192, "ON" 101, "ONERROR" 91, "OPEN" 114, "OR" 193, "ORDER" 194, "OTHERWIS" 195,
  "OUTPUT" 63, "OVER" 78
- "PAINT" 242, "PAYBACK" 110, "PERFORM" 197, "PLOT" 133, "PLUCK" 198, "PREVIOUS" 79, "PRINT" 199,
  "PRIOR" 200, "PUT" 201, "PUTFORM" 202
- "RANGE" 254, "RATE" 111, "READ" 203, "RECEIVER" 118, "RECORD" 204, "RECORDS" 204,
  "REDEFINE" 205, "REGRESS" 84, "REINDEX" 49, "RELEASE" 206, "RENAME" 208, "REPORT" 126,
  "RESET" 230, "RETURN" 211, "ROOT" 229, "RUN" 129, "RUVOK" 125
- "SAVE" 212, "SEEK" 98, "SELECT" 151, "SENDER" 117, "SETUP" 116, "SHOW" 213, "SLAVE" 120,
  "SMOOTH" 85, "SORT" 215, "STAT" 216, "STOP" 217, "STR" 232
- "TALKER" 122, "TALLY" 209, "TERMINAL" 121, "TEST" 218, "TEXT" 244, "THEN" 219, "TO" 220,
  "TRUE" 221
- "UNDO" 97, "UNIQUE" 158, "UNKNOWN" 72, "UNMARK" 210, "USE" 222, "USING" 223
- "VARIABLE" 180, "VIEW" 95
- "WAIT" 224, "WHATIF" 96, "WHERE" 167, "WHILE" 226, "WINDOW" 71, "WITH" 227, "WRITE" 228
- "XOR" 229
- "YEAR" 103
- "ZA" 149
)";

// The list of calc_keywords, as the language defines it.
const char* const CALC_KEYWORDS_LIST = R"(
- "ACTIVATE" 201
- "BORDER" 193
- "COLOR" 155, "COLUMN" 169, "COMBINE" 170, "COMPUTE" 214, "CONCEAL" 245, "COPY" 182
- "DEACTIVA" 171, "DISPLAY" 134, "DUMP" 227
- "EDIT" 186
- "INVISIBL" 149
- "PROTECT" 174
- "REVEAL" 250, "ROW" 220
- "STYLE" 167
- "UNDEFINE" 131, "UNPROTEC" 229
- "VISIBLE" 132
- "WIDTH" 188
)";

// The list of plot_keywords, as the language defines it.
const char* const PLOT_KEYWORDS_LIST = R"(
- "ACROSS" 203, "AREA" 166
- "BAR" 196, "BOTTOM" 131
- "CUMULATI" 174
- "EXPLODIN" 132
- "FIGURE" 137, "FUNCTION" 124
- "HILO" 238
- "KEEP" 246
- "LABELED" 31, "LEFT" 149, "LEGEND" 219, "LINE" 234
- "ONTOP" 158, "OUTOF" 241
- "PATTERN" 152, "PERCENT" 37, "PIE" 239
- "RIGHT" 171
- "SCATTER" 235, "SOLID" 186, "SORTED" 215, "STACKED" 164
- "TOP" 173
- "UP" 204
)";

// The list of function_names, as the language defines it.
const char* const FUNCTION_NAMES_LIST = R"(
- "ABS" 128, "ALPHASTR" 175, "ARCSIN" 155
- "CCOL" 255, "CHR" 157, "CHSTR" 176, "CROW" 254, "CURREC" 156
- "DISKFREE" 246, "DRAIN" 185, "DROPR" 171, "DROPT" 172
- "EOT" 132, "EXP" 133
- "FCLOSE" 252, "FGETL" 250, "FILEX" 134, "FOPEN" 249, "FPUTL" 251, "FREEIM" 241
- "HOLDR" 168, "HOLDT" 169
- "INIT" 177, "INUSE" 179, "ISALPHA" 135, "ISDIGIT" 136
- "KEEPIM" 239, "KEYMAP" 242
- "LABEL" 186, "LASTKEY" 231, "LASTREC" 161, "LEN" 137, "LN" 138, "LOCASE" 139, "LOG" 140,
  "LOOKUP" 230, "LTRIM" 193
- "MATCH" 141, "MAX" 142, "MEM" 184, "MIN" 143, "MOUSE" 159
- "NOABORT" 163, "NOEXIT" 164, "NUMSTR" 178
- "PASTEND" 162, "PENDING" 232
- "RAND" 144, "RECSIZ" 247, "RESERVE" 234
- "SHOWIM" 240, "SIN" 154, "SLEEP" 191, "SQRT" 146, "STRPAD" 192, "SUBSTR" 147, "SUM" 233
- "TCDATE" 173, "TIME" 160, "TMDATE" 174, "TODATE" 166, "TODAY" 253, "TOJUL" 165, "TONUM" 149,
  "TOSTR" 148, "TRIM" 150, "TRUNC" 151, "TYPE" 152
- "UPCASE" 153
- "VAL" 158
)";

struct ListedWord {
  std::string word;
  // The token code for three of the tables, the function number for function_names. As an int it
  // is compared unwrapped, so a listed value above 255 cannot match a one-byte field by accident.
  int number;
};

// The "WORD" number pairs of a list, in their order.
std::vector<ListedWord> parse_list(const char* list) {
  std::vector<ListedWord> words;
  std::string text = list;
  // Quotes must come in pairs, since whatever stands between one quote and the next is taken as a
  // word. Dashes, commas and line breaks between the pairs are skipped by the search.
  for (size_t open = text.find('"'); open != std::string::npos; open = text.find('"', open)) {
    size_t close = text.find('"', open + 1);
    ListedWord listed{text.substr(open + 1, close - open - 1), 0};
    // Exactly one blank must separate the quote from the number: with two, the loop below would
    // stop at once and leave the number 0.
    size_t digit = close + 2;  // after the quote and a blank
    while (digit < text.size() && isdigit(static_cast<unsigned char>(text[digit]))) {
      // Builds the decimal value from the left: 128 goes through 1 and 12.
      listed.number = listed.number * 10 + (text[digit++] - '0');
    }
    words.push_back(listed);
    // Going on behind the closing quote keeps it from being taken as the opening quote of the next
    // word.
    open = close + 1;
  }
  return words;
}

// Ties a compiled table to its list. The literal listed_count stands apart from the header's
// constant in count, so a word dropped from table, constant and list together is still noticed.
struct TableCase {
  const char* name;
  const KeywordEntry* entries;
  int count;
  const char* list;
  int listed_count;  // the entry count the language gives for the table
  bool functions;    // the list gives function numbers, the code being 245
};

// The order of the rows matters: the test of the chains' order picks tables by their index here,
// so a row moved or inserted must be followed there.
const TableCase TABLES[] = {
    {"command_keywords", command_keywords, COMMAND_KEYWORD_COUNT, COMMAND_KEYWORDS_LIST, 184,
     false},
    {"calc_keywords", calc_keywords, CALC_KEYWORD_COUNT, CALC_KEYWORDS_LIST, 21, false},
    {"plot_keywords", plot_keywords, PLOT_KEYWORD_COUNT, PLOT_KEYWORDS_LIST, 26, false},
    {"function_names", function_names, FUNCTION_NAME_COUNT, FUNCTION_NAMES_LIST, 70, true},
};

// Looked up while the program's statics are made, before main runs: the index is
// there from the start, with nothing to build first.
const int CODE_BEFORE_MAIN = lookup_keyword("AZ");
// Both expected results, 132 and 255, differ from 0, which is what a lookup gives for a missing
// word. An index not yet filled at this moment would therefore show.
const int SUBCODE_BEFORE_MAIN = lookup_subcode("CCOL");

TEST(KeywordTables, HoldExactlyTheListedWordsInTheirOrder) {
  for (const TableCase& table : TABLES) {
    SCOPED_TRACE(table.name);
    std::vector<ListedWord> listed = parse_list(table.list);
    // The two size checks are assertions because the loop below indexes both the list and the
    // table up to count. A failure leaves the whole test, so the tables after it are not compared.
    ASSERT_EQ(static_cast<size_t>(table.listed_count), listed.size());
    ASSERT_EQ(table.listed_count, table.count);
    for (int i = 0; i < table.count; ++i) {
      const KeywordEntry& entry = table.entries[i];
      SCOPED_TRACE(listed[i].word);
      EXPECT_STREQ(listed[i].word.c_str(), entry.word);
      // AND 38 must have code 38 and subcode 0, while ABS 128 must have code 245 and subcode 128.
      EXPECT_EQ(table.functions ? 245 : listed[i].number, entry.code);
      EXPECT_EQ(table.functions ? listed[i].number : 0, entry.subcode);
    }
  }
}

TEST(KeywordIndex, FindsEveryWordWithItsCodeAndNumber) {
  std::set<std::string> seen;
  for (const TableCase& table : TABLES) {
    for (const ListedWord& listed : parse_list(table.list)) {
      SCOPED_TRACE(listed.word);
      // The set spans all four tables, because they share one index: a word standing in two of
      // them could be found under one code only.
      EXPECT_TRUE(seen.insert(listed.word).second) << "listed twice";
      EXPECT_EQ(table.functions ? 245 : listed.number, lookup_keyword(listed.word.c_str()));
      // CONCEAL has the code 245 outside function_names, and the number 0.
      EXPECT_EQ(table.functions ? listed.number : 0, lookup_subcode(listed.word.c_str()));
    }
  }
  // 184 + 21 + 26 + 70 words, all different.
  EXPECT_EQ(301u, seen.size());
}

// The analyser's lookup by the packed word finds what the lookup by the text finds:
// for every listed word, and for words that differ from one only in a late
// character or its length.
TEST(KeywordIndex, PackedLookupAgreesWithTheLookupByText) {
  // Words added here need 1 to 8 characters: a ninth would shift by 64 bits, which is undefined,
  // and an empty one packs to 0, the mark of a free slot. COMMUNIX differs from COMMUNIC only in
  // the top byte; AB and ABSS are one character shorter and longer than ABS.
  std::vector<std::string> words = {"ASCEND",   "AN",       "TOTAL",    "X",  "_",   "#",
                                    "COMMUNIX", "DESCENDX", "RECORDSX", "AB", "ABSS"};
  for (const TableCase& table : TABLES) {
    for (const ListedWord& listed : parse_list(table.list)) words.push_back(listed.word);
  }
  for (const std::string& word : words) {
    SCOPED_TRACE(word);
    uint64_t packed = 0;
    // AB becomes 65 + 66 * 256 = 16961, the first character in the lowest byte.
    for (size_t i = 0; i < word.size(); ++i) packed = keyword_pack_step(packed, int(i), word[i]);
    const KeywordEntry* entry = find_packed_keyword(packed);
    // Codes start at 1, so 0 can stand for a null entry without hiding a real one.
    EXPECT_EQ(lookup_keyword(word.c_str()), entry != nullptr ? entry->code : 0);
    if (entry != nullptr) {
      // Equal codes alone do not prove that the right entry was found: COMM and COMMUNIC both have
      // 125.
      EXPECT_EQ(word, entry->word);
    }
  }
}

TEST(KeywordHash, GivesTheBucketsOfTheRule) {
  struct {
    const char* word;
    int bucket;
  } const cases[] = {
      {"AND", 341},              // ((0 * 26 + 0) * 26 + 13) * 26 + 3
      {"X1", 19},                // 23 * 26 - 16 = 582, modulo 563
      {"_", 30},    {"#", 198},  // 35 - 65 wraps to 65506; 65506 - 116 * 563
      {"", 0},
  };
  // The wrap to 16 unsigned bits must come before the modulo: -30 for "#" would otherwise stay
  // negative and be no bucket number.
  for (const auto& c : cases) EXPECT_EQ(c.bucket, keyword_hash(c.word)) << c.word;
}

// The chains of the index, each from its head.
std::vector<std::vector<const KeywordEntry*>> chains() {
  // Empty buckets keep their place as empty vectors, so a position in the result is the bucket
  // number.
  std::vector<std::vector<const KeywordEntry*>> all(KEYWORD_BUCKET_COUNT);
  for (int bucket = 0; bucket < KEYWORD_BUCKET_COUNT; ++bucket) {
    KeywordChain chain = keyword_chain(bucket);
    all[bucket].assign(chain.first, chain.first + chain.count);
  }
  return all;
}

// These figures follow from the words and the hash rule together: 330 of the 563 buckets stay
// empty. Adding a word or changing the hash can shift them even while all lookups still succeed.
TEST(KeywordIndex, Occupies233BucketsWithChainsOfAtMostFour) {
  int occupied = 0;
  size_t longest = 0, entries = 0;
  for (const auto& chain : chains()) {
    if (!chain.empty()) ++occupied;
    longest = std::max(longest, chain.size());
    entries += chain.size();
  }
  EXPECT_EQ(233, occupied);
  EXPECT_EQ(4u, longest);
  // The total shows that no entry was lost or chained twice without another going missing.
  EXPECT_EQ(301u, entries);
}

TEST(KeywordIndex, ChainsHoldTheEntryEnteredLastFirst) {
  // The order of entering: calc_keywords, function_names, command_keywords,
  // plot_keywords, each from first to last.
  std::map<const KeywordEntry*, int> entered;
  for (const TableCase* table : {&TABLES[1], &TABLES[3], &TABLES[0], &TABLES[2]}) {
    // The size is read before the new key is inserted, so ranks start at 0: calc_keywords get 0 to
    // 20, function_names 21 to 90, command_keywords 91 to 274 and plot_keywords 275 to 300. Keys
    // are addresses, so the chains must point into the tables themselves; for a copy, at() below
    // would throw.
    for (int i = 0; i < table->count; ++i) entered[&table->entries[i]] = int(entered.size());
  }
  int bucket = 0;
  for (const auto& chain : chains()) {
    for (size_t i = 0; i < chain.size(); ++i) {
      EXPECT_EQ(bucket, keyword_hash(chain[i]->word)) << chain[i]->word;
      if (i > 0) {
        // Ranks must fall along a chain, the latest entered standing at the head.
        EXPECT_GT(entered.at(chain[i - 1]), entered.at(chain[i])) << chain[i]->word;
      }
    }
    // Counted for empty chains too, or the later buckets would be compared with the wrong number.
    ++bucket;
  }
}

TEST(KeywordIndex, IsThereBeforeAnythingRuns) {
  EXPECT_EQ(132, CODE_BEFORE_MAIN);
  EXPECT_EQ(255, SUBCODE_BEFORE_MAIN);
  // The nearest numbers outside the valid range 0 to 562, one at each end.
  for (int bucket : {-1, KEYWORD_BUCKET_COUNT}) EXPECT_EQ(0, keyword_chain(bucket).count);
}

// Folding and cutting are left to the caller, as read_word does in the lexical analyser. So abs is
// not found, nor is ASCENDING, though its first 8 letters are the stored ASCENDIN; AN and ASCEND
// show that the beginning of a stored word is no match either.
TEST(KeywordIndex, LookupsAreExact) {
  struct {
    const char* name;
    int code;
    int subcode;
  } const cases[] = {
      {"ASCENDIN", 132, 0}, {"AZ", 132, 0},       {"RECORD", 204, 0}, {"RECORDS", 204, 0},
      {"COMM", 125, 0},     {"COMMUNIC", 125, 0}, {"RUVOK", 125, 0},  {"ABS", 245, 128},
      {"CCOL", 245, 255},   {"CONCEAL", 245, 0},  {"abs", 0, 0},      {"TOTAL", 0, 0},
      {"ASCEND", 0, 0},     {"ASCENDING", 0, 0},  {"AN", 0, 0},       {"", 0, 0},
      {"GE", 170, 0},       {"LE", 182, 0},       {"NE", 188, 0},     {"PRINT", 199, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.code, lookup_keyword(c.name)) << c.name;
    EXPECT_EQ(c.subcode, lookup_subcode(c.name)) << c.name;
  }
}

}  // namespace

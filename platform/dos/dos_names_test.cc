/*
 * Checks the making of DOS names from host names and the wildcard match on them, each by a table
 * of cases run through one function. The tables work on plain strings and touch no directory. A
 * failing row prints its input, and the rows after it still run.
 */
#include "platform/dos/dos_names.h"

#include <gtest/gtest.h>

namespace {

struct DosNameCase {
  const char* host;
  const char* dos;
};

TEST(DosNames, AreUpperCaseAndCutTo83) {
  // The \xe9 bytes come out unchanged, since only a to z are turned into capitals. "x." keeps its
  // dot although no extension follows.
  const DosNameCase cases[] = {
      {"main.prg", "MAIN.PRG"},
      {"customers.prg", "CUSTOMER.PRG"},
      {"Makefile", "MAKEFILE"},
      {"notes.text", "NOTES.TEX"},
      {".profile", ".PRO"},
      {".", "."},
      {"..", ".."},
      {"verylongname", "VERYLONG"},
      {"a.b.c", "A.B.C"},
      {"archive.tar.gz", "ARCHIVE..GZ"},
      {"x.", "X."},
      {"\xe9t\xe9.txt", "\xe9T\xe9.TXT"},
      {"ABCDEFGH.XYZ", "ABCDEFGH.XYZ"},
  };
  for (const DosNameCase& c : cases) {
    char out[13];
    dos_name_of(c.host, out);
    EXPECT_STREQ(c.dos, out) << c.host;
  }
}

struct MatchCase {
  const char* pattern;
  const char* name;
  int matches;
};

TEST(DosNameMatches, NameAndExtensionMatchFieldByFieldWithWildcardsInAnyCase) {
  // Padding decides the close cases: "*.P" is P and two blanks, so it fails on PRG, while the '?'
  // of "*.PR?" takes the blank after PR.
  const MatchCase cases[] = {
      {"*.*", "MAIN.PRG", 1},
      {"*.*", ".", 1},
      {"*.*", "..", 1},
      {"*.*", "MAKEFILE", 1},
      {"*", "MAKEFILE", 1},
      {"*", "MAIN.PRG", 0},
      {"*", ".", 1},
      {"*", "..", 1},
      {"A?C.PRG", "ABC.PRG", 1},
      {"A?C.PRG", "AC.PRG", 0},
      {"A?.PRG", "AB.PRG", 1},
      {"A?.PRG", "A.PRG", 1},
      {"A?.PRG", "ABC.PRG", 0},
      {"main.prg", "MAIN.PRG", 1},
      {"MAIN.PRG", "MAIN.PRX", 0},
      {"A*B.PRG", "AXYZ.PRG", 1},  // text after '*' ignored
      {"A*.*", "BA.PRG", 0},
      {"*.P*", "X.PRG", 1},
      {"*.P", "X.PRG", 0},
      {"*.PR?", "X.PR", 1},
      {"*.", "MAKEFILE", 1},
      {"*.", "MAIN.PRG", 0},
      {"*.PRO", ".PRO", 1},
      {"?.*", ".PRO", 1},
      {"ABCDEFGHIJ.PRG", "ABCDEFGH.PRG", 1},  // a long pattern name is cut to its field
      {"????????.???", "ABCDEFGH.XYZ", 1},
      {"..", "..", 1},
      {"..", ".", 0},
      {"\xe9*.*", "\xe9T\xe9.TXT", 1},
  };
  for (const MatchCase& c : cases)
    EXPECT_EQ(c.matches, dos_name_matches(c.pattern, c.name)) << c.pattern << " " << c.name;
}

}  // namespace

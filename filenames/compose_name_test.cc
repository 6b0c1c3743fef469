#include "filenames/compose_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Composition {
  unsigned flags;
  const char* path;
  std::initializer_list<const char*> extra;
  const char* result;
};

// The flag words the tool uses, with the examples and edge cases of its naming rules.
const Composition COMPOSITIONS[] = {
    {12, "APP", {"ilf"}, "APP.ilf"},
    {12, "C:\\LIBS\\APP.LIB", {"ilf"}, "C:\\LIBS\\APP.LIB"},
    {12, "LONGLIBRARY", {"ilf"}, "LONGLIBR.ilf"},
    {12, "APP.", {"ilf"}, "APP."},                  // empty extension is present
    {12, "C:\\LIBS\\", {"ilf"}, "C:\\LIBS\\.ilf"},  // no name, default extension
    {12, "OLD.DIR\\APP", {"ilf"}, "OLD.DIR\\APP.ilf"},
    {16, "C:\\SRC\\MAINPROG.PRG", {}, "MAINPROG.PRG"},
    {16, "VERYLONGNAME.TEXT", {}, "VERYLONG.TEX"},
    {16, "OLD.DIR\\FORM", {}, "FORM"},
    {16, "MAIN.", {}, "MAIN."},
    {16, "C:\\LIBS\\", {}, ""},
    {16, ".ilf", {}, ".ilf"},
    {16, "A.B.C", {}, "A.B.C"},
    {16, "a/b:c\\d.e", {}, "d.e"},
    {68, "C:\\SRC\\MAIN.PRG", {}, "C:\\SRC\\"},
    {68, "A:MAIN.PRG", {}, "A:"},
    {68, "MAIN.PRG", {}, ""},
    {68, "../src/x.prg", {}, "../src/"},
    {32, "X.PRG", {"C:\\SRC"}, "C:\\SRC\\X.PRG"},
    {32, "X.PRG", {"A:"}, "A:X.PRG"},
    {32, "X.PRG", {""}, "X.PRG"},
    {32, "OTHER\\X.PRG", {"C:\\SRC\\"}, "C:\\SRC\\X.PRG"},
    {32, "*.*", {"sub/"}, "sub/*.*"},
    {40, "MAIN.PRG", {"C:\\SRC", "*"}, "C:\\SRC\\MAIN.*"},
    {40, "*", {"", "PRGX"}, "*.PRG"},
    {40, "*", {"", ""}, "*"},  // empty extension argument: no '.' either
    {132, "C:\\LIB\\APP.ilf", {"fcpyXXXX"}, "C:\\LIB\\fcpyXXXX"},
    {132, "app.ilf", {"fcpyXXXX"}, "fcpyXXXX"},
    {21, "C:\\LIB\\fcpyXXXX", {}, "fcpyXXXX"},
    {21, "C:\\LIB\\a.b", {}, "a"},
    {128, "C:\\LIB\\fcpyXXXX", {"fcpy1f2e"}, "C:\\LIB\\fcpy1f2e"},
    {128, "C:\\LIB\\x.$$$", {"y"}, "C:\\LIB\\y.$$$"},
    // Extension alone: directory and name both dropped, so no '.'.
    {0x50, "C:\\A\\NAME.EXT", {}, "EXT"},
    // Default consumes its argument even when the path's own part is used, so the
    // next field still gets the argument after it.
    {0x38, "C:\\DIR\\N.E", {"D:\\", "NEW"}, "C:\\DIR\\N.NEW"},
    {0x2C, "N.E", {"D:\\", "ilf"}, "D:\\N.E"},
    {0xB0, "N.E", {"D:", "NEWNAME"}, "D:NEWNAME.E"},
};

TEST(ComposeName, FlagsTakeEachFieldFromThePathOrTheNextArgument) {
  for (const Composition& c : COMPOSITIONS) {
    char out[NAME_BUFFER_SIZE];
    EXPECT_STREQ(c.result, compose_name_into(out, c.flags, c.path, c.extra))
        << "flags " << c.flags << " path " << c.path;
    EXPECT_STREQ(c.result, compose_name(c.flags, c.path, c.extra));
  }
}

TEST(ComposeName, StaticResultLastsUntilTheNextCall) {
  const char* first = compose_name(12, "APP", {"ilf"});
  EXPECT_STREQ("APP.ilf", first);
  const char* second = compose_name(16, "C:\\X\\B.PRG");
  EXPECT_EQ(first, second);
  EXPECT_STREQ("B.PRG", first);
}

TEST(ComposeName, OnlyTheFirst79CharactersOfThePathCount) {
  // A separator and a '.' beyond the 79th character are not seen.
  std::string path = std::string(78, 'd') + "\\" + "file.prg";
  EXPECT_STREQ((std::string(78, 'd') + "\\").c_str(), compose_name(68, path.c_str()));
  EXPECT_STREQ("", compose_name(16, path.c_str()));
  std::string dotted = std::string(79, 'n') + ".prg";
  EXPECT_STREQ("nnnnnnnn.ilf", compose_name(16 | 12, dotted.c_str(), {"ilf"}));
}

TEST(ComposeName, LongPiecesNeverOverflowTheResult) {
  std::string dir(79, 'd');
  for (unsigned flags : {32u, 40u, 128u, 12u, 0u}) {
    char out[NAME_BUFFER_SIZE + 16];
    memset(out, '#', sizeof out);
    compose_name_into(out, flags, "NAMENAMENAME.EXTEXT", {dir.c_str(), "ext", "x"});
    EXPECT_LE(strlen(out), 79u) << flags;
    EXPECT_EQ('#', out[NAME_BUFFER_SIZE]);
  }
  // A directory of 78 characters leaves room for the inserted backslash alone.
  std::string d78(78, 'd');
  EXPECT_STREQ((d78 + "\\").c_str(), compose_name(32, "X.PRG", {d78.c_str()}));
}

// Being cut travels with the composed text: set when the path is longer than 79
// characters or the result had to be cut to fit its 79, kept when the caller says an
// input was cut already, and never cleared; the text is the same either way.
TEST(ComposeName, SaysWhetherItsResultWasCut) {
  const std::string p79(79, 'p'), p80(80, 'p'), d73(73, 'd'), d74(74, 'd'), d78(78, 'd');
  const std::string long_argument = "MIXED.DIR/" + std::string(77, 'n');
  const struct {
    unsigned flags;
    std::string path;
    std::string extra;
    bool cut_before;
    std::string result;
    bool cut_after;
  } cases[] = {
      {12, "APP", "ilf", false, "APP.ilf", false},
      {12, "APP", "ilf", true, "APP.ilf", true},
      {16, p79, "", false, "pppppppp", false},
      {16, p80, "", false, "pppppppp", true},
      {68, long_argument, "", false, "MIXED.DIR/", true},
      {68, "MIXED.DIR/HO.C", "", false, "MIXED.DIR/", false},
      {12, p79, "ilf", false, "pppppppp.ilf", false},
      {32, "X.PRG", d73, false, d73 + "\\X.PRG", false},  // 79 exactly
      {32, "X.PRG", d74, false, d74 + "\\X.PR", true},
      {32, "X.PRG", d78, false, d78 + "\\", true},
      {132, d78 + "\\A.ILF", "fcpyXXXX", false, d78 + "\\", true},
  };
  for (const auto& c : cases) {
    bool cut = c.cut_before;
    char out[NAME_BUFFER_SIZE];
    EXPECT_STREQ(c.result.c_str(),
                 compose_name_into(out, c.flags, c.path.c_str(), {c.extra.c_str()}, &cut))
        << c.flags << " " << c.path;
    EXPECT_EQ(c.cut_after, cut) << c.flags << " " << c.path;
    cut = c.cut_before;
    EXPECT_STREQ(c.result.c_str(), compose_name(c.flags, c.path.c_str(), {c.extra.c_str()}, &cut));
    EXPECT_EQ(c.cut_after, cut) << c.flags << " " << c.path;
  }
}

TEST(StringRoutines, CopiesAndAppendsKeepToTheirLimitsAndSearchesFindTheLast) {
  char buf[32] = "";
  EXPECT_STREQ("abc", copy_max(buf, "abcdef", 3));
  EXPECT_STREQ("ab", copy_max(buf, "ab", 5));
  EXPECT_STREQ("abcd", append_max(buf, "cdef", 2));
  EXPECT_STREQ("abcdef", append_within(buf, "efgh", 6));
  EXPECT_STREQ("abcdef", append_within(buf, "x", 6));  // full already
  EXPECT_STREQ("abcdef", append_within(buf, "x", 3));  // over the limit already
  const char* s = "a/b\\c:d";
  EXPECT_EQ(s + 5, find_last_of(s, "/\\:"));
  EXPECT_EQ(nullptr, find_last_of("abc", "/\\:"));
  EXPECT_EQ(s + 6, last_char(s));
  const char* empty = "";
  EXPECT_EQ(empty, last_char(empty));
}

}  // namespace

#include "dump/salvage/salvage_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/varcdump_input.h"

namespace {

const std::string END = std::string("\xF3\0", 2);
const std::string X = std::string("\xF7\0X\0", 4) + END;

// One entry's decision as the tables write it: "kept a.prg", "dropped: ..." with a
// word of the reason.
struct Decision {
  bool kept;
  std::string name_or_reason;  // the name it is kept under, or a piece of the reason
};

void expect_plan(const std::string& what, const std::string& bytes,
                 const std::vector<Decision>& decisions, const std::vector<uint32_t>& order) {
  MemoryInput memory(bytes);
  SalvagePlan plan;
  ASSERT_TRUE(plan_salvage(memory.input(), plan)) << what;
  ASSERT_EQ(decisions.size(), plan.entries.size()) << what;
  for (size_t i = 0; i < decisions.size(); ++i) {
    const SalvageEntry& entry = plan.entries[i];
    EXPECT_EQ(decisions[i].kept, entry.kept) << what << " entry " << i << ": " << entry.reason;
    if (decisions[i].kept) {
      EXPECT_EQ(decisions[i].name_or_reason, entry.name) << what << " entry " << i;
      EXPECT_EQ("", entry.reason) << what << " entry " << i;
    } else {
      EXPECT_NE(std::string::npos, entry.reason.find(decisions[i].name_or_reason))
          << what << " entry " << i << ": " << entry.reason;
    }
  }
  EXPECT_EQ(order, plan.order) << what;
  EXPECT_EQ(order.size() == decisions.size(), keeps_everything(plan)) << what;
}

// Each way in which an entry or its data can be damaged drops that member, and only it;
// what concerns only the layout of the file keeps it.
TEST(SalvagePlan, DamageDropsExactlyTheMembersItConcerns) {
  std::string x = compiled_member(X);
  std::string code_zero = compiled_member(std::string("\xF7\0X\0\0", 5) + END);
  struct Case {
    const char* what;
    const char* name;
    uint16_t type;
    int32_t offset, size;
    std::string data;
    bool kept;
    const char* name_or_reason;  // the name it is kept under, or a piece of the reason
  };
  const Case cases[] = {
      {"sound", "m.frm", 0x14, 88, 2, "\x14m", true, "m.frm"},
      {"past the end", "m.frm", 0x14, 88, 20, "\x14m", false, "past the end of the file"},
      {"negative offset", "m.frm", 0x14, -1, 2, "\x14m", false, "negative offset -1"},
      {"negative size", "m.frm", 0x14, 88, -2, "\x14m", false, "negative size -2"},
      {"unknown type", "m.frm", 0x15, 88, 2, "\x14m", false, "unknown type 0x0015"},
      {"in the directory", "m.frm", 0x14, 60, 2, "\x14m", false, "overlaps the header"},
      {"unterminated", "abcdefghijklmn", 0x14, 88, 2, "\x14m", false, "no terminator"},
      {"empty name", "", 0x14, 88, 2, "\x14m", false, "an empty name"},
      {"reduces to nothing", "C:", 0x14, 88, 2, "\x14m", false, "\"C:\" for an empty one"},
      {"not reduced", "SRC\\M.FRM", 0x14, 88, 2, "\x14m", true, "m.frm"},
      {"not compiled", "m.prg", 0, 88, 2, "\x14m", false, "not a compiled member"},
      {"a bad token", "m.prg", 0, 88, 9, code_zero, false, "token stream: code 0"},
      {"cut", "m.prg", 0x7E, 88, 9, x + "..", false, "token stream: bytes after"},
      {"compiled", "m.prg", 0x7E, 88, 8, x, true, "m.prg"},
  };
  for (const auto& c : cases) {
    // The damaged entry between two sound ones, which are kept whatever it is.
    std::vector<EntryBytes> entries = {{"a.frm", 0x14, 0, 88 + 12, 2},
                                       {c.name, c.type, 0, c.offset, c.size},
                                       {"z.frm", 0x14, 0, 88 + 14, 2}};
    std::string data = c.data;
    data.resize(12, '.');
    std::string bytes = library_bytes(3, entries,
                                      data +
                                          "\x14"
                                          "a"
                                          "\x14"
                                          "z");
    std::vector<uint32_t> order = {0, 2};
    if (c.kept) order = {0, 1, 2};
    expect_plan(c.what, bytes, {{true, "a.frm"}, {c.kept, c.name_or_reason}, {true, "z.frm"}},
                order);
  }
}

// The order of the entries, padding after a name, data that another entry's overlaps:
// none of it is damage to a member.
TEST(SalvagePlan, LayoutIsNoDamage) {
  std::string padded = "m.frm";
  padded += std::string("\0junk", 5);
  std::string bytes = library_bytes(
      3, {{"z.frm", 0x14, 0, 88, 3}, {padded, 0x14, 0, 88, 3}, {"b.frm", 0x14, 0, 89, 2}},
      "\x14\x14z");
  expect_plan("layout", bytes, {{true, "z.frm"}, {true, "m.frm"}, {true, "b.frm"}}, {2, 1, 0});
}

// Of the entries of one name, the first sound one is kept, under the name that varc
// takes each for.
TEST(SalvagePlan, FirstSoundEntryOfAName) {
  std::string bytes = library_bytes(4,
                                    {{"M.FRM", 0x14, 0, 500, 2},
                                     {"m.frm", 0x14, 0, 116, 2},
                                     {"a.frm", 0x14, 0, 118, 2},
                                     {"X\\M.FRM", 0x14, 0, 118, 2}},
                                    "\x14m\x14"
                                    "a");
  expect_plan("duplicates", bytes,
              {{false, "past the end"},
               {true, "m.frm"},
               {true, "a.frm"},
               {false, "the same member name as entry 1, which is kept"}},
              {2, 1});
}

// A directory that the file cuts short loses the entries that are not there; a header
// without its count has none.
TEST(SalvagePlan, HeaderCutShort) {
  MemoryInput cut(library_bytes(3, {{"a.frm", 0x14, 0, 32, 0}}));
  SalvagePlan plan;
  ASSERT_TRUE(plan_salvage(cut.input(), plan));
  EXPECT_EQ(2u, plan.missing_entries);
  EXPECT_EQ(std::vector<uint32_t>{0}, plan.order);
  EXPECT_FALSE(keeps_everything(plan));

  MemoryInput no_count("\xFE\x17\x01");
  ASSERT_TRUE(plan_salvage(no_count.input(), plan));
  EXPECT_FALSE(plan.has_count);
  EXPECT_TRUE(plan.order.empty());
  EXPECT_FALSE(keeps_everything(plan));
}

}  // namespace

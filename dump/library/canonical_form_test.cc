/*
 * Checks which departures canonical_departures reports for small libraries built in memory, and in
 * what order. Each row of the table holds the bytes of a whole file; departures_of has them parsed
 * into a layout and turns the result into strings, which are compared as a list. An extra or
 * missing departure therefore fails a row just as a wrong one does. The offsets in the rows follow
 * from a header of 4 bytes and 28 bytes for each directory entry.
 */
#include "dump/library/canonical_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/library_bytes.h"
#include "tests/varcdump_input.h"

namespace {

// Each departure as "code: text".
std::vector<std::string> departures_of(const std::string& bytes) {
  MemoryInput memory(bytes);
  std::vector<std::string> departures;
  for (const Departure& departure : canonical_departures(memory.input().layout))
    departures.push_back(std::string(departure.code) + ": " + departure.text);
  return departures;
}

TEST(CanonicalForm, EachDepartureFromTheLayoutVarcWritesIsNamed) {
  const std::string sound = sound_library({{"a.prg", "AA", 0, 0x14}, {"b.prg", "BBB", 0, 0x16}});
  // Two entries put the data at 4 + 2 * 28 = 60. The first member ends at 62, where the stray "x"
  // lies, but the second begins at 63.
  std::string gap =
      library_bytes(2, {{"a.prg", 0x14, 0, 60, 2}, {"b.prg", 0x16, 0, 63, 3}}, "AAxBBB");
  // The names ascend and the data has no hole, yet the first entry points to 63 instead of 60: the
  // data must follow the order of the entries.
  std::string swapped =
      library_bytes(2, {{"a.prg", 0x14, 0, 63, 2}, {"b.prg", 0x16, 0, 60, 3}}, "BBBAA");
  struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> departures;
  } const cases[] = {
      {"sound", sound, {}},
      {"no members", library_bytes(0, {}), {}},
      {"empty file", "", {"no_header: no complete header"}},
      {"magic only", "\xFE\x17", {"no_header: no complete header"}},
      {"wrong magic", "\x12\x34" + le16(0), {"bad_magic: wrong magic word"}},
      {"trailing bytes", sound + "x", {"bytes_after_data: bytes after the last member's data"}},
      {"header and trailing bytes",
       library_bytes(0, {}, "x"),
       {"bytes_after_data: bytes after the last member's data"}},
      {"cut data",
       sound.substr(0, sound.size() - 1),
       {"file_ends_early: file ends before the last member's data"}},
      {"out of order",
       sound_library({{"b.prg", "B", 0, 0x14}, {"a.prg", "A", 0, 0x14}}),
       {"names_not_ascending: entries not in ascending name order"}},
      {"same name twice",
       sound_library({{"a.prg", "A", 0, 0x14}, {"a.prg", "A", 0, 0x14}}),
       {"names_not_ascending: entries not in ascending name order"}},
      {"gap", gap, {"data_not_back_to_back: member data not back to back behind the directory"}},
      {"data in other order",
       swapped,
       {"data_not_back_to_back: member data not back to back behind the directory"}},
      {"directory cut short",
       library_bytes(3, {{"a.prg", 0x14, 0, 88, 0}}),
       {"short_directory: directory cut short",
        "file_ends_early: file ends before the last member's data"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.departures, departures_of(c.bytes)) << c.what;
}

}  // namespace

#include "platform/dos/listing_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <string>

#include "platform/host/faults_control.h"
#include "tests/host_scratch_directory.h"

namespace {

std::string name_at(const DirListing& listing, size_t at) {
  return at != NO_ENTRY ? listing.entries[at].name : "<none>";
}

// A cache reads each directory once, whatever spelling reaches it; another cache is
// a value of its own and reads it again.
TEST(ListingCache, ReadsEachDirectoryOnceWhateverItsSpelling) {
  HostScratchDirectory dir;
  ASSERT_EQ(0, mkdir("sub", 0755));
  dir.write("Main.prg", "");
  ListingCache cache;
  fault_reset();
  EXPECT_EQ(nullptr, cached_directory_listing(cache, ".")) << "nothing read yet";
  std::shared_ptr<DirListing> first = directory_listing(cache, ".");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ("Main.prg", name_at(*first, find_ignoring_case(*first, "MAIN.PRG")));
  for (const std::string& spelling : {std::string("sub/.."), dir.path(), std::string(".")}) {
    EXPECT_EQ(first, directory_listing(cache, spelling)) << spelling;
    EXPECT_EQ(first, cached_directory_listing(cache, spelling)) << spelling;
  }
  EXPECT_EQ(1, fault_calls(FAULT_LIST));
  ListingCache other;
  std::shared_ptr<DirListing> again = directory_listing(other, ".");
  ASSERT_NE(nullptr, again);
  EXPECT_NE(first, again);
  EXPECT_EQ(2, fault_calls(FAULT_LIST));
  errno = 0;
  EXPECT_EQ(nullptr, directory_listing(cache, "Main.prg"));
  EXPECT_EQ(ENOTDIR, errno);
  fault_reset();
}

// The tool's own changes, noted, keep a cached listing true and are counted; a note
// of a directory that was never read only counts.
TEST(ListingCache, NotesKeepACachedListingTrue) {
  HostScratchDirectory dir;
  ASSERT_EQ(0, mkdir("unread", 0755));
  dir.write("ABC.PRG", "");
  dir.write("Abc.prg", "");
  ListingCache cache;
  std::shared_ptr<DirListing> listing = directory_listing(cache, ".");
  ASSERT_NE(nullptr, listing);
  const std::string first = name_at(*listing, find_ignoring_case(*listing, "abc.prg"));
  const std::string second = first == "ABC.PRG" ? "Abc.prg" : "ABC.PRG";
  unsigned long changes = cache.changes;
  dir.write("New.prg", "");
  note_entry_added(cache, "./New.prg");
  EXPECT_EQ("New.prg", name_at(*listing, find_exact(*listing, "New.prg")));
  EXPECT_EQ("New.prg", name_at(*listing, find_by_dos_name(*listing, "NEW.PRG")));
  ASSERT_EQ(0, unlink(first.c_str()));
  note_entry_removed(cache, first);
  EXPECT_EQ("<none>", name_at(*listing, find_exact(*listing, first)));
  EXPECT_EQ(second, name_at(*listing, find_ignoring_case(*listing, "abc.prg")))
      << "the next of the same name ignoring case is the first now";
  EXPECT_EQ(changes + 2, cache.changes);
  note_entry_added(cache, "unread/x.prg");
  EXPECT_EQ(changes + 3, cache.changes);
  EXPECT_EQ(nullptr, cached_directory_listing(cache, "unread"));
}

// The three lookups over a listing of thousands of names, added one by one as a
// directory is read (its indexes made again several times on the way): each finds
// the earliest present entry of its key, and the next one once that is gone; a name
// added after a removal comes after every earlier one.
TEST(ListingCache, LookupsFindTheEarliestPresentEntryOfTheirKey) {
  DirListing listing;
  const char* const early[] = {"Main.prg",      "MAIN.PRG",      "main.prg",
                               "customers.prg", "customerx.prg", "notes.text"};
  for (const char* name : early) add_listed_entry(listing, name);
  for (int i = 0; i < 5000; ++i) add_listed_entry(listing, "f" + std::to_string(i) + ".dat");
  add_listed_entry(listing, "CUSTOMER.PRG");
  add_listed_entry(listing, "main.prg");  // already there: not added again
  ASSERT_EQ(6u + 5000u + 1u, listing.entries.size());
  struct Lookup {
    const char* name;
    const char* exact;
    const char* ignoring_case;
    const char* by_dos_name;
  };
  const Lookup before[] = {
      {"main.prg", "main.prg", "Main.prg", "Main.prg"},
      {"MAIN.PRG", "MAIN.PRG", "Main.prg", "Main.prg"},
      {"mAiN.pRg", "<none>", "Main.prg", "Main.prg"},
      {"CUSTOMER.PRG", "CUSTOMER.PRG", "CUSTOMER.PRG", "customers.prg"},
      {"customerx.prg", "customerx.prg", "customerx.prg", "<none>"},
      {"NOTES.TEX", "<none>", "<none>", "notes.text"},
      {"F4999.DAT", "<none>", "f4999.dat", "f4999.dat"},
      {"f5000.dat", "<none>", "<none>", "<none>"},
  };
  auto check = [&](const Lookup* lookups, size_t count, const char* when) {
    for (size_t i = 0; i < count; ++i) {
      const Lookup& l = lookups[i];
      EXPECT_EQ(l.exact, name_at(listing, find_exact(listing, l.name))) << l.name << when;
      EXPECT_EQ(l.ignoring_case, name_at(listing, find_ignoring_case(listing, l.name)))
          << l.name << when;
      EXPECT_EQ(l.by_dos_name, name_at(listing, find_by_dos_name(listing, l.name)))
          << l.name << when;
    }
  };
  check(before, std::size(before), "");
  // Gone as the notes of the tool's own removals leave them: in place, not present.
  for (const char* gone : {"Main.prg", "customers.prg", "f4999.dat"})
    listing.entries[find_exact(listing, gone)].present = false;
  add_listed_entry(listing, "Main.prg");
  add_listed_entry(listing, "F4999.DAT");
  const Lookup after[] = {
      {"main.prg", "main.prg", "MAIN.PRG", "MAIN.PRG"},
      {"Main.prg", "Main.prg", "MAIN.PRG", "MAIN.PRG"},
      {"CUSTOMER.PRG", "CUSTOMER.PRG", "CUSTOMER.PRG", "customerx.prg"},
      {"f4999.dat", "<none>", "F4999.DAT", "F4999.DAT"},
  };
  check(after, std::size(after), " after the removals");
}

// The three steps taken at once give what each gives alone, and the lookup of a name
// a search found what they give in turn, for names that are their own DOS names
// (looked up on one chain) and for any other, before and after entries are gone.
TEST(ListingCache, TheLookupOfAFoundNameIsTheThreeStepsInTurn) {
  DirListing listing;
  const char* const names[] = {"Main.prg",     "MAIN.PRG",      "main.prg",     "customers.prg",
                               "CUSTOMER.PRG", "customerx.prg", "Customer.prg", "a.b.c",
                               "A.B.C",        "notes.text",    "NOTES.TEX",    "Makefile",
                               ".profile"};
  for (const char* name : names) add_listed_entry(listing, name);
  const char* const asked[] = {"MAIN.PRG",     "main.prg", "Main.prg",    "CUSTOMER.PRG",
                               "customer.prg", "A.B.C",    "NOTES.TEX",   "NOTES.TEXT",
                               "MAKEFILE",     ".PRO",     "MISSING.PRG", "CUSTOMERS.PRG"};
  auto three_steps = [&](const std::string& name) {
    size_t at = find_exact(listing, name);
    if (at == NO_ENTRY) at = find_ignoring_case(listing, name);
    return at != NO_ENTRY ? at : find_by_dos_name(listing, name);
  };
  for (const char* gone : {"", "MAIN.PRG", "CUSTOMER.PRG", "Main.prg", "A.B.C", "NOTES.TEX"}) {
    if (*gone != '\0') listing.entries[find_exact(listing, gone)].present = false;
    for (const char* name : asked) {
      EXPECT_EQ(name_at(listing, three_steps(name)),
                name_at(listing, find_as_listed(listing, name)))
          << name << " with " << gone << " gone";
      NameSteps steps = find_name_steps(listing, name);
      EXPECT_EQ(name_at(listing, find_exact(listing, name)), name_at(listing, steps.exact)) << name;
      EXPECT_EQ(name_at(listing, find_ignoring_case(listing, name)),
                name_at(listing, steps.ignoring_case))
          << name;
      EXPECT_EQ(name_at(listing, find_by_dos_name(listing, name)),
                name_at(listing, steps.by_dos_name))
          << name;
    }
  }
}

}  // namespace

#include "platform/dos/listing_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

}  // namespace

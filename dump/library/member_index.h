// The members of a library as varc loads its directory: each reduced member name
// once, standing for the last entry that reduces to it (a later entry of the same
// name replaces an earlier one), in varc's name order, the bytes compared as
// unsigned values. Lookups by command-line name and the walks over all members go
// through it, so that neither costs more than a search per name.
#pragma once

#include <cstdint>
#include <vector>

#include "dump/library/library_layout.h"

struct IndexedMember {
  char name[MEMBER_NAME_SIZE];  // the reduced name, NUL-padded
  uint32_t entry;               // the index of its directory entry
};

struct MemberIndex {
  std::vector<IndexedMember> members;  // in name order
};

MemberIndex index_members(const LibraryLayout& layout);

// The entry that varc finds for the command-line name `argument` (reduced as varc
// reduces it); -1 for none.
int find_member(const MemberIndex& index, const char* argument);

// For each entry, the next later entry of the same member name, which replaces it as
// varc loads the directory; -1 for an entry that is the member itself.
std::vector<int> replacing_entries(const LibraryLayout& layout);

// One stable sort of the entries by reduced name serves both the index (the last
// entry of each name) and the replacements (each entry's successor of its name).
#include "dump/library/member_index.h"

#include <algorithm>
#include <cstring>

namespace {

IndexedMember indexed(const char* reduced, uint32_t entry) {
  IndexedMember member = {};
  strncpy(member.name, reduced, MEMBER_NAME_SIZE - 1);
  member.entry = entry;
  return member;
}

bool name_before(const IndexedMember& a, const IndexedMember& b) {
  return memcmp(a.name, b.name, MEMBER_NAME_SIZE) < 0;
}

bool same_name(const IndexedMember& a, const IndexedMember& b) {
  return memcmp(a.name, b.name, MEMBER_NAME_SIZE) == 0;
}

// Every entry under its reduced name, in name order, entries of one name in
// directory order.
std::vector<IndexedMember> sorted_entries(const LibraryLayout& layout) {
  std::vector<IndexedMember> all;
  all.reserve(layout.entries.size());
  for (size_t index = 0; index < layout.entries.size(); ++index) {
    all.push_back(
        indexed(reduced_name(layout.entries[index]).c_str(), static_cast<uint32_t>(index)));
  }
  std::stable_sort(all.begin(), all.end(), name_before);
  return all;
}

}  // namespace

MemberIndex index_members(const LibraryLayout& layout) {
  std::vector<IndexedMember> all = sorted_entries(layout);
  MemberIndex index;
  for (size_t i = 0; i < all.size(); ++i) {
    if (i + 1 < all.size() && same_name(all[i], all[i + 1])) continue;
    index.members.push_back(all[i]);
  }
  return index;
}

int find_member(const MemberIndex& index, const char* argument) {
  IndexedMember key = indexed(member_name_for(argument).c_str(), 0);
  auto found = std::lower_bound(index.members.begin(), index.members.end(), key, name_before);
  if (found == index.members.end() || !same_name(*found, key)) return -1;
  return static_cast<int>(found->entry);
}

std::vector<int> replacing_entries(const LibraryLayout& layout) {
  std::vector<IndexedMember> all = sorted_entries(layout);
  std::vector<int> replaced_by(layout.entries.size(), -1);
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    if (same_name(all[i], all[i + 1]))
      replaced_by[all[i].entry] = static_cast<int>(all[i + 1].entry);
  }
  return replaced_by;
}

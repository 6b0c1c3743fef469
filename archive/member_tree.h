// The member directory of a run: a height-balanced binary search tree of Member
// records ordered by name. The tree routines only relink records (left, right,
// balance); they neither allocate nor free, and take the order as a parameter. The
// records of a loaded directory may lie in one block, which goes in one release.
#pragma once

#include <cstdint>

#include "common/library_format.h"

struct BufferedMember;  // archive/buffered_member.h

struct Member {
  Member* left;              // smaller names
  Member* right;             // greater names
  int16_t balance;           // height of the right subtree minus that of the left: -1..+1
  uint16_t in_block;         // 1 for a record of the tree's block: never freed on its own
  DirEntry entry;            // entry.offset: the place in the library being written
  uint16_t from_file;        // 1 when added from a file during this run
  int32_t old_offset;        // a loaded member's data in the old library
  char* source_path;         // owned copy of the path given to add_member (malloc)
  BufferedMember* buffered;  // owned: its bytes from the intake, or null
};
// Laid out so that the pointer to what the intake buffered, and the mark of a record of
// the block, cost the 65,535 members of a full library no memory: the record stays 72
// bytes.
static_assert(sizeof(Member) <= 72 || sizeof(void*) != 8, "a member record stays small");

struct MemberTree {
  Member* root;
  uint16_t member_count;
  // The records of a directory loaded in one pass, made in one allocation and released
  // in one (discard_members); null when there is none. A record of it that leaves the
  // tree stays in it until then.
  Member* block;
  uint16_t block_members;  // how many of the tree's members are records of the block
};

// An ordering of members: negative, zero or positive.
using MemberCompare = int (*)(const Member* a, const Member* b);

// Compares entry.name byte by byte as unsigned values up to the first difference or
// terminator; a name that begins the other is the smaller. Only the names are read,
// so a zeroed Member with its name set serves as a lookup key.
int compare_members(const Member* a, const Member* b);

// The member of the subtree at `root` whose name equals the key's, or null.
Member* tree_find(const Member* key, Member* root, MemberCompare compare);

// Inserts `member` into the subtree held by `link`; 1 when that subtree grew taller.
// A member whose name is already there is not inserted (0).
int tree_insert(Member* member, Member** link, MemberCompare compare);

// Unlinks, without freeing, the member whose name equals the key's (the key may be
// that member itself); 1 when the subtree held by `link` became shorter. A key that
// is not there leaves the tree as it is and gives 0.
int tree_remove(const Member* key, Member** link, MemberCompare compare);

// For tree_remove: puts the greatest member below `cell` (a link in the left subtree
// of the member that `target` holds) in that member's place. `depth` counts the steps
// taken to the right. 1 when the subtree that `cell` started in became shorter.
int take_predecessor(Member** target, Member** cell, int depth);

// Restore the balance of the subtree held by `link` after its left (rebalance_left)
// or its right (rebalance_right) side became one level taller relative to the other.
// `after_removal` is 0 for an insertion, 1 for a removal. 1 when the subtree's height
// changed in the direction of the operation.
int rebalance_left(int after_removal, Member** link);
int rebalance_right(int after_removal, Member** link);

// Frees a member that is no longer in the tree, with its source_path and what it buffered.
// A record of the block keeps its room (and its source_path, which lies in the block)
// until the block is released. Null is fine.
void free_member(Member* member);

// Removes a member of the tree, counts it out and frees it.
void drop_member(MemberTree& tree, Member* member);

// Removes and frees every member and releases the block, leaving the tree empty. A tree
// that holds records of the block alone goes in that one release.
void discard_members(MemberTree& tree);

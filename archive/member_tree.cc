// The height-balanced member tree: lookup, insertion and removal with the rotations
// that keep every balance within -1..+1.
#include "archive/member_tree.h"

#include <cstdlib>
#include <cstring>

#include "archive/buffered_member.h"
#include "platform/host/large_blocks.h"

namespace {

constexpr uint64_t LOW_BITS = 0x0101010101010101u;
constexpr uint64_t HIGH_BITS = 0x8080808080808080u;

// `N` bytes of a name, the first in the lowest byte of the word, the rest zero.
template <int N>
uint64_t load_bytes(const char* name) {
  uint64_t word = 0;
  memcpy(&word, name, N);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// The high bit of every byte of `x` that is not zero.
uint64_t nonzero_bytes(uint64_t x) { return (((x & ~HIGH_BITS) + ~HIGH_BITS) | x) & HIGH_BITS; }

// The high bit of the first byte of `x` that is zero (and maybe of later bytes).
uint64_t zero_bytes(uint64_t x) { return (x - LOW_BITS) & ~x & HIGH_BITS; }

// Where the names `left` and `right` (words of `N` bytes) stop being equal: the byte
// position of the first difference or of the first terminator, or -1.
template <int N>
int stop_position(uint64_t left, uint64_t right) {
  uint64_t stop = nonzero_bytes(left ^ right) | zero_bytes(left);
  if (N < 8) stop &= (uint64_t{1} << (8 * N)) - 1;
  return stop == 0 ? -1 : __builtin_ctzll(stop) / 8;
}

int order_at(const char* x, const char* y, int i) {
  unsigned char p = static_cast<unsigned char>(x[i]);
  unsigned char q = static_cast<unsigned char>(y[i]);
  return p == q ? 0 : (p < q ? -1 : 1);
}

}  // namespace

int compare_members(const Member* a, const Member* b) {
  // Eight bytes at a time: the first byte that differs, or the terminator of both,
  // decides, exactly as a byte-by-byte walk would; nothing past the field is read.
  static_assert(MEMBER_NAME_SIZE == 14, "a name is compared as 8 and 6 bytes");
  const char* x = a->entry.name;
  const char* y = b->entry.name;
  int i = stop_position<8>(load_bytes<8>(x), load_bytes<8>(y));
  if (i >= 0) return order_at(x, y, i);
  i = stop_position<6>(load_bytes<6>(x + 8), load_bytes<6>(y + 8));
  return i >= 0 ? order_at(x, y, 8 + i) : 0;
}

Member* tree_find(const Member* key, Member* root, MemberCompare compare) {
  while (root != nullptr) {
    int order = compare(key, root);
    if (order == 0) return root;
    root = order < 0 ? root->left : root->right;
  }
  return nullptr;
}

int tree_insert(Member* member, Member** link, MemberCompare compare) {
  Member* held = *link;
  if (held == nullptr) {
    member->left = member->right = nullptr;
    member->balance = 0;
    *link = member;
    return 1;
  }
  int order = compare(member, held);
  if (order < 0) return tree_insert(member, &held->left, compare) ? rebalance_left(0, link) : 0;
  if (order > 0) return tree_insert(member, &held->right, compare) ? rebalance_right(0, link) : 0;
  return 0;
}

int tree_remove(const Member* key, Member** link, MemberCompare compare) {
  Member* held = *link;
  if (held == nullptr) return 0;
  int order = compare(key, held);
  if (order < 0) return tree_remove(key, &held->left, compare) ? rebalance_right(1, link) : 0;
  if (order > 0) return tree_remove(key, &held->right, compare) ? rebalance_left(1, link) : 0;
  if (held->right == nullptr) {
    *link = held->left;
    return 1;
  }
  if (held->left == nullptr) {
    *link = held->right;
    return 1;
  }
  return take_predecessor(link, &held->left, 0) ? rebalance_right(1, link) : 0;
}

int take_predecessor(Member** target, Member** cell, int depth) {
  Member* candidate = *cell;
  if (candidate->right != nullptr) {
    if (!take_predecessor(target, &candidate->right, depth + 1)) return 0;
    // At depth 0 the cell was the removed member's own left link; the predecessor
    // has taken that member's place, and the subtree now hangs from its left.
    return rebalance_left(1, depth > 0 ? cell : &(*target)->left);
  }
  Member* removed = *target;
  *cell = candidate->left;
  candidate->left = removed->left;
  candidate->right = removed->right;
  candidate->balance = removed->balance;
  *target = candidate;
  return 1;
}

namespace {

// The single rotations: the child on the taller side takes the place of `top`.
void rotate_left(Member** link) {
  Member* top = *link;
  Member* child = top->right;
  top->right = child->left;
  child->left = top;
  *link = child;
}

void rotate_right(Member** link) {
  Member* top = *link;
  Member* child = top->left;
  top->left = child->right;
  child->right = top;
  *link = child;
}

}  // namespace

int rebalance_right(int after_removal, Member** link) {
  Member* top = *link;
  if (top->balance == -1) {
    top->balance = 0;
    return after_removal;
  }
  if (top->balance == 0) {
    top->balance = 1;
    return !after_removal;
  }
  Member* child = top->right;
  if (child->balance == 1) {
    rotate_left(link);
    top->balance = child->balance = 0;
    return after_removal;
  }
  if (child->balance == 0 && after_removal) {
    rotate_left(link);
    child->balance = -1;
    return 0;
  }
  Member* grandchild = child->left;
  child->left = grandchild->right;
  grandchild->right = child;
  top->right = grandchild->left;
  grandchild->left = top;
  *link = grandchild;
  top->balance = grandchild->balance == 1 ? -1 : 0;
  child->balance = grandchild->balance == -1 ? 1 : 0;
  grandchild->balance = 0;
  return after_removal;
}

int rebalance_left(int after_removal, Member** link) {
  Member* top = *link;
  if (top->balance == 1) {
    top->balance = 0;
    return after_removal;
  }
  if (top->balance == 0) {
    top->balance = -1;
    return !after_removal;
  }
  Member* child = top->left;
  if (child->balance == -1) {
    rotate_right(link);
    top->balance = child->balance = 0;
    return after_removal;
  }
  if (child->balance == 0 && after_removal) {
    rotate_right(link);
    child->balance = 1;
    return 0;
  }
  Member* grandchild = child->right;
  child->right = grandchild->left;
  grandchild->left = child;
  top->left = grandchild->right;
  grandchild->right = top;
  *link = grandchild;
  top->balance = grandchild->balance == -1 ? 1 : 0;
  child->balance = grandchild->balance == 1 ? -1 : 0;
  grandchild->balance = 0;
  return after_removal;
}

void free_member(Member* member) {
  if (member == nullptr) return;
  free_buffered_member(member->buffered);
  member->buffered = nullptr;
  if (member->in_block) return;
  free(member->source_path);
  free(member);
}

void drop_member(MemberTree& tree, Member* member) {
  tree_remove(member, &tree.root, compare_members);
  --tree.member_count;
  if (member->in_block) --tree.block_members;
  free_member(member);
}

namespace {

// Frees every member of the tree at `root` that is not a record of the block. Every
// member goes, so the tree need not stay a search tree on the way: a root with a left
// subtree is rotated right until it has none, then freed, its right subtree taking its
// place. Each member is visited a few times, with no search and no rebalancing (the
// 65,535 removals from a full library took more time than writing it).
void free_members(Member* root) {
  while (root != nullptr) {
    if (root->left != nullptr) {
      Member* left = root->left;
      root->left = left->right;
      left->right = root;
      root = left;
      continue;
    }
    Member* right = root->right;
    free_member(root);
    root = right;
  }
}

}  // namespace

void discard_members(MemberTree& tree) {
  if (tree.block == nullptr || tree.member_count != tree.block_members) free_members(tree.root);
  release_large_block(tree.block);
  tree = MemberTree{nullptr, 0, nullptr, 0};
}

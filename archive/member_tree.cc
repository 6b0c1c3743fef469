// The height-balanced member tree: lookup, insertion and removal with the rotations
// that keep every balance within -1..+1.
#include "archive/member_tree.h"

#include <cstdlib>

MemberTree member_tree = {nullptr, 0};

int compare_members(const Member* a, const Member* b) {
  const unsigned char* x = reinterpret_cast<const unsigned char*>(a->entry.name);
  const unsigned char* y = reinterpret_cast<const unsigned char*>(b->entry.name);
  // Bounded by the field, so that a name without its terminator is never read past.
  for (int i = 0; i < MEMBER_NAME_SIZE; ++i) {
    if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    if (x[i] == '\0') return 0;
  }
  return 0;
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
  free(member->source_path);
  free(member);
}

#include "archive/member_tree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Members for one test, zeroed, with stable addresses.
class Pool {
 public:
  Member* make(const std::string& name) {
    members_.emplace_back();
    Member* member = &members_.back();
    *member = Member{};
    strncpy(member->entry.name, name.c_str(), MEMBER_NAME_SIZE - 1);
    return member;
  }

 private:
  std::deque<Member> members_;
};

// The tree as text: name(left,right), a leaf as its name alone.
std::string shape(const Member* member) {
  if (member == nullptr) return "";
  std::string text = member->entry.name;
  if (member->left == nullptr && member->right == nullptr) return text;
  return text + "(" + shape(member->left) + "," + shape(member->right) + ")";
}

int height(const Member* member) {
  if (member == nullptr) return 0;
  return 1 + std::max(height(member->left), height(member->right));
}

// Every balance equals height(right) - height(left) and lies in -1..+1; returns the
// height, or -1 after a failure.
int check_balances(const Member* member) {
  if (member == nullptr) return 0;
  int left = check_balances(member->left);
  int right = check_balances(member->right);
  if (left < 0 || right < 0) return -1;
  EXPECT_EQ(right - left, member->balance) << member->entry.name;
  EXPECT_LE(std::abs(right - left), 1) << member->entry.name;
  if (member->balance != right - left || std::abs(right - left) > 1) return -1;
  return 1 + std::max(left, right);
}

void collect(const Member* member, std::vector<std::string>& names) {
  if (member == nullptr) return;
  collect(member->left, names);
  names.push_back(member->entry.name);
  collect(member->right, names);
}

// The tree holds exactly `expected`, in ascending order, balanced.
void expect_valid(const Member* root, const std::set<std::string>& expected) {
  std::vector<std::string> names;
  collect(root, names);
  EXPECT_EQ(std::vector<std::string>(expected.begin(), expected.end()), names);
  EXPECT_GE(check_balances(root), 0);
}

Member* build(Pool& pool, const std::vector<std::string>& order) {
  Member* root = nullptr;
  for (const std::string& name : order) tree_insert(pool.make(name), &root, compare_members);
  return root;
}

TEST(CompareMembers, ByteOrderOfUnsignedCharacters) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"a.prg", "a_b.prg", -1},  // '.' sorts before '_'
      {"1.prg", "a.prg", -1},    // digits before letters
      {"a", "ab", -1},           // a beginning is the smaller
      {"ab", "a", 1},           {"", "a", -1}, {"prog.prg", "prog.prg", 0},
      {"\xE9.prg", "z.prg", 1},  // bytes from 128 up sort after ASCII
      {"B.PRG", "a.prg", -1},
  };
  Pool pool;
  for (const Case& c : cases) {
    int order = compare_members(pool.make(c.a), pool.make(c.b));
    EXPECT_EQ(c.sign, (order > 0) - (order < 0)) << c.a << " " << c.b;
  }
}

// Raw name fields: the first difference or the first terminator decides, in the
// first eight bytes or in the last six, and whatever follows a terminator is not
// looked at.
TEST(CompareMembers, FirstDifferenceOrTerminatorDecidesAnywhereInTheField) {
  struct Case {
    const char* a;  // 14 bytes each
    const char* b;
    int sign;
  };
  const Case cases[] = {
      {"abcdefghij.kl\0", "abcdefghij.km\0", -1},  // last byte before the terminator
      {"abcdefghijklmn", "abcdefghijklmo", -1},    // the field's very last byte
      {"abcdefghijklmn", "abcdefghijklmn", 0},     // no terminator at all
      {"abcdefgh\0zzzzz", "abcdefgh\0aaaaa", 0},   // the terminator ends the second half
      {"abc\0zzzzzzzzzz", "abc\0aaaaaaaaaa", 0},   // and the first
      {"abcdefgi\0\0\0\0\0", "abcdefgh\0\0\0\0\0", 1},
      {"abcdefgh\0\0\0\0\0", "abcdefgha\0\0\0\0", -1},   // a beginning of the other
      {"abcdefgh\xE9\0\0\0\0", "abcdefghz\0\0\0\0", 1},  // unsigned bytes
      {"\x80\0\0\0\0\0\0\0\0\0\0\0\0", "\x7F\0\0\0\0\0\0\0\0\0\0\0\0", 1},
      {"\0bcdefghijklmn", "\0zzzzzzzzzzzzz", 0},
      {"a\x01\0\0\0\0\0\0\0\0\0\0\0", "a\0\x01\0\0\0\0\0\0\0\0\0\0", 1},
  };
  for (const Case& c : cases) {
    Member a = {}, b = {};
    memcpy(a.entry.name, c.a, MEMBER_NAME_SIZE);
    memcpy(b.entry.name, c.b, MEMBER_NAME_SIZE);
    int forward = compare_members(&a, &b);
    int backward = compare_members(&b, &a);
    EXPECT_EQ(c.sign, (forward > 0) - (forward < 0)) << c.a << " " << c.b;
    EXPECT_EQ(-c.sign, (backward > 0) - (backward < 0)) << c.b << " " << c.a;
  }
}

TEST(CompareMembers, ReadsNoFurtherThanTheNameField) {
  Pool pool;
  Member* a = pool.make("");
  Member* b = pool.make("");
  memset(a->entry.name, 'x', MEMBER_NAME_SIZE);
  memset(b->entry.name, 'x', MEMBER_NAME_SIZE);
  a->entry.type = 1;  // the field after the name differs, and must not count
  EXPECT_EQ(0, compare_members(a, b));
}

TEST(MemberTree, ShapesAfterInsertion) {
  struct Case {
    std::vector<std::string> order;
    const char* shape;
  };
  const Case cases[] = {
      {{"a", "b", "c", "d", "e", "f", "g"}, "d(b(a,c),f(e,g))"},
      {{"a", "b", "c"}, "b(a,c)"},  // single rotations, both ways
      {{"c", "b", "a"}, "b(a,c)"},
      {{"a", "c", "b"}, "b(a,c)"},  // double rotations, both ways
      {{"c", "a", "b"}, "b(a,c)"},
      {{"d", "b", "f", "a", "c", "e", "g"}, "d(b(a,c),f(e,g))"},
  };
  for (const Case& c : cases) {
    Pool pool;
    Member* root = build(pool, c.order);
    EXPECT_EQ(c.shape, shape(root));
    expect_valid(root, std::set<std::string>(c.order.begin(), c.order.end()));
  }
}

TEST(MemberTree, InsertionReportsGrowth) {
  Pool pool;
  Member* root = nullptr;
  EXPECT_EQ(1, tree_insert(pool.make("b"), &root, compare_members));
  EXPECT_EQ(1, tree_insert(pool.make("a"), &root, compare_members));
  EXPECT_EQ(0, tree_insert(pool.make("c"), &root, compare_members));  // fills the gap
  EXPECT_EQ(0, tree_insert(pool.make("b"), &root, compare_members));  // already there
  EXPECT_EQ("b(a,c)", shape(root));
}

TEST(MemberTree, ShapesAfterRemoval) {
  struct Case {
    std::vector<std::string> order;
    const char* removed;
    const char* shape;
    int shorter;
  };
  const Case cases[] = {
      // Two children: the in-order predecessor takes the place.
      {{"d", "b", "f", "a", "c", "e", "g"}, "d", "c(b(a,),f(e,g))", 0},
      // The predecessor three steps down, every level rebalanced on the way up.
      {{"e", "b", "g", "a", "c", "f", "h", "d"}, "e", "d(b(a,c),g(f,h))", 1},
      // The rotations that only a removal needs: the sibling is balanced.
      {{"b", "a", "d", "c", "e"}, "a", "d(b(,c),e)", 0},
      {{"d", "b", "e", "a", "c"}, "e", "b(a,d(c,))", 0},
      // Double rotations on removal.
      {{"b", "a", "d", "c"}, "a", "c(b,d)", 1},
      {{"d", "b", "e", "c"}, "e", "c(b,d)", 1},
      // A leaf, and members with one child.
      {{"b", "a", "c"}, "c", "b(a,)", 0},
      {{"b", "a"}, "b", "a", 1},
      {{"a", "b"}, "a", "b", 1},
      {{"a"}, "a", "", 1},
  };
  for (const Case& c : cases) {
    Pool pool;
    Member* root = build(pool, c.order);
    Member* key = pool.make(c.removed);
    EXPECT_EQ(c.shorter, tree_remove(key, &root, compare_members)) << c.removed;
    EXPECT_EQ(c.shape, shape(root)) << c.removed;
    std::set<std::string> left(c.order.begin(), c.order.end());
    left.erase(c.removed);
    expect_valid(root, left);
  }
}

TEST(MemberTree, RemovingAnAbsentNameChangesNothing) {
  Pool pool;
  Member* root = build(pool, {"d", "b", "f", "a", "c", "e", "g"});
  for (const char* absent : {"", "0", "bb", "h", "d.prg"}) {
    EXPECT_EQ(0, tree_remove(pool.make(absent), &root, compare_members)) << absent;
    EXPECT_EQ("d(b(a,c),f(e,g))", shape(root));
  }
  Member* empty = nullptr;
  EXPECT_EQ(0, tree_remove(pool.make("a"), &empty, compare_members));
  EXPECT_EQ(nullptr, empty);
}

TEST(MemberTree, FindGivesTheTreesMemberOfExactlyThatName) {
  Pool pool;
  Member* root = build(pool, {"m", "c", "x", "a.prg", "a_b.prg"});
  Member* key = pool.make("a_b.prg");
  Member* found = tree_find(key, root, compare_members);
  ASSERT_NE(nullptr, found);
  EXPECT_NE(key, found);
  EXPECT_STREQ("a_b.prg", found->entry.name);
  for (const char* absent : {"a", "a.pr", "z", ""})
    EXPECT_EQ(nullptr, tree_find(pool.make(absent), root, compare_members)) << absent;
  EXPECT_EQ(nullptr, tree_find(key, nullptr, compare_members));
}

// Long random mixes of insertions and removals against a sorted reference: order,
// balances and the reported height changes must hold after every step.
TEST(MemberTree, RandomMixesKeepEveryInvariant) {
  const std::string alphabet = "ab._9\xE9";
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    Pool pool;
    Member* root = nullptr;
    std::set<std::string> reference;
    auto random_name = [&] {
      std::string name;
      for (int i = 1 + static_cast<int>(random() % 4); i > 0; --i)
        name += alphabet[random() % alphabet.size()];
      return name;
    };
    for (int step = 0; step < 6000; ++step) {
      std::string name = random_name();
      int before = height(root);
      std::string shape_before = shape(root);
      // Insertions outweigh removals early, so the tree grows and shrinks again.
      bool insert = random() % 100 < (step < 3000 ? 65u : 35u);
      bool present = reference.count(name) != 0;
      if (insert) {
        int taller = tree_insert(pool.make(name), &root, compare_members);
        if (present) {
          EXPECT_EQ(shape_before, shape(root));
        }
        EXPECT_EQ(height(root) > before, taller == 1) << name;
        reference.insert(name);
      } else {
        Member* found = tree_find(pool.make(name), root, compare_members);
        EXPECT_EQ(present, found != nullptr) << name;
        // Either a separate key or the member itself.
        const Member* key = found != nullptr && step % 2 ? found : pool.make(name);
        int shorter = tree_remove(key, &root, compare_members);
        EXPECT_EQ(height(root) < before, shorter == 1) << name;
        if (!present) {
          EXPECT_EQ(shape_before, shape(root));
        }
        EXPECT_EQ(nullptr, tree_find(pool.make(name), root, compare_members));
        reference.erase(name);
      }
      expect_valid(root, reference);
      if (HasFailure()) return;
    }
  }
}

TEST(MemberTree, FreeMemberTakesItsSourcePath) {
  Member* member = static_cast<Member*>(calloc(1, sizeof(Member)));
  member->source_path = static_cast<char*>(malloc(16));
  free_member(member);  // the leak checker of the sanitizer build watches this
  free_member(nullptr);
}

}  // namespace

/*
 * Exercises an index that keeps entries in numbered slots and links them into an unbalanced binary
 * tree ordered by a key function, with equal keys on the lesser side. The small tests build trees
 * from a few names and check single links, since the slot number that Add returns is also what
 * nodes store as links. The large tests feed the same keys and operations to two indexes, one with
 * ordered insertion switched off as the reference, and require identical links in both. The rest
 * covers key comparison, ownership, the slot limit and the node array underneath.
 */
#include <gtest/gtest.h>

#include "engine/SortedIndex.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Counts destroyed NameEntry objects across the whole test program. Plain TEST cases add to it
// without resetting it, so only tests on the fixture, whose SetUp zeroes it, can compare it with a
// fixed number.
int gDeleted = 0;

struct NameEntry : TrackedObject {
    // snprintf cuts the text to 31 bytes plus the terminator, so longer names that agree in their
    // first 31 bytes become equal keys.
    explicit NameEntry(const char* n, int tag_ = 0) : tag(tag_) { std::snprintf(name, sizeof name, "%s", n); }
    ~NameEntry() { ++gDeleted; }
    char name[32];
    int tag;
};
// The key borrows the entry's own buffer, so it is valid only while the entry lives, and changing
// the name of a linked entry would leave its node in the wrong place.
IndexKey KeyOfName(const NameEntry& e) {
    return {e.name, nullptr, 0};
}
using NameIndex = EntryIndex<NameEntry, &KeyOfName>;

struct NumberedEntry : TrackedObject {
    NumberedEntry(const char* n, int32_t number_) : number(number_) { std::snprintf(name, sizeof name, "%s", n); }
    char name[32];
    int32_t number;
};
// The number decides only between entries whose names compare equal.
IndexKey KeyOfNameNumber(const NumberedEntry& e) {
    return {e.name, nullptr, e.number};
}
// With both names null in each key, the names always tie and the number alone sets the order.
IndexKey KeyOfNumber(const NumberedEntry& e) {
    return {nullptr, nullptr, e.number};
}

class SortedIndexTest : public ::testing::Test {
protected:
    void SetUp() override { gDeleted = 0; }

    // Hands the new entry to the index, which deletes it later, and returns the slot it got: 0 for
    // the first, then counting up, even after a removal.
    int Add(const char* name, int tag = 0) { return index.Add(new NameEntry(name, tag)); }
    // Dereferences without a check, so the slot must exist in the node array; a link has to be
    // compared with kIndexNone before it is passed in.
    const IndexNode& Node(int i) const { return *index.Nodes().At(i); }

    // Every linked node is reached once from the root, its parent link points
    // back and an in-order walk never goes down in key order.
    void ExpectValidTree(int expectedLinked) const {
        std::vector<std::string> order;
        int reached = 0;
        Walk(index.Root(), kIndexNone, order, reached, 0);
        EXPECT_EQ(reached, expectedLinked);
        // Starting at 1 leaves nothing to compare for an empty or single-node tree. Neighbours may
        // be equal, because duplicates are allowed.
        for (size_t k = 1; k < order.size(); ++k)
            EXPECT_LE(CompareNoCase(order[k - 1].c_str(), order[k].c_str()), 0) << order[k - 1] << " > " << order[k];
    }

    NameIndex index;

private:
    // Visits the lesser side, the node itself, then the greater side, so names arrive in key
    // order. The caller passes the slot it came from, which each node's parent link is checked
    // against.
    void Walk(uint16_t n, uint16_t parent, std::vector<std::string>& order, int& reached, int depth) const {
        if (IsIndexNone(n)) return;
        // A fatal assertion returns only from this call, which is enough to end the descent here.
        // The bound also fails a sound tree more than 64 levels deep, so this check suits small
        // trees and not the long sorted runs further down.
        ASSERT_LT(depth, 64) << "cycle in the tree";
        // Must come before Node(n), which would otherwise read past the array on a corrupt link.
        ASSERT_LT(n, index.Nodes().Count());
        EXPECT_EQ(Node(n).parent, parent) << "node " << n;
        EXPECT_EQ(Node(n).entry, n);
        Walk(Node(n).lesserOrEqual, n, order, reached, depth + 1);
        order.push_back(index.EntryAt(n)->name);
        ++reached;
        Walk(Node(n).greater, n, order, reached, depth + 1);
    }
};

TEST(CompareNoCaseTest, FoldsOnlyAsciiLettersToLowerCase) {
    struct Case {
        const char* a;
        const char* b;
        // Only the sign is compared, so CompareNoCase is free to return any positive or negative
        // number.
        int sign;
    } cases[] = {
        {"abc", "ABC", 0},
        {"abc", "abd", -1},
        {"ab", "abc", -1},
        {"", "a", -1},
        {nullptr, "", 0},
        {"b", nullptr, 1},
        // Folding to lower case puts '_' (0x5F) before the letters.
        {"Body_", "BodyA", -1},
        {"[", "a", -1},
        // Bytes above 127 are not folded.
        {"\xE9", "\xC9", 1},
    };
    for (const Case& c : cases) {
        const int r = CompareNoCase(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
    }
    // Five bytes are equal once case is folded, and the rest of LIGHTNING is not looked at. In the
    // next check "ligh" ends within those five bytes, which counts as a difference.
    EXPECT_EQ(CompareNoCaseN("light", "LIGHTNING", 5), 0);
    EXPECT_NE(CompareNoCaseN("light", "ligh", 5), 0);
}

TEST_F(SortedIndexTest, EmptyIndexFindsNothing) {
    EXPECT_EQ(index.Find("a"), -1);
    EXPECT_EQ(index.Root(), kIndexNone);
    // EntryAt answers null for a slot out of range, so the -1 of a failed Find can be passed
    // straight to it.
    EXPECT_EQ(index.EntryAt(-1), nullptr);
    EXPECT_EQ(index.EntryAt(0), nullptr);
}

// Traces one duplicate: "B" in slot 3 equals "b" at the root and goes to the lesser side, meets
// "a" there, is greater, and so becomes the greater child of slot 1 and not a direct child of the
// root.
TEST_F(SortedIndexTest, ShapeFollowsInsertionAndEqualKeysGoLesserSide) {
    ASSERT_EQ(Add("b"), 0);
    ASSERT_EQ(Add("a"), 1);
    ASSERT_EQ(Add("c"), 2);
    ASSERT_EQ(Add("B"), 3);

    EXPECT_EQ(index.Root(), 0);
    EXPECT_EQ(Node(0).lesserOrEqual, 1);
    EXPECT_EQ(Node(0).greater, 2);
    EXPECT_EQ(Node(1).greater, 3);
    EXPECT_EQ(Node(3).parent, 1);
    EXPECT_EQ(Node(2).parent, 0);
    EXPECT_EQ(Node(0).parent, kIndexNone);

    for (const char* b : {"b", "B"})
        EXPECT_EQ(index.Find(b), 0) << b;
    EXPECT_EQ(index.Find("A"), 1);
    EXPECT_EQ(index.Find("C"), 2);
    EXPECT_EQ(index.Find("d"), -1);
    ExpectValidTree(4);
}

// Each further "k" goes to the lesser side of the one before, giving the chain 0, 1, 2. A search
// from the root meets the earliest one first.
TEST_F(SortedIndexTest, EqualKeysChainAndTheEarliestLinkedIsFound) {
    for (int tag = 0; tag < 3; ++tag)
        Add("k", tag);
    EXPECT_EQ(Node(0).lesserOrEqual, 1);
    EXPECT_EQ(Node(1).lesserOrEqual, 2);
    EXPECT_EQ(index.Find("K"), 0);

    // Slot 0 has only a lesser child, which takes over as root, so the next oldest duplicate
    // becomes the one that is found.
    index.Remove(0);
    EXPECT_EQ(index.Find("k"), 1);
    EXPECT_EQ(index.Root(), 1);
    EXPECT_EQ(Node(1).parent, kIndexNone);
}

TEST_F(SortedIndexTest, RemovingALeafClearsOnlyItsParentsLink) {
    for (const char* n : {"m", "d", "t", "a"})
        Add(n);
    // Remove unlinks the node but keeps its slot and entry. That is why Count still says 4 below
    // while only 3 nodes are reachable.
    index.Remove(3);
    EXPECT_EQ(Node(1).lesserOrEqual, kIndexNone);
    EXPECT_EQ(index.Find("a"), -1);
    EXPECT_EQ(index.Find("m"), 0);
    EXPECT_EQ(index.Find("d"), 1);
    EXPECT_EQ(index.Find("t"), 2);
    EXPECT_EQ(index.Count(), 4);
    ExpectValidTree(3);
}

TEST_F(SortedIndexTest, RemovingANodeWithOneChildPromotesThatChild) {
    // d has only a lesser child a; t has only a greater child w.
    for (const char* n : {"m", "d", "t", "a", "w"})
        Add(n);

    // Both directions have to be rewritten: m's lesser link now names a in slot 3, and a's parent
    // link names m in slot 0.
    index.Remove(1);
    EXPECT_EQ(Node(0).lesserOrEqual, 3);
    EXPECT_EQ(Node(3).parent, 0);

    index.Remove(2);
    EXPECT_EQ(Node(0).greater, 4);
    EXPECT_EQ(Node(4).parent, 0);

    ExpectValidTree(3);
    for (const char* n : {"m", "a", "w"})
        EXPECT_NE(index.Find(n), -1) << n;
}

// Slots are m 0, d 1, t 2, a 3, g 4, r 5 and w 6. With m gone, d becomes the root, and t with its
// children hangs under g. Everything below t is greater than everything below d, so the order
// holds without any rebalancing.
TEST_F(SortedIndexTest, RemovingTheRootHangsTheGreaterSubtreeUnderTheRightmostLesserNode) {
    // m: lesser subtree d (a, g), greater subtree t (r, w).
    for (const char* n : {"m", "d", "t", "a", "g", "r", "w"})
        Add(n);

    index.Remove(0);
    EXPECT_EQ(index.Root(), 1);
    EXPECT_EQ(Node(1).parent, kIndexNone);
    EXPECT_EQ(Node(4).greater, 2) << "g, the greatest of the lesser subtree, takes t";
    EXPECT_EQ(Node(2).parent, 4);
    ExpectValidTree(6);
    for (const char* n : {"a", "d", "g", "r", "t", "w"})
        EXPECT_NE(index.Find(n), -1) << n;
    EXPECT_EQ(index.Find("m"), -1);
}

TEST_F(SortedIndexTest, RemovingANodeThatIsNotLinkedChangesNothing) {
    for (const char* n : {"m", "d", "t"})
        Add(n);
    index.Remove(1);
    // A copy and not a reference, since a reference would follow any change to the node and the
    // comparisons below would pass regardless.
    const IndexNode rootBefore = Node(0);

    // A second removal, and a slot past the end, must not touch the tree.
    index.Remove(1);
    // Slots 0 to 2 exist, so 7 lies outside the array and must be ignored.
    index.Remove(7);
    EXPECT_EQ(index.Root(), 0);
    EXPECT_EQ(Node(0).greater, rootBefore.greater);
    EXPECT_EQ(Node(0).lesserOrEqual, rootBefore.lesserOrEqual);
    EXPECT_EQ(index.Find("t"), 2);
}

TEST_F(SortedIndexTest, ReplacingKeepsTheIndexAndDestroysTheOldEntry) {
    for (const char* n : {"m", "d", "t", "a"})
        Add(n);
    // "A" equals the old key "a" without case, so the slot still answers the same search; the tag
    // of 7 shows that the entry itself was exchanged.
    ASSERT_TRUE(index.Replace(3, new NameEntry("A", 7)));
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(index.Find("a"), 3);
    EXPECT_EQ(index.EntryAt(3)->tag, 7);
    EXPECT_EQ(index.Count(), 4);
    ExpectValidTree(4);

    // A new key under an old index moves the node to its new place.
    ASSERT_TRUE(index.Replace(1, new NameEntry("z")));
    // Slot 1 had a below it. Taking d out lifts a to m's lesser side, and z then goes past m and t
    // to the far greater end, all under the same slot number.
    EXPECT_EQ(index.Find("d"), -1);
    EXPECT_EQ(index.Find("z"), 1);
    ExpectValidTree(4);

    auto* stray = new NameEntry("x");
    // Slots end at 3. A refused Replace does not take the entry over, so the caller still has to
    // delete it.
    EXPECT_FALSE(index.Replace(4, stray));
    delete stray;
}

TEST_F(SortedIndexTest, ReleasedSlotIsNulledZeroedAndNotReused) {
    for (const char* n : {"m", "d", "t"})
        Add(n);
    // Unlike Remove, Release also destroys the entry. The slot stays empty for good, so a slot
    // number held elsewhere cannot come to mean a different entry: the next Add gets 3 and not 1.
    index.Release(1);
    EXPECT_EQ(gDeleted, 1);
    EXPECT_EQ(index.EntryAt(1), nullptr);
    EXPECT_TRUE(Node(1).IsFree());
    EXPECT_FALSE(index.IsLinked(1));
    EXPECT_EQ(index.Find("d"), -1);
    EXPECT_EQ(Add("d"), 3);
    EXPECT_EQ(index.Find("d"), 3);
    ExpectValidTree(3);
}

TEST_F(SortedIndexTest, InsertRefusesALinkedNodeOrAnEmptySlot) {
    Add("m");
    Add("d");
    EXPECT_FALSE(index.Insert(1)) << "linking twice would make a cycle";
    index.Release(1);
    // The slot exists but holds no entry any more, so there is no key to place it by. The two
    // calls after it try slots outside the range.
    EXPECT_FALSE(index.Insert(1));
    EXPECT_FALSE(index.Insert(-1));
    EXPECT_FALSE(index.Insert(5));
    ExpectValidTree(1);
}

TEST_F(SortedIndexTest, OwnedEntriesDieWithTheIndexUnownedOnesDoNot) {
    {
        // The inner scope makes the index die before the count is checked.
        NameIndex owning;
        owning.Add(new NameEntry("a"));
        owning.Add(new NameEntry("b"));
    }
    EXPECT_EQ(gDeleted, 2);

    // Lives on the stack, so an index that deleted it would corrupt memory; the second index must
    // be told so before it gets the entry.
    NameEntry kept("c");
    {
        NameIndex lending;
        lending.SetOwnsEntries(false);
        lending.Add(&kept);
        lending.Clear();
        EXPECT_EQ(lending.Find("c"), -1);
        // Adding again after Clear shows that the index stays usable and that Clear keeps the
        // ownership setting, as the destructor must leave this entry alone too.
        lending.Add(&kept);
    }
    EXPECT_EQ(gDeleted, 2);
}

TEST(SortedIndexKeysTest, NameNumberKeysCompareNamesWithoutCaseThenNumbers) {
    EntryIndex<NumberedEntry, &KeyOfNameNumber> maps;
    // Added in the order 1, 0, -3, so each new entry goes to the lesser side of the last one. The
    // mixed spellings in the searches show that case plays no part.
    maps.Add(new NumberedEntry("map", 1));
    maps.Add(new NumberedEntry("map", 0));
    maps.Add(new NumberedEntry("Map", -3));
    EXPECT_EQ(maps.FindNameNumber("Map", 1), 0);
    EXPECT_EQ(maps.FindNameNumber("MAP", 0), 1);
    EXPECT_EQ(maps.FindNameNumber("map", -3), 2);
    EXPECT_EQ(maps.FindNameNumber("map", 2), -1);
    EXPECT_EQ(maps.Nodes().At(0)->lesserOrEqual, 1) << "map 0 sorts before map 1";
    EXPECT_EQ(maps.Nodes().At(1)->lesserOrEqual, 2) << "negative numbers sort below";
}

// Holds bare pointers without copying, which works here because the names are string literals that
// live as long as the program.
struct Pair : TrackedObject {
    const char* a;
    const char* b;
};
IndexKey KeyOfPair(const Pair& p) {
    return {p.a, p.b, 0};
}

TEST(SortedIndexKeysTest, PairKeysCompareTheFirstNameFirst) {
    EntryIndex<Pair, &KeyOfPair> tables;
    // The empty braces initialise the TrackedObject base, which comes first in aggregate
    // initialisation.
    tables.Add(new Pair{{}, "GunDataTable", "guns.dat"});
    tables.Add(new Pair{{}, "GunDataTable", "modguns.dat"});
    // "zzz.dat" is greater than "guns.dat", yet this entry goes to the root's lesser side, because
    // the first names already differ and the second ones are not consulted.
    tables.Add(new Pair{{}, "AmmoDataTable", "zzz.dat"});
    EXPECT_EQ(tables.Find(IndexKey{"gundatatable", "GUNS.DAT", 0}), 0);
    EXPECT_EQ(tables.Find(IndexKey{"GunDataTable", "modguns.dat", 0}), 1);
    EXPECT_EQ(tables.Find(IndexKey{"AmmoDataTable", "zzz.dat", 0}), 2);
    EXPECT_EQ(tables.Nodes().At(0)->lesserOrEqual, 2);
}

TEST(SortedIndexKeysTest, ShortKeysAreSigned) {
    EntryIndex<NumberedEntry, &KeyOfNumber> menu;
    menu.Add(new NumberedEntry("", 3));
    // Read as an unsigned 16-bit number, -5 would be 65531 and land on the greater side of 3.
    menu.Add(new NumberedEntry("", -5));
    EXPECT_EQ(menu.FindByShortKey(-5), 1);
    EXPECT_EQ(menu.FindByShortKey(3), 0);
    EXPECT_EQ(menu.Nodes().At(0)->lesserOrEqual, 1);
}

// Bit-reversed numbers keep the unbalanced tree shallow enough to fill.
int32_t Reversed16(int32_t i) {
    // Moves bit b to bit 15 - b: 1 becomes 32768, 2 becomes 16384 and 3 becomes 49152. Each number
    // splits a gap left by earlier ones, so 65535 insertions reach about 17 levels, where
    // ascending numbers would make a list.
    int32_t r = 0;
    for (int b = 0; b < 16; ++b)
        r |= ((i >> b) & 1) << (15 - b);
    return r;
}

TEST(SortedIndexLimitTest, RefusesTheEntryThatWouldTakeTheNoneLink) {
    EntryIndex<NumberedEntry, &KeyOfNumber> big;
    // Fills slots 0 to 65534. The next slot would be 65535, which a 16-bit link could not tell
    // from the none link.
    for (int32_t i = 0; i < kIndexMaxEntries; ++i)
        ASSERT_EQ(big.Add(new NumberedEntry("", Reversed16(i))), i);
    EXPECT_EQ(big.Find(IndexKey{nullptr, nullptr, Reversed16(65534)}), 65534);

    // Add refuses this one and does not take ownership, hence the delete at the end.
    auto* extra = new NumberedEntry("", Reversed16(65535));
    EXPECT_EQ(big.Add(extra), -1);
    EXPECT_EQ(big.Count(), kIndexMaxEntries);
    EXPECT_EQ(big.Find(IndexKey{nullptr, nullptr, Reversed16(65535)}), -1);
    delete extra;
}

TEST(SortedIndexStaticRemoveTest, UnlinksInATreeKeptOutsideAnIndex) {
    // A resource-table style tree: 0 at the root, 1 lesser with 2 greater under it, 3 greater.
    IndexNodeArray nodes(20);
    uint16_t root = 0;
    // The arguments are entry, parent, greater and lesserOrEqual, in that order. The root
    // therefore has 3 on its greater side and 1 on its lesser side.
    nodes.SetAt(0, IndexNode(0, kIndexNone, 3, 1));
    nodes.SetAt(1, IndexNode(1, 0, 2, kIndexNone));
    nodes.SetAt(2, IndexNode(2, 1, kIndexNone, kIndexNone));
    nodes.SetAt(3, IndexNode(3, 0, kIndexNone, kIndexNone));

    // The root is passed by reference because removing slot 0 must change it. Slot 1 moves up, and
    // slot 3 goes under slot 2, the rightmost node of the lesser subtree.
    SortedIndex::Remove(root, nodes, 0);
    EXPECT_EQ(root, 1);
    EXPECT_EQ(nodes.At(1)->parent, kIndexNone);
    EXPECT_EQ(nodes.At(2)->greater, 3);
    EXPECT_EQ(nodes.At(3)->parent, 2);

    // A free node of four zeros is never unlinked.
    nodes.SetAt(4, IndexNode());
    // Taken as links, the zeros would all name slot 0, so acting on them would alter nodes that
    // have nothing to do with slot 4.
    SortedIndex::Remove(root, nodes, 4);
    EXPECT_EQ(root, 1);
    EXPECT_EQ(nodes.At(1)->greater, 2);
}

TEST(IndexNodeArrayTest, AppendGrowsByTheGrowingStep) {
    IndexNodeArray nodes(20);
    nodes.Append(IndexNode::Unlinked(0));
    EXPECT_EQ(nodes.Capacity(), 20);
    // The 21st node no longer fits in 20. The step has grown to 40 by then, giving a capacity of
    // 20 + 40 = 60.
    for (uint16_t i = 1; i < 21; ++i)
        nodes.Append(IndexNode::Unlinked(i));
    EXPECT_EQ(nodes.Capacity(), 60);
    EXPECT_EQ(nodes.GrowStep(), 40);
    EXPECT_EQ(nodes.Count(), 21);
    for (uint16_t i = 0; i < 21; ++i)
        EXPECT_EQ(nodes.At(i)->entry, i);
}

TEST(IndexNodeArrayTest, SetAtPastTheEndLeavesFreeNodesInTheGap) {
    IndexNodeArray nodes(20);
    // Writing slot 100 of an empty array makes the count 101, and slots 0 to 99, which were never
    // set, have to read as free.
    nodes.SetAt(100, IndexNode::Unlinked(100));
    EXPECT_EQ(nodes.Capacity(), 120);
    EXPECT_EQ(nodes.Count(), 101);
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(nodes.At(i)->IsFree()) << i;

    // Clearing with false drops the count but keeps the 120 slots allocated.
    nodes.Clear(false);
    EXPECT_EQ(nodes.Count(), 0);
    nodes.SetAt(5, IndexNode::Unlinked(5));
    EXPECT_TRUE(nodes.At(0)->IsFree());
    EXPECT_EQ(nodes.Capacity(), 120);

    // A negative slot is ignored, so the count stays at the 6 that slot 5 gave it.
    nodes.SetAt(-1, IndexNode::Unlinked(1));
    EXPECT_EQ(nodes.Count(), 6);
}

TEST(IndexNodeArrayTest, GrowingKeepsTheNodes) {
    IndexNodeArray nodes(2);
    nodes.Append(IndexNode(1, 2, 3, 4));
    // Unlike Append, this adds exactly the number asked for: 2 + 10 = 12.
    nodes.GrowBy(10);
    EXPECT_EQ(nodes.Capacity(), 12);
    // Fetched after the growth, so the test does not depend on the storage staying in place.
    const IndexNode* n = nodes.At(0);
    EXPECT_EQ(n->entry, 1);
    EXPECT_EQ(n->parent, 2);
    EXPECT_EQ(n->greater, 3);
    EXPECT_EQ(n->lesserOrEqual, 4);
    EXPECT_TRUE(nodes.At(1)->IsFree());
}

// Keys drawn by one rule, and how often (per mille) an operation other than Add comes.
struct OrderCase {
    const char* name;
    int keys;
    int (*keyAt)(int step, std::mt19937& random);
    // With 300, rolls 0 to 299 out of 1000 choose another operation and the rest add; with 0 each
    // step adds.
    int changesPerMille;
    // Names are the stem and the key; with mixedCase every other name made has its stem in capitals.
    const char* stem = "key_";
    bool mixedCase = false;
};

int RandomKey(int, std::mt19937& random) {
    return static_cast<int>(random() % 100000);
}
// The number is turned into text and compared as text, so key_10 falls before key_9; names ascend
// only among numbers with equally many digits.
int SortedKey(int step, std::mt19937&) {
    return step;
}
int ReverseKey(int step, std::mt19937&) {
    return 100000 - step;
}
int FewKeys(int, std::mt19937& random) {
    return static_cast<int>(random() % 4);
}
// Runs of ascending keys that restart lower, as several sorted sections would.
int SortedRuns(int step, std::mt19937&) {
    // Step 299 gives 897 and step 300 gives 1, then 4 and 7, so each run falls between the numbers
    // of the earlier ones.
    return (step % 300) * 3 + step / 300;
}
// A shuffled start, then keys in order: the tree turns into a list part of the way through.
int RandomThenSorted(int step, std::mt19937& random) {
    return step < 1500 ? static_cast<int>(random() % 100000) : 100000 + step;
}

// Compares slot by slot and link by link, which is stricter than equal search results: two trees
// of different shape could still find the same entries. The assertions leave only this function,
// so callers must check HasFatalFailure themselves.
void ExpectSameTree(const NameIndex& ordered, const NameIndex& walked, const char* name, int step) {
    ASSERT_EQ(ordered.Root(), walked.Root()) << name << " step " << step;
    ASSERT_EQ(ordered.Nodes().Count(), walked.Nodes().Count()) << name << " step " << step;
    for (int32_t n = 0; n < walked.Nodes().Count(); ++n) {
        const IndexNode& a = *ordered.Nodes().At(n);
        const IndexNode& b = *walked.Nodes().At(n);
        ASSERT_TRUE(a.entry == b.entry && a.parent == b.parent && a.greater == b.greater &&
                    a.lesserOrEqual == b.lesserOrEqual)
            << name << " step " << step << " node " << n;
    }
}

TEST(SortedIndexOrderedInsertTest, BuildsTheTreeTheWalkBuilds) {
    const OrderCase cases[] = {
        {"random", 3000, &RandomKey, 0},
        {"sorted", 3000, &SortedKey, 0},
        {"reverse", 3000, &ReverseKey, 0},
        {"equal keys", 2000, &FewKeys, 0},
        {"sorted runs", 3000, &SortedRuns, 0},
        {"random with changes", 3000, &RandomKey, 300},
        {"sorted with changes", 3000, &SortedKey, 300},
        {"equal keys with changes", 2000, &FewKeys, 400},
        {"sorted runs with changes", 3000, &SortedRuns, 200},
        {"random then sorted", 3000, &RandomThenSorted, 0},
        {"random, names sharing a long stem", 3000, &RandomKey, 0, "a_stem_longer_than_sixteen_"},
        {"equal keys, names sharing a long stem", 2000, &FewKeys, 400, "a_stem_longer_than_sixteen_"},
        {"random, names differing in case", 3000, &RandomKey, 300, "Key_", true},
        {"equal keys, names differing in case", 2000, &FewKeys, 0, "Mixed_Case_Stem_That_Runs_Long_", true},
    };
    for (const OrderCase& c : cases) {
        // A fixed seed makes each case repeat exactly, so a reported step can be reached again.
        std::mt19937 random(77);
        NameIndex ordered;
        NameIndex walked;
        // This index finds each place by walking down from the root and serves as the reference.
        walked.SetOrderedInsert(false);
        ASSERT_TRUE(ordered.OrderedInsert());
        int names = 0;
        // Counts its calls and may change the spelling each time, so a name must be made once and
        // then given to both indexes.
        auto name = [&c, &names](int key) {
            std::string stem = c.stem;
            if (c.mixedCase && ++names % 2)
                std::transform(stem.begin(), stem.end(), stem.begin(), [](char ch) { return std::toupper(ch); });
            return stem + std::to_string(key);
        };
        for (int step = 0; step < c.keys; ++step) {
            const int32_t count = walked.Count();
            const int roll = static_cast<int>(random() % 1000);
            // The count includes removed and released slots, so the operations below also meet
            // nodes that are unlinked or empty.
            const int32_t slot = count ? static_cast<int32_t>(random() % count) : 0;
            // An empty index has no slot to work on, so an Add is forced whatever the roll says.
            if (roll >= c.changesPerMille || count == 0) {
                const std::string key = name(c.keyAt(step, random));
                // Each index owns its entries, so each needs an object of its own; sharing one
                // would delete it twice.
                ASSERT_EQ(ordered.Add(new NameEntry(key.c_str(), step)), walked.Add(new NameEntry(key.c_str(), step)));
            } else if (roll % 5 == 0) {
                ordered.Remove(slot);
                walked.Remove(slot);
            } else if (roll % 5 == 1) {
                // Put back a node that a removal took out (or refuse a linked one).
                ASSERT_EQ(ordered.Insert(slot), walked.Insert(slot));
            } else if (roll % 5 == 2) {
                ordered.Release(slot);
                walked.Release(slot);
            } else if (roll % 5 == 3) {
                const std::string key = name(c.keyAt(step, random));
                ASSERT_EQ(ordered.Replace(slot, new NameEntry(key.c_str(), step)),
                          walked.Replace(slot, new NameEntry(key.c_str(), step)));
            } else if (roll % 100 == 4) {
                // Kept rare, at rolls 4, 104, 204 and so on, since it throws away the tree built
                // so far.
                ordered.Clear();
                walked.Clear();
            } else {
                // Switching back on rebuilds the list from a tree grown by walking.
                ordered.SetOrderedInsert(false);
                const std::string key = name(c.keyAt(step, random));
                ASSERT_EQ(ordered.Add(new NameEntry(key.c_str(), step)), walked.Add(new NameEntry(key.c_str(), step)));
                ordered.SetOrderedInsert(true);
            }
            ExpectSameTree(ordered, walked, c.name, step);
            if (HasFatalFailure()) return;
            // Drawn by the same rule as the keys, so it may hit or miss; either way both indexes
            // must give the same slot, even among duplicates.
            const std::string probe = name(c.keyAt(step, random));
            ASSERT_EQ(ordered.Find(probe.c_str()), walked.Find(probe.c_str())) << c.name << " step " << step;
        }
    }
}

} // namespace

namespace {

// Names of 1 to 20 bytes from the bytes around the folded range and above 127,
// so that prefixes of up to 16 bytes and the folding within them are put to the test.
std::string EdgeName(std::mt19937& random) {
    // A brace list has no terminating zero, so sizeof gives exactly the number of letters and no
    // zero byte can cut a name short.
    static const char alphabet[] = {'@', 'A', 'M', 'Z', '[', '`', 'a', 'm', 'z', '{', '0', '\xC1', '\xDA', '\xE1'};
    std::string name(1 + random() % 20, ' ');
    for (char& c : name)
        c = alphabet[random() % sizeof alphabet];
    return name;
}

TEST(SortedIndexOrderedInsertTest, NamesDifferingAnywhereInTheirFirstSixteenBytesOrderAsTheyCompare) {
    std::mt19937 random(5);
    NameIndex ordered;
    NameIndex walked;
    walked.SetOrderedInsert(false);
    for (int step = 0; step < 3000; ++step) {
        const std::string key = EdgeName(random);
        ASSERT_EQ(ordered.Add(new NameEntry(key.c_str(), step)), walked.Add(new NameEntry(key.c_str(), step)));
    }
    // One comparison at the end is enough to show a misplaced key, as its links stay in the tree.
    ExpectSameTree(ordered, walked, "edge bytes", 3000);
}

// What happens to a batch part of the way through, at the given step.
enum class Interruption { None, Look, Find, Replace, Remove, Clear };

struct BatchCase {
    const char* name;
    int keys;
    std::string (*keyAt)(int step, std::mt19937& random);
    Interruption interruption = Interruption::None;
    // Zero means no interruption, since the loop acts only on steps above 0.
    int at = 0;
    bool treeBefore = false; // a walked entry before the batch begins
};

std::string RandomName(int, std::mt19937& random) {
    return "key_" + std::to_string(random() % 100000);
}
// Starting at 100000 keeps six digits throughout, so the order as text is the order of the
// numbers.
std::string SortedName(int step, std::mt19937&) {
    return "key_" + std::to_string(100000 + step);
}
std::string ReverseName(int step, std::mt19937&) {
    return "key_" + std::to_string(200000 - step);
}
// Without case, "same" is a prefix of the other name, so a comparison that stopped at the shorter
// length would take them for equal.
std::string FewNames(int, std::mt19937& random) {
    return random() % 2 ? "same" : "SAME_but_longer_than_sixteen";
}
std::string LongStemNames(int, std::mt19937& random) {
    return "a_stem_longer_than_sixteen_" + std::to_string(random() % 500);
}
std::string EdgeNames(int, std::mt19937& random) {
    return EdgeName(random);
}

TEST(SortedIndexBatchTest, LinksTheTreeTheWalkBuilds) {
    const BatchCase cases[] = {
        {"random", 3000, &RandomName},
        {"sorted", 3000, &SortedName},
        {"reverse", 3000, &ReverseName},
        {"equal keys", 1000, &FewNames},
        {"long stem", 3000, &LongStemNames},
        {"edge bytes", 3000, &EdgeNames},
        {"looked at half way", 2000, &RandomName, Interruption::Look, 1000},
        {"found half way", 2000, &FewNames, Interruption::Find, 700},
        {"replaced half way", 2000, &RandomName, Interruption::Replace, 1000},
        {"removed half way", 2000, &SortedName, Interruption::Remove, 1500},
        {"cleared half way", 2000, &RandomName, Interruption::Clear, 900},
        {"begun on a tree", 2000, &RandomName, Interruption::None, 0, true},
    };
    for (const BatchCase& c : cases) {
        std::mt19937 random(31);
        NameIndex batched;
        NameIndex walked;
        walked.SetOrderedInsert(false);
        if (c.treeBefore) {
            ASSERT_EQ(batched.Add(new NameEntry("first")), walked.Add(new NameEntry("first")));
        }
        batched.BeginBatch();
        for (int step = 0; step < c.keys; ++step) {
            // Each interruption hits the batch while it is open, and adding goes on afterwards
            // without a second BeginBatch.
            if (step == c.at && step > 0) {
                switch (c.interruption) {
                case Interruption::None:
                    break;
                case Interruption::Look:
                    // Reading the root and the nodes must show the entries added so far, although
                    // EndBatch has not been called.
                    ExpectSameTree(batched, walked, c.name, step);
                    break;
                case Interruption::Find: {
                    // Drawn once for both indexes, because a second draw would give another name
                    // and shift the random sequence.
                    const std::string probe = c.keyAt(step, random);
                    ASSERT_EQ(batched.Find(probe.c_str()), walked.Find(probe.c_str())) << c.name;
                    break;
                }
                case Interruption::Replace:
                    // At step 1000 this is slot 500, an entry added earlier in the same batch.
                    ASSERT_TRUE(batched.Replace(step / 2, new NameEntry("replaced")));
                    ASSERT_TRUE(walked.Replace(step / 2, new NameEntry("replaced")));
                    break;
                case Interruption::Remove:
                    batched.Remove(step / 3);
                    walked.Remove(step / 3);
                    break;
                case Interruption::Clear:
                    // Slot numbers start again at 0 in both indexes, which the Add comparison
                    // below confirms.
                    batched.Clear();
                    walked.Clear();
                    break;
                }
            }
            const std::string key = c.keyAt(step, random);
            ASSERT_EQ(batched.Add(new NameEntry(key.c_str(), step)), walked.Add(new NameEntry(key.c_str(), step)));
        }
        batched.EndBatch();
        ExpectSameTree(batched, walked, c.name, c.keys);
        // Adding after the batch walks on from the tree it left.
        for (int step = 0; step < 200; ++step) {
            const std::string key = c.keyAt(step, random);
            ASSERT_EQ(batched.Add(new NameEntry(key.c_str())), walked.Add(new NameEntry(key.c_str())));
        }
        ExpectSameTree(batched, walked, c.name, c.keys + 200);
        if (HasFatalFailure()) return;
    }
}

} // namespace

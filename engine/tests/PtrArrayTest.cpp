/*
 * Checks an array of untyped pointers: how its capacity grows, how entries move on insertion and
 * removal, and who deletes the elements. What deletion means is left to the derived class through
 * DeleteElement, and whether it happens on destruction depends on the ownership flag. Most of the
 * growth and index checks use an array that only notes deletions, so made-up pointers can be
 * stored in it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/PtrArray.h"

namespace {

// A plain array whose deletions are only counted.
class CountingArray : public PtrArray {
public:
    explicit CountingArray(int32_t step) : PtrArray(step) {}
    ~CountingArray() override {
        // This can't be left to the base destructor: once that runs, a virtual call no longer
        // reaches the DeleteElement of this class.
        if (OwnsElements()) Clear(true);
    }
    void DeleteElement(void* element) override { deleted.push_back(element); }
    std::vector<void*> deleted;
};

// Gives a recognizable pointer value that must not be dereferenced. P(0) is null on the usual
// platforms.
void* P(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

// Keeps the number of live objects in the caller's variable, which must outlive them. The
// destructor is virtual, so deletion through a base pointer counts correctly.
struct Counted {
    explicit Counted(int& alive) : alive_(alive) { ++alive_; }
    virtual ~Counted() { --alive_; }
    int& alive_;
};

} // namespace

TEST(PtrArray, AddGrowsTheCapacityByTheDoublingStep) {
    CountingArray a(20);
    std::vector<int32_t> capacities;
    for (int i = 0; i < 2000; ++i) {
        int32_t before = a.Capacity();
        EXPECT_EQ(a.Add(P(i + 1)), i);
        if (a.Capacity() != before) capacities.push_back(a.Capacity());
    }
    // The numbers fit a step that grows by the old capacity at each reallocation: step 20 + 20
    // gives 40 and capacity 60, then 40 + 60 gives 100 and capacity 160.
    EXPECT_EQ(capacities, (std::vector<int32_t>{20, 60, 160, 420, 1100, 2880}));
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(a.At(i), P(i + 1));
}

TEST(PtrArray, TheTwentyFirstAddMakesTheStepForty) {
    CountingArray a(20);
    for (int i = 0; i < 21; ++i)
        a.Add(P(1));
    EXPECT_EQ(a.Capacity(), 60);
    EXPECT_EQ(a.GrowStep(), 40);
}

TEST(PtrArray, AGrowStepBelowOneBecomesOne) {
    // With a step of 0 or less the array could not grow, so the constructor raises it to 1.
    for (int32_t step : {0, -5}) {
        CountingArray a(step);
        EXPECT_EQ(a.GrowStep(), 1);
        a.Add(P(1));
        EXPECT_EQ(a.Capacity(), 1) << step;
    }
}

TEST(PtrArray, AnEmptiedArrayStartsAgainWithSmallSteps) {
    CountingArray a(20);
    for (int i = 0; i < 200; ++i)
        a.Add(P(1));
    // After 200 adds the capacity is 420 and the step 260. The first add after emptying uses a
    // step of 4, neither that large one nor the 20 given to the constructor.
    ASSERT_GT(a.GrowStep(), 128);
    a.Reset(true);
    a.Add(P(1));
    EXPECT_EQ(a.GrowStep(), 4);
    EXPECT_EQ(a.Capacity(), 4);
}

TEST(PtrArray, InsertAtMovesLaterEntriesUp) {
    CountingArray a(2);
    a.Add(P(1));
    a.Add(P(3));
    // The two adds have filled the capacity of 2, so this insertion has to reallocate as well as
    // shift.
    a.InsertAt(P(2), 1);
    a.InsertAt(P(0), 0);
    ASSERT_EQ(a.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(a.At(i), P(i));
}

TEST(PtrArray, InsertAtPastTheCountAppends) {
    CountingArray a(20);
    a.Add(P(1));
    // Index 10 is past the single entry. Unlike SetAt, the insertion leaves no gap and puts the
    // pointer at index 1.
    a.InsertAt(P(2), 10);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.At(1), P(2));
}

TEST(PtrArray, RemoveTakesOnlyTheFirstEqualEntry) {
    CountingArray a(20);
    for (uintptr_t v : {1, 2, 1, 3})
        a.Add(P(v));
    a.Remove(P(1));
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.At(0), P(2));
    EXPECT_EQ(a.At(1), P(1));
    EXPECT_EQ(a.IndexOf(P(3)), 2);
    a.Remove(P(9));
    EXPECT_EQ(a.Count(), 3);
    // Removing takes the entry out of the array but does not delete what it points to.
    EXPECT_TRUE(a.deleted.empty());
}

TEST(PtrArray, RemoveAtOutsideTheEntriesIsIgnored) {
    CountingArray a(20);
    a.Add(P(1));
    // Index 1 equals the count, the first index that is out of range.
    a.RemoveAt(1);
    a.RemoveAt(-1);
    EXPECT_EQ(a.Count(), 1);
    a.RemoveAt(0);
    EXPECT_EQ(a.Count(), 0);
}

TEST(PtrArray, IndexOfAnAbsentPointerIsMinusOne) {
    CountingArray a(20);
    EXPECT_EQ(a.IndexOf(P(1)), -1);
    a.Add(P(1));
    EXPECT_EQ(a.IndexOf(P(1)), 0);
}

TEST(PtrArray, SetAtFarPastTheEndGrowsToStepPlusIndex) {
    CountingArray a(20);
    a.SetAt(500, P(7));
    // A write past the capacity allocates index plus step, 500 + 20. The step itself stays at 20,
    // unlike with Add.
    EXPECT_EQ(a.Capacity(), 520);
    EXPECT_EQ(a.Count(), 501);
    EXPECT_EQ(a.GrowStep(), 20);
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(a.At(i), nullptr) << i;
    EXPECT_EQ(a.At(500), P(7));
}

TEST(PtrArray, SetAtPastTheCountNullsStaleEntriesBetween) {
    CountingArray a(20);
    for (int i = 0; i < 5; ++i)
        a.Add(P(9));
    // Shrinking leaves the old pointers in storage behind the count. SetAt(4) takes those places
    // back into use and has to null 1 to 3 first, or P(9) would show up again.
    a.SetSize(1);
    a.SetAt(4, P(4));
    EXPECT_EQ(a.Count(), 5);
    EXPECT_EQ(a.At(0), P(9));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(a.At(i), nullptr) << i;
}

TEST(PtrArray, SetSizeThenSetAtWithinKeepsTheSize) {
    CountingArray a(20);
    a.Add(P(1));
    a.SetSize(10);
    EXPECT_EQ(a.Count(), 10);
    EXPECT_EQ(a.At(9), nullptr);
    a.SetAt(5, P(5));
    EXPECT_EQ(a.Count(), 10);
    // Beyond the capacity of 20, SetSize allocates exactly what is asked and carries the entries
    // over. Shrinking later keeps all 40 places.
    a.SetSize(40);
    EXPECT_EQ(a.Capacity(), 40);
    EXPECT_EQ(a.At(0), P(1));
    EXPECT_EQ(a.At(5), P(5));
    a.SetSize(2);
    EXPECT_EQ(a.Count(), 2);
    EXPECT_EQ(a.Capacity(), 40);
    EXPECT_TRUE(a.deleted.empty());
}

TEST(PtrArray, AddArrayReallocatesToCapacityPlusN) {
    CountingArray a(20);
    a.Add(P(1));
    void* more[] = {P(2), P(3)};
    // There is room for two more in the 20 places, yet the capacity still goes up by the number
    // added. Adding none changes nothing.
    a.AddArray(more, 2);
    EXPECT_EQ(a.Capacity(), 22);
    EXPECT_EQ(a.GrowStep(), 20);
    ASSERT_EQ(a.Count(), 3);
    EXPECT_EQ(a.At(2), P(3));
    a.AddArray(more, 0);
    EXPECT_EQ(a.Capacity(), 22);
}

TEST(PtrArray, ClearDeletesEveryEntryAndResetDeletesNone) {
    CountingArray a(20);
    a.Add(P(1));
    a.Add(nullptr);
    a.Reset(false);
    EXPECT_TRUE(a.deleted.empty());
    EXPECT_EQ(a.Capacity(), 20);
    a.Add(P(1));
    a.Add(nullptr);
    a.Clear(true);
    // Null entries are handed to DeleteElement too, so an override has to cope with null.
    EXPECT_EQ(a.deleted, (std::vector<void*>{P(1), nullptr}));
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Capacity(), 0);
    EXPECT_EQ(a.Data(), nullptr);
}

TEST(ObjectPtrArray, DeletesItsElementsOnlyWhenOwning) {
    int alive = 0;
    {
        ObjectPtrArray<Counted> owning(20);
        owning.SetOwnsElements(true);
        owning.Add(new Counted(alive));
        owning.Add(nullptr);
        owning.Add(new Counted(alive));
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
    Counted kept(alive);
    {
        ObjectPtrArray<Counted> borrowing(20);
        // Ownership is off unless it is switched on. This array holds the address of a local
        // object, which must not be deleted.
        borrowing.Add(&kept);
    }
    EXPECT_EQ(alive, 1);
}

TEST(WeakPtrArray, ClearingLeavesTheElementsAlone) {
    int alive = 0;
    Counted a(alive), b(alive);
    {
        WeakPtrArray weak(4);
        weak.SetOwnsElements(true);
        weak.Add(&a);
        weak.Add(&b);
        weak.Clear(true);
        EXPECT_EQ(weak.Count(), 0);
        // Added again so that the destructor also meets an entry, with the ownership flag set.
        // Both objects are locals and must survive it.
        weak.Add(&a);
    }
    EXPECT_EQ(alive, 2);
}

TEST(BlockPtrArray, FreesItsBlocksWhenCleared) {
    size_t before = GetAllocatedBytes();
    BlockPtrArray blocks(20);
    blocks.Add(TrackedNew(64));
    // A null between two blocks must not stop the clearing or upset the byte count.
    blocks.Add(nullptr);
    blocks.Add(TrackedNew(32));
    blocks.Clear(true);
    EXPECT_EQ(GetAllocatedBytes(), before);
}

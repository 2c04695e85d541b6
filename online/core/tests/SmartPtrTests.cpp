/*
 * Checks the counting rules of an intrusive smart pointer, using a probe object that reports its
 * own deletion. Each test sets up holders, assigns, moves or clears them, and reads the deletion
 * counter after each step that matters. The counters are declared before the holders, so they are
 * still alive when a holder going out of scope deletes its probe.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "online/core/RefCount.h"
#include "online/core/SmartPtr.h"
#include "platform/constants.h"
#include "platform/threads.h"

namespace QenAPI {
namespace {

// Tells when and where it was deleted; may hold another probe.
class Probe : public RefCount {
public:
    explicit Probe(std::atomic<int>& deletions, std::atomic<uint32_t>* deletedOn = nullptr)
        : deletions_(deletions), deletedOn_(deletedOn) {}
    ~Probe() override {
        ++deletions_;
        if (deletedOn_) *deletedOn_ = plat::GetCurrentThreadId();
    }
    // Released after the destructor body has run, so deleting a probe also drops the one it holds.
    SmartPtr<Probe> next;

private:
    std::atomic<int>& deletions_;
    std::atomic<uint32_t>* deletedOn_;
};

TEST(SmartPtr, ObjectNeverHeldIsNotDeletedUntilItsFirstHolderLetsGo) {
    std::atomic<int> deletions{0};
    // A new object has no holder yet. Only taking it into a SmartPtr starts the counting that can
    // delete it.
    auto* probe = new Probe(deletions);
    EXPECT_EQ(deletions, 0);
    {
        SmartPtr<Probe> holder(probe);
        SmartPtr<Probe> copy = holder;
        holder = nullptr;
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(SmartPtr, SelfAssignmentChangesNoCount) {
    std::atomic<int> deletions{0};
    SmartPtr<Probe> holder(new Probe(deletions));
    SmartPtr<Probe>& alias = holder;
    holder = alias;       // the same holder
    holder = alias.get(); // the pointer it already holds
    // A move that emptied its source after taking the pointer would leave the holder null here.
    holder = std::move(alias);
    ASSERT_TRUE(holder);
    EXPECT_EQ(deletions, 0);
    // Had any of those released before adding, the one reference would be gone.
    holder = nullptr;
    EXPECT_EQ(deletions, 1);
}

TEST(SmartPtr, AssigningAnObjectOnlyTheOldOneKeptAliveKeepsItAlive) {
    std::atomic<int> parentDeleted{0}, childDeleted{0};
    SmartPtr<Probe> holder(new Probe(parentDeleted));
    holder->next = new Probe(childDeleted);

    // The child's only reference sits inside the parent. The assignment has to add its own before
    // it releases the parent, or the child would be deleted along with it.
    holder = holder->next.get();
    EXPECT_EQ(parentDeleted, 1);
    EXPECT_EQ(childDeleted, 0);
    holder = nullptr;
    EXPECT_EQ(childDeleted, 1);
}

TEST(SmartPtr, AssigningAHolderFromTheOldObjectKeepsItAlive) {
    std::atomic<int> parentDeleted{0}, childDeleted{0};
    SmartPtr<Probe> holder(new Probe(parentDeleted));
    holder->next = new Probe(childDeleted);

    holder = holder->next; // the source holder dies with the old object
    EXPECT_EQ(parentDeleted, 1);
    EXPECT_EQ(childDeleted, 0);
}

TEST(SmartPtr, ConvertsToABaseHolderSharingTheReference) {
    std::atomic<int> deletions{0};
    SmartPtr<RefCount> base;
    {
        SmartPtr<Probe> derived(new Probe(deletions));
        base = derived;
        // The move empties derived and hands its reference on, so moved and base now hold one
        // each. When the block ends, base alone keeps the probe alive.
        SmartPtr<RefCount> moved(std::move(derived));
        EXPECT_FALSE(derived);
        EXPECT_TRUE(moved == base);
    }
    EXPECT_EQ(deletions, 0);
    base = nullptr;
    EXPECT_EQ(deletions, 1);
}

TEST(SmartPtr, ReleaseOfTheLastReferenceOnAnotherThreadDeletesThere) {
    std::atomic<int> deletions{0};
    std::atomic<uint32_t> deletedOn{0};
    std::atomic<uint32_t> workerId{0};
    // Holds the worker back until this thread has let go, which makes the worker's release the
    // last one.
    plat::Event mainDropped(false, false);
    plat::Event workerDone(false, false);

    SmartPtr<Probe> mine(new Probe(deletions, &deletedOn));
    SmartPtr<Probe> theirs = mine; // only the worker touches it from here on
    plat::Thread worker;
    ASSERT_TRUE(worker.Start([&theirs, &mainDropped, &workerDone, &workerId] {
        workerId = plat::GetCurrentThreadId();
        mainDropped.Wait(20000);
        theirs = nullptr;
        workerDone.Set();
    }));
    // Must precede mainDropped.Set(), or the worker could release first and the deletion would
    // happen on this thread.
    mine = nullptr;
    EXPECT_EQ(deletions, 0);
    mainDropped.Set();
    ASSERT_EQ(workerDone.Wait(20000), plat::WAIT_OBJECT_0);
    worker.Join();

    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(deletedOn.load(), workerId.load());
    EXPECT_NE(deletedOn.load(), plat::GetCurrentThreadId());
}

} // namespace
} // namespace QenAPI

/*
 * Checks the base resource class through a subclass that adds only a type name: serials, name
 * storage, locking, loading and the frame stamp. The fixture resets the engine globals and the
 * serial counter before each test, because serials are drawn from one shared counter and would
 * otherwise depend on the tests run earlier. Tests control the stamp by setting the global frame
 * number before the call that is to record it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/EngineGlobals.h"
#include "engine/GResource.h"

namespace {

// Nothing but the base behaviour.
class PlainResource : public GResource {
public:
    explicit PlainResource(const char* name = "plain") : GResource(name) {}
    const char* TypeName() const override { return "plain"; }
};

class ResourceBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetEngineGlobals();
        GResource::ResetSerialCounter();
    }
    void TearDown() override { ResetEngineGlobals(); }
};

} // namespace

TEST_F(ResourceBaseTest, SerialsRunFrom1To65535ThenWrapTo1AndNeverGive0) {
    // This temporary uses up serial 1, so the loop starts at 2.
    EXPECT_EQ(PlainResource().serial, 1);
    uint16_t last = 1;
    for (int i = 2; i <= 65535; ++i) {
        PlainResource r;
        ASSERT_NE(r.serial, 0);
        ASSERT_EQ(r.serial, last + 1);
        last = r.serial;
    }
    EXPECT_EQ(last, 65535);
    // A 16-bit counter would step from 65535 to 0. That value is skipped, and the count goes on at
    // 1.
    EXPECT_EQ(PlainResource().serial, 1);
    EXPECT_EQ(PlainResource().serial, 2);
}

TEST_F(ResourceBaseTest, NamesAreKeptUpTo31Characters) {
    const std::string s31(31, 'n');
    // The last name has 40 characters and keeps 31: the 26 letters and the digits 0 to 4. A null
    // name is stored as an empty one.
    const struct {
        const char* given;
        std::string kept;
    } cases[] = {
        {"texture1", "texture1"},
        {"", ""},
        {nullptr, ""},
        {s31.c_str(), s31},
        {"abcdefghijklmnopqrstuvwxyz0123456789ABCD", "abcdefghijklmnopqrstuvwxyz01234"},
    };
    for (const auto& c : cases) {
        PlainResource r(c.given);
        EXPECT_EQ(std::string(r.name), c.kept) << (c.given ? c.given : "(null)");
    }
}

TEST_F(ResourceBaseTest, ANewResourceIsUnloadedUnlockedAndStampedWithTheFrame) {
    // Set before the resource is made, since the constructor takes the stamp.
    gEngineGlobals->frameNumber = 77;
    PlainResource r;
    EXPECT_FALSE(r.IsLoaded());
    EXPECT_EQ(r.lockCount, 0);
    EXPECT_EQ(r.lastUsedFrame, 77u);
}

TEST_F(ResourceBaseTest, LockLoadsStampsAndCountsAndLocksNest) {
    PlainResource r;
    gEngineGlobals->frameNumber = 500;
    EXPECT_EQ(r.Lock(), 1);
    EXPECT_TRUE(r.IsLoaded());
    EXPECT_EQ(r.lastUsedFrame, 500u);
    gEngineGlobals->frameNumber = 501;
    // The resource is loaded already, yet the second lock still renews the stamp.
    EXPECT_EQ(r.Lock(), 2);
    EXPECT_EQ(r.lastUsedFrame, 501u);
    EXPECT_EQ(r.Unlock(), 1);
    EXPECT_EQ(r.Unlock(), 0);
    // Unlocking never unloads.
    EXPECT_TRUE(r.IsLoaded());
}

TEST_F(ResourceBaseTest, UnlockAtZeroReturns0AndChangesNothing) {
    PlainResource r;
    EXPECT_EQ(r.Unlock(), 0);
    EXPECT_EQ(r.lockCount, 0);
}

TEST_F(ResourceBaseTest, UnloadLeavesALockedResourceLoaded) {
    PlainResource r;
    r.Lock();
    // Ignored while the lock count is 1; the same call works once the count is back to 0.
    r.Unload();
    EXPECT_TRUE(r.IsLoaded());
    r.Unlock();
    r.Unload();
    EXPECT_FALSE(r.IsLoaded());
}

TEST_F(ResourceBaseTest, EnsureLoadedLoadsOnceAndStampsEveryUse) {
    PlainResource r;
    gEngineGlobals->frameNumber = 10;
    r.EnsureLoaded();
    EXPECT_TRUE(r.IsLoaded());
    gEngineGlobals->frameNumber = 11;
    r.EnsureLoaded();
    EXPECT_EQ(r.lastUsedFrame, 11u);
}

TEST_F(ResourceBaseTest, TheBaseMemoryUsageIsZeroInBothCounts) {
    PlainResource r;
    r.Load();
    // Starts at a value other than 0 to show that the call writes the second count itself.
    uint32_t second = 1234;
    EXPECT_EQ(r.MemoryUsage(second), 0u);
    EXPECT_EQ(second, 0u);
}

/*
 * Checks a reference-counted list of server addresses that refuses duplicates, is shuffled once,
 * and can move an entry to its end. The pending shuffle is the state to watch: it is set after
 * addresses are added, and either MarkShuffled or the first CopyServerList clears it. Tests that
 * expect an exact order therefore fix the clock or call MarkShuffled before copying.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/Memory.h"
#include "online/core/ServerContext.h"
#include "online/core/SmartPtr.h"
#include "platform/system.h"

namespace QenAPI {
namespace {

TEST(ServerContextTest, ListsEachAddressOnceInTheOrderAdded) {
    SmartPtr<ServerContext> context(new ServerContext);
    // The higher address goes in first, so a sorted list would fail the order check below.
    EXPECT_TRUE(context->AddAddress(IPAddr(0x0A000002u, 80)));
    EXPECT_TRUE(context->AddAddress(IPAddr(0x0A000001u, 80)));
    EXPECT_FALSE(context->AddAddress(IPAddr(0x0A000002u, 80)));
    const std::vector<IPAddr> addresses = context->GetAddresses();
    ASSERT_EQ(addresses.size(), 2u);
    EXPECT_EQ(addresses[0], IPAddr(0x0A000002u, 80));
    EXPECT_TRUE(context->ShufflePending());
    context->MarkShuffled();
    EXPECT_FALSE(context->ShufflePending());
}

// Second 1000 of the calendar clock shuffles S1, S2, S3 to S2, S3, S1.
TEST(ServerContextTest, FirstCopyShufflesOnceWithTheClockSeededGenerator) {
    // Must come before the first copy, because the shuffle takes its seed from this clock.
    plat::headless::SetWallClock(1000);
    const IPAddr s1(0x0A000001u, 80), s2(0x0A000002u, 80), s3(0x0A000003u, 80);
    SmartPtr<ServerContext> context(new ServerContext);
    for (const IPAddr& a : {s1, s2, s3})
        context->AddAddress(a);
    // Starts with an entry to show that copying replaces the contents of the target.
    std::vector<IPAddr> copy{s1};
    context->CopyServerList(copy);
    EXPECT_EQ(copy, (std::vector<IPAddr>{s2, s3, s1}));
    EXPECT_FALSE(context->ShufflePending());
    plat::headless::SetWallClock(1001); // later copies keep the order
    context->CopyServerList(copy);
    EXPECT_EQ(copy, (std::vector<IPAddr>{s2, s3, s1}));
    plat::headless::ClearWallClock();
}

TEST(ServerContextTest, MoveToEndReordersAndIgnoresUnknownAddresses) {
    const IPAddr s1(0x0A000001u, 80), s2(0x0A000002u, 80), s3(0x0A000003u, 80);
    SmartPtr<ServerContext> context(new ServerContext);
    for (const IPAddr& a : {s1, s2, s3})
        context->AddAddress(a);
    // Without this the copy below would shuffle, and its order would say nothing about MoveToEnd.
    context->MarkShuffled();
    context->MoveToEnd(s1);
    context->MoveToEnd(IPAddr(0x0A000009u, 80));
    std::vector<IPAddr> copy;
    context->CopyServerList(copy);
    EXPECT_EQ(copy, (std::vector<IPAddr>{s2, s3, s1}));
    EXPECT_FALSE(context->AddAddress(s1)); // the index follows the move
    EXPECT_FALSE(context->AddAddress(IPAddr()));
}

TEST(ServerContextTest, LastReleaseFreesTheContext) {
    for (int addresses : {0, 3}) {
        const size_t before = GetAllocatedBytes();
        {
            SmartPtr<ServerContext> context(new ServerContext);
            for (int i = 0; i < addresses; ++i) {
                IPAddr named;
                named.SetKeepHostName(true);
                // Ports 1000 to 1002 keep the three entries distinct, so none is turned away as a
                // duplicate.
                named.SetHostPort("127.0.0.1", static_cast<uint16_t>(1000 + i));
                context->AddAddress(named);
            }
            // A second holder, so the context has to survive the first release and go with the
            // last.
            SmartPtr<ServerContext> second = context;
            EXPECT_GT(GetAllocatedBytes(), before);
        }
        EXPECT_EQ(GetAllocatedBytes(), before) << addresses;
    }
}

} // namespace
} // namespace QenAPI

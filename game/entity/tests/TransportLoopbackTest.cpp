/*
 * Tests a loopback link that puts a copy of each sent message straight into an inbox of the same
 * process, then the shared base of the transports: reference count, byte rate and reported limits.
 * A transport starts with one reference for its creator, and the last Release deletes it. The
 * fixture opens its link on the target's inbox before each test and releases it afterwards. Tests
 * that touch the clock or the network setup put them back at their end.
 */
#include <gtest/gtest.h>

#include "NetTestSupport.h"
#include "game/entity/LoopbackTransport.h"
#include "game/entity/TransportComposites.h"
#include "platform/headless.h"

namespace {

class LoopbackTest : public ::testing::Test {
protected:
    void SetUp() override { link->Open(&target.inbox); }
    // Release gives back the creator's only reference and so deletes the link; a plain delete
    // would go round the count. The target is still alive at this point, as members are destroyed
    // after TearDown.
    void TearDown() override { link->Release(); }

    RecordingTarget target;
    LoopbackTransport* link = new LoopbackTransport;
};

TEST_F(LoopbackTest, ASendArrivesAsACopyInTheTargetsInbox) {
    auto message = MakeMessage(3, 10, 0, 8, Bytes({'h', 'i'}));
    EXPECT_EQ(link->Send(*message, kSendDatagram), 1);
    ASSERT_EQ(target.inbox.Count(), 1);
    const NetMessage* copy = target.inbox.At(0);
    // The inbox holds an object of its own, so the sender's message may be destroyed after Send.
    EXPECT_NE(copy, message.get());
    EXPECT_EQ(copy->sequence, 3);
    EXPECT_EQ(copy->payload.Size(), 2u);
    EXPECT_TRUE(copy->IsFromThisProcess());
}

TEST_F(LoopbackTest, ASendAfterCloseGivesZeroAndNothingArrives) {
    link->Close();
    auto message = MakeMessage(3, 10, 0, 8, {});
    EXPECT_EQ(link->Send(*message, kSendStream), 0);
    EXPECT_EQ(target.inbox.Count(), 0);
    EXPECT_FALSE(link->IsOpen());
    // Poll gives 0 on a closed link and 1 on an open one, as the next test shows.
    EXPECT_EQ(link->Poll(target.inbox), 0);
}

TEST_F(LoopbackTest, ReportsAnUnlimitedReliableLink) {
    EXPECT_EQ(link->GetStreamThreshold(), 0u);
    EXPECT_EQ(link->MaxMessageSize(), 999999999u);
    EXPECT_EQ(link->MaxDatagramSize(), 999999999u);
    EXPECT_TRUE(link->IsReliable());
    EXPECT_EQ(link->GetUpdateInterval(), 0u);
    EXPECT_TRUE(link->IsInProcess());
    EXPECT_EQ(link->Poll(target.inbox), 1);
    EXPECT_EQ(link->Broadcast(*MakeMessage(1, 10, 0, 8, {})), 1);
}

// Counts its own destruction.
class CountedTransport : public LoopbackTransport {
public:
    // The counter is held by reference and written in the destructor, so it must outlive the
    // transport.
    explicit CountedTransport(int& deletions) : deletions_(deletions) {}
    ~CountedTransport() override { ++deletions_; }

private:
    int& deletions_;
};

TEST(TransportRefTest, TheLastReleaseDeletesTheTransport) {
    int deletions = 0;
    auto* transport = new CountedTransport(deletions);
    {
        // The holder adds a reference to the creator's, hence 2. After the creator's Release the
        // holder has the last one, and the end of the block deletes the transport.
        TransportRef<NetTransport> holder(transport);
        EXPECT_EQ(transport->RefCount(), 2);
        EXPECT_EQ(transport->Release(), 1); // the creator lets go
    }
    EXPECT_EQ(deletions, 1);
}

TEST(TransportCountTest, BytesOfOneSecondBecomeTheRateWhenTheNextWindowStarts) {
    plat::headless::FreezeClock(5000);
    LoopbackTransport link;
    link.CountBytes(100);
    plat::headless::AdvanceTime(999);
    // At 999 ms the window is still open, so the 150 bytes counted so far do not show as a rate.
    link.CountBytes(50);
    EXPECT_EQ(link.GetBytesPerSecond(), 0u);
    plat::headless::AdvanceTime(1);
    // At 1000 ms this call closes the window with 100 + 50 = 150. Its own 7 bytes belong to the
    // new window.
    link.CountBytes(7);
    EXPECT_EQ(link.GetBytesPerSecond(), 150u);
    // Ends the frozen time, which would otherwise carry over into later tests.
    plat::headless::Reset();
}

// The values the network transports report, before anything is opened.
TEST(TransportValuesTest, CompositesAndTheirChildrenReportTheNetworkLimits) {
    TestNetSetup setup;
    setup.udpReliable = true;
    // The setup is a local that the transports may use, so the inner block destroys them before it
    // is taken away.
    SetNetSetup(&setup);
    {
        // Adopt takes over the creator's reference. The plain constructor would add a second one
        // that nobody gives back.
        TransportRef<ServerTransport> server = TransportRef<ServerTransport>::Adopt(new ServerTransport);
        TransportRef<ClientTransport> client = TransportRef<ClientTransport>::Adopt(new ClientTransport);
        const NetTransport* all[] = {server.get(),      client.get(),        &server->Datagram(),
                                     &server->Stream(), &client->Datagram(), &client->Stream()};
        for (const NetTransport* t : all) {
            EXPECT_EQ(t->GetStreamThreshold(), 16000u);
            EXPECT_EQ(t->MaxMessageSize(), 256000u);
            EXPECT_EQ(t->MaxDatagramSize(), 512u);
        }
        EXPECT_TRUE(server->Datagram().IsReliable()); // the -udpreliable switch
        EXPECT_TRUE(client->Datagram().IsReliable());
        // The switch makes only the datagram children reliable; the composites and the server's
        // stream are unaffected by it.
        EXPECT_FALSE(server->IsReliable());
        EXPECT_FALSE(client->IsReliable());
        EXPECT_FALSE(server->Stream().IsReliable());
        EXPECT_EQ(server->GetUpdateInterval(), 150u);
        EXPECT_EQ(client->GetUpdateInterval(), 150u);
        EXPECT_EQ(server->Stream().GetUpdateInterval(), 0u);
        // Before anything is opened, sending and polling give 0 and do not fail harder.
        EXPECT_EQ(server->Send(*MakeMessage(1, 10, 0, 8, {}), kSendStream), 0);
        RecordingTarget target;
        EXPECT_EQ(client->Poll(target.inbox), 0);
    }
    SetNetSetup(nullptr);
}

} // namespace

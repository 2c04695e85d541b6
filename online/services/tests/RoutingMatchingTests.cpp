// Which operation an incoming routing message reaches, against a scripted peer.
#include <gtest/gtest.h>

#include "online/services/RoutingDataObjectOps.h"
#include "online/services/RoutingGroupOps.h"
#include "online/services/RoutingMessageOps.h"
#include "online/services/RoutingNotifications.h"
#include "online/services/tests/RoutingTestSupport.h"

namespace QenAPI::test {
namespace {

// Runs a routing connection against a peer that the test scripts by hand, and checks which waiting
// op an incoming message reaches. A test starts ops, waits until they are pending, sends raw
// messages and reads the outcome from a recorder, which keeps finished ops and their statuses in
// order of completion. WaitPending comes before Send because a reply that arrived before its op
// was listed would find nothing to match. DefaultCompletions needs no peer: it looks only at which
// completion an op ends up with once it is added.
class Matching : public RoutingPeerTest {
protected:
    // The status comes before the group, so a message cut after the status no longer says which
    // join it answers.
    static Wire JoinReply(int16_t status, uint16_t group, std::u16string_view text) {
        return Wire::Msg(41).I16(status).U16(group).Wide(text);
    }
    // Carries no group or other id, so two ops waiting for type 66 can't be told apart by its
    // content.
    static Wire StatusReply(int16_t status) { return Wire::Msg(66).I16(status); }
};

// Takes status replies of a derived server; marked for one.
class DerivedProbeOp : public RoutingOp {
public:
    using RoutingOp::RoutingOp;
    // Leaves the reply to the shared status handling, so the number in the message becomes the
    // op's status; that is how -7 reaches the probe.
    WSStatus HandleReply(uint8_t messageType, ReadBuffer& reader) override {
        return HandleStatusReply(messageType, reader);
    }
};

// Both joins wait for message type 41, so only the group number separates them. The reply for 7 is
// sent first, while the join for 5 is older, which shows that an op can decline a reply and stay
// pending.
TEST_F(Matching, ReplyForTheLaterJoinPassesTheEarlierAndFinishesItsOwn) {
    auto done = Recorder();
    connection->JoinGroup(5, u"", u"five?", 0, 0, done);
    connection->JoinGroup(7, u"", u"seven?", 0, 0, done);
    ASSERT_TRUE(WaitPending(2));
    Send(JoinReply(0, 7, u"seven"));
    ASSERT_TRUE(done->WaitFor(1));
    auto* seven = done->Get<RoutingJoinGroupOp>(0);
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->GroupId, 7);
    EXPECT_EQ(seven->Comment, u"seven");
    EXPECT_EQ(connection->PendingCount(), 1u);
    // A refusal names its group too, so it is matched like a success and its status is passed on
    // unchanged.
    Send(JoinReply(WS_RoutingServG2_GroupFull, 5, u"full"));
    ASSERT_TRUE(done->WaitFor(2));
    auto* five = done->Get<RoutingJoinGroupOp>(1);
    EXPECT_EQ(five->GroupId, 5);
    EXPECT_EQ(five->Comment, u"full");
    EXPECT_EQ(done->Status(1), WS_RoutingServG2_GroupFull);
}

// With no group in the message, the join for 5 can't decline it as another's. Being the oldest, it
// takes the message and fails, and the join for 6 must stay pending and still get its own reply.
TEST_F(Matching, ReplyCutAfterItsStatusFailsTheOfferedOpAndLaterMessagesStillMatch) {
    auto done = Recorder();
    connection->JoinGroup(5, u"", u"", 0, 0, done);
    connection->JoinGroup(6, u"", u"", 0, 0, done);
    ASSERT_TRUE(WaitPending(2));
    Send(Wire::Msg(41).I16(0));
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), WS_RoutingOp_ReplyUnpackFailure);
    EXPECT_EQ(done->Get<RoutingJoinGroupOp>(0)->GroupId, 5);
    Send(JoinReply(0, 6, u"ok"));
    ASSERT_TRUE(done->WaitFor(2));
    EXPECT_EQ(done->Status(1), WS_Success);
    EXPECT_EQ(done->Get<RoutingJoinGroupOp>(1)->GroupId, 6);
    EXPECT_EQ(connection->PendingCount(), 0u);
}

TEST_F(Matching, ChatNotificationGoesToItsOwnOpWhileASendChatWaits) {
    auto chats = Recorder();
    auto sent = Recorder();
    connection->SetTypeCompletion(RoutingPeerChatOp::kType, chats);
    // Asking for a status keeps the send pending until a type 66 message arrives, so there is an
    // op the chat could wrongly finish.
    connection->SendChat(u"hi", RoutingSendChatOp::kWantStatus, {2}, sent);
    ASSERT_TRUE(WaitPending(1));
    Send(Wire::Msg(47).U16(2).U16(0).Wide(u"hello").U16(0));
    ASSERT_TRUE(chats->WaitFor(1));
    EXPECT_EQ(chats->Get<RoutingPeerChatOp>(0)->Text, u"hello");
    EXPECT_EQ(sent->Count(), 0u);
    EXPECT_EQ(connection->PendingCount(), 1u);
    Send(StatusReply(0));
    ASSERT_TRUE(sent->WaitFor(1));
    EXPECT_NE(sent->Get<RoutingSendChatOp>(0), nullptr);
    EXPECT_EQ(chats->Count(), 1u);
}

class DerivedServices : public Matching, public ::testing::WithParamInterface<uint8_t> {};

// The leave is added first and also waits for type 66, so by age alone it would take the -7. The
// service byte rules it out, and the marked probe behind it gets the message.
TEST_P(DerivedServices, WithDerivedOpsOffReachOnlyOpsMarkedForThem) {
    const uint8_t service = GetParam();
    auto leave = Recorder();
    auto probe = Recorder();
    connection->SetDerivedServerOpsEnabled(false);
    connection->LeaveGroup(4, leave);
    ASSERT_TRUE(WaitPending(1));
    SmartPtr<DerivedProbeOp> derived(new DerivedProbeOp(connection));
    derived->SetDerivedServerOp(true);
    derived->SetCompletion(probe);
    // Added by hand, so nothing is sent for it; the mark and the completion are set beforehand
    // because a reply may be matched as soon as it is listed.
    connection->AddPendingOp(derived);
    Send(Wire::Msg(66, service).I16(-7));
    ASSERT_TRUE(probe->WaitFor(1));
    EXPECT_EQ(probe->Status(0), -7);
    EXPECT_EQ(leave->Count(), 0u);
    Send(StatusReply(0));
    ASSERT_TRUE(leave->WaitFor(1));
    EXPECT_EQ(leave->Status(0), WS_Success);
}

// Here the message is not offered to the pending leave, although its type fits. It becomes an op
// of its own and goes to the catch-all, and the leave keeps waiting.
TEST_P(DerivedServices, WithDerivedOpsOnEachBecomesADerivedNotification) {
    const uint8_t service = GetParam();
    auto all = Recorder();
    auto leave = Recorder();
    connection->SetCatchAllCompletion(all);
    connection->LeaveGroup(4, leave);
    ASSERT_TRUE(WaitPending(1));
    Send(Wire::Msg(66, service).I16(-7));
    ASSERT_TRUE(all->WaitFor(1));
    auto* note = all->Get<RoutingDerivedServerOp>(0);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->MessageType, 66);
    EXPECT_EQ(connection->PendingCount(), 1u);
    EXPECT_EQ(leave->Count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(ServiceBytes, DerivedServices, ::testing::Values(uint8_t{8}, uint8_t{1}));

TEST_F(Matching, MessageShorterThanTheHeaderIsDropped) {
    auto done = Recorder();
    connection->LeaveGroup(4, done);
    ASSERT_TRUE(WaitPending(1));
    // Two bytes end before the message type. The proper reply sent next shows that the short
    // message neither used up the leave nor stopped the reading.
    Send(Wire().U8(3).U8(7));
    Send(StatusReply(-2510));
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), -2510);
}

TEST_F(Matching, CloseKillsEveryPendingOp) {
    auto done = Recorder();
    connection->JoinGroup(5, u"", u"", 0, 0, done);
    connection->LeaveGroup(4, done);
    connection->SubscribeDataObject(0xFFFF, "GAMEINFO", 1, done);
    ASSERT_TRUE(WaitPending(3));
    connection->Close();
    ASSERT_TRUE(done->WaitFor(3));
    // All three share one status, so the check doesn't depend on the order in which Close ends
    // them.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(done->Status(i), WS_Killed) << i;
    EXPECT_EQ(connection->PendingCount(), 0u);
}

TEST_F(Matching, ConnectionClosedWithOpsPendingServesANewConnect) {
    auto done = Recorder();
    auto reconnected = Recorder();
    connection->LeaveGroup(4, done);
    ASSERT_TRUE(WaitPending(1));
    connection->Close();
    ASSERT_TRUE(done->WaitFor(1));
    connection->SetConnectCompletion(reconnected);
    connection->Connect(Loopback(pair.port()), 30000);
    // The old peer's link ended with Close, so later sends and reads must go through the newly
    // accepted one.
    peer = pair.AcceptNext();
    ASSERT_TRUE(reconnected->WaitFor(1));
    ASSERT_EQ(reconnected->Status(0), WS_Success);
    connection->LeaveGroup(5, done);
    // The last two bytes are group 5, low byte first. A request left over from before Close would
    // show group 4 here.
    EXPECT_EQ(ToHex(NextRequest()), ToHex(Hex("03 07 2b 0500")));
    ASSERT_TRUE(WaitPending(1));
    Send(StatusReply(0));
    ASSERT_TRUE(done->WaitFor(2));
    EXPECT_EQ(done->Get<RoutingLeaveGroupOp>(1)->GroupId, 5);
    EXPECT_EQ(done->Status(1), WS_Success);
}

// An op that timed out stays pending to absorb its own late reply. If it were removed at the
// timeout, the reply about "A" would go to the request for "B", which waits for the same message
// type.
TEST_F(Matching, TimedOutReadTakesItsLateReplyWithoutCompletingAgain) {
    auto first = Recorder();
    auto second = Recorder();
    SmartPtr<RoutingReadDataObjectOp> late(new RoutingReadDataObjectOp(connection));
    late->DataType = "A";
    late->SetCompletion(first);
    late->RunAsync(30);
    ASSERT_TRUE(first->WaitFor(1));
    EXPECT_EQ(first->Status(0), WS_TimedOut);
    EXPECT_EQ(connection->PendingCount(), 1u);
    connection->SubscribeDataObject(0xFFFF, "B", 1, second);
    ASSERT_TRUE(WaitPending(2));
    Send(Wire::Msg(49).I16(0).U16(1).U16(1).Narrow("A").Wide(u"a", 1).Block("x"));
    // The count falling from 2 to 1 shows the late op is gone before the reply for "B" is sent.
    ASSERT_TRUE(WaitPending(1));
    Send(Wire::Msg(49).I16(0).U16(1).U16(2).Narrow("B").Wide(u"b", 1).Block("y"));
    ASSERT_TRUE(second->WaitFor(1));
    auto* read = second->Get<RoutingReadDataObjectOp>(0);
    ASSERT_EQ(read->Objects.size(), 1u);
    EXPECT_EQ(read->Objects[0]->DataType, "B");
    EXPECT_EQ(first->Count(), 1u);
}

TEST_F(Matching, BlockingStartIsRefused) {
    SmartPtr<RoutingLeaveGroupOp> op(new RoutingLeaveGroupOp(connection));
    // The refusal is the return value of Run, and the op must not be left in the pending list.
    EXPECT_EQ(op->Run(AsyncOp::ModeBlock, 1000), WS_BlockMode_NotSupported);
    EXPECT_EQ(connection->PendingCount(), 0u);
}

struct DefaultCase {
    // Used as the test's name, so it must be unique and hold only letters, digits and underscores.
    const char* name;
    bool own, perType, catchAll;
    int expected; // 0 none, 1 own, 2 per-type, 3 catch-all
};

class DefaultCompletions : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultCompletions, PickOwnThenPerTypeThenCatchAll) {
    const DefaultCase& c = GetParam();
    SmartPtr<RoutingConnection> connection(new RoutingConnection);
    SmartPtr<AsyncOpCompletion> own(new KeepingCompletion), perType(new KeepingCompletion),
        catchAll(new KeepingCompletion);
    if (c.perType) connection->SetTypeCompletion(RoutingLeaveGroupOp::kType, perType);
    // Registered in every case but for another op type. A lookup that ignored the type would pick
    // it, and "None" would then not give null.
    connection->SetTypeCompletion(RoutingJoinGroupOp::kType, SmartPtr<AsyncOpCompletion>(new KeepingCompletion));
    if (c.catchAll) connection->SetCatchAllCompletion(catchAll);
    SmartPtr<RoutingLeaveGroupOp> op(new RoutingLeaveGroupOp(connection));
    if (c.own) op->SetCompletion(own);
    connection->AddPendingOp(op);
    // Indexed by DefaultCase::expected; slot 0 is null, for a case where no completion applies.
    const SmartPtr<AsyncOpCompletion> expected[] = {nullptr, own, perType, catchAll};
    EXPECT_EQ(op->GetCompletion(), expected[c.expected]);
    connection->CloseAndRelease();
}

INSTANTIATE_TEST_SUITE_P(Cases, DefaultCompletions,
                         ::testing::Values(DefaultCase{"OwnKept", true, true, true, 1},
                                           DefaultCase{"PerType", false, true, true, 2},
                                           DefaultCase{"CatchAll", false, false, true, 3},
                                           DefaultCase{"None", false, false, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace QenAPI::test

// The routing requests: the bytes each sends, and the replies that finish it.
#include <gtest/gtest.h>

#include <functional>

#include "online/services/RoutingClientOps.h"
#include "online/services/RoutingDataObjectOps.h"
#include "online/services/RoutingGroupOps.h"
#include "online/services/RoutingMessageOps.h"
#include "online/services/tests/RoutingTestSupport.h"

namespace QenAPI::test {
namespace {

// Checks the routing client from the far end of its socket. A table of cases starts one request
// each and compares the bytes that the peer reads with bytes written by hand. The other tests
// start a request with a recording completion, wait until the connection lists it as pending, play
// the server's replies, and then read the status and the fields of the finished op. That wait
// matters, because a reply that finds no op waiting for it is lost.
SmartPtr<ByteBuffer> Block(std::string_view bytes) {
    return SmartPtr<ByteBuffer>(new ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false));
}

// Starts an op without going through a method of the connection. The fields are filled in before
// RunAsync, since the op may build its bytes as soon as it runs.
template <class Op> void RunDirect(RoutingConnection& c, const std::function<void(Op&)>& fill) {
    SmartPtr<Op> op(new Op(&c));
    fill(*op);
    op->RunAsync(AsyncOp::NoTimeout);
}

// The hex text leaves out the two-byte length field, which NextRequest strips, and may be spaced
// freely.
struct BodyCase {
    const char* name;
    std::function<void(RoutingConnection&)> start;
    const char* hex;
};

// Each case gets a fixture of its own and so a new connection, which makes the request under test
// the first message the peer reads.
class RequestBodies : public RoutingPeerTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(RequestBodies, MatchTheHandWrittenBytes) {
    GetParam().start(*connection);
    // The expected text goes to bytes and back, so that both sides have the same spacing and a
    // mismatch prints as readable hex.
    EXPECT_EQ(ToHex(NextRequest()), ToHex(Hex(GetParam().hex)));
}

// After 03 07 and the type byte come the fields, low byte first: 15000 is 0x3a98 and goes out as
// 98 3a 00 00. Wide text is preceded by its count of UTF-16 units, so "Al" is 0200 4100 6c00, and
// an empty text is just the count 0000.
const BodyCase kBodies[] = {
    {"Register", [](RoutingConnection& c) { c.Register(u"Al", u"pw", 1, 2, 4, 5, nullptr); },
     "03 07 34  0200 4100 6c00  0200 7000 7700  01000000 02000000 04000000 05000000"},
    {"Disconnect", [](RoutingConnection& c) { c.Disconnect(nullptr); }, "03 07 14"},
    {"GetClientList", [](RoutingConnection& c) { RunDirect<RoutingGetClientListOp>(c, [](auto&) {}); }, "03 07 18"},
    {"GetGroupList",
     [](RoutingConnection& c) { RunDirect<RoutingGetGroupListOp>(c, [](auto& op) { op.ContentFlags = 0x21; }); },
     "03 07 1a 2100"},
    {"GetMembersOfGroup", [](RoutingConnection& c) { c.GetMembersOfGroup(0x0102, nullptr); }, "03 07 1e 0201"},
    {"CreateGroupJoinFlagBeforeTheFlags",
     [](RoutingConnection& c) { c.CreateGroup(0xFFFF, u"R", u"", 256, 0x11223344, 1, 0x603, nullptr); },
     "03 07 0d ffff 0100 5200 0000 0001 01 44332211 03060000"},
    {"JoinGroup", [](RoutingConnection& c) { c.JoinGroup(7, u"p", u"c", 1, 2, nullptr); },
     "03 07 2a 0700 0100 7000 0100 6300 01 02"},
    {"LeaveGroup", [](RoutingConnection& c) { c.LeaveGroup(9, nullptr); }, "03 07 2b 0900"},
    {"SetClientFlagsThirdFourthFirstSecond",
     [](RoutingConnection& c) { c.SetClientFlags(8, 8, 0x20000, 0x20000, nullptr); },
     "03 07 3c 00000200 00000200 08000000 08000000"},
    {"DetectFirewallWithoutListening", [](RoutingConnection& c) { c.DetectFirewall(0x1234, 15000, 0, nullptr); },
     "03 07 12 3412 983a0000"},
    {"SendChat",
     [](RoutingConnection& c) {
         // The 1 goes first as 0100, then the counted text, then the number of ids (0200) and the
         // ids 2 and 3 in two bytes each.
         c.SendChat(u"hi", 1, {2, 3}, nullptr);
     },
     "03 07 36 0100 0200 6800 6900 0200 0200 0300"},
    {"SendDataTo", [](RoutingConnection& c) { c.SendDataTo(Block("ab"), 0, 5, nullptr); },
     "03 07 37 00 0200 6162 0100 0500"},
    {"CreateDataObjectOneByteNameCount",
     [](RoutingConnection& c) { c.CreateDataObject(1, 0xFFFF, "GI", u"n", Block("xyz"), nullptr); },
     "03 07 0b 01 ffff 02 4749 01 6e00 0300 78797a"},
    {"DeleteDataObject", [](RoutingConnection& c) { c.DeleteDataObject(3, "T", u"nm", nullptr); },
     "03 07 11 0300 01 54 02 6e00 6d00"},
    {"SubscribeDataObject", [](RoutingConnection& c) { c.SubscribeDataObject(0xFFFF, "GAMEINFO", 1, nullptr); },
     "03 07 43 ffff 08 47414d45494e464f 01"},
    {"ReadDataObjectOnce",
     [](RoutingConnection& c) {
         // Only these two fields are set, so the last 00 of the expected bytes comes from what the
         // op holds by default.
         RunDirect<RoutingReadDataObjectOp>(c, [](auto& op) {
             op.LinkId = 2;
             op.DataType = "T";
         });
     },
     "03 07 32 0200 01 54 00"},
    {"UnsubscribeDataObject", [](RoutingConnection& c) { c.UnsubscribeDataObject(0xFFFF, "T", 1, nullptr); },
     "03 07 44 ffff 01 54 01"},
};

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(AllRequests, RequestBodies, ::testing::ValuesIn(kBodies),
                         [](const auto& info) { return std::string(info.param.name); });

class Requests : public RoutingPeerTest {
protected:
    // The base class is already constructed when this initializer runs, so Recorder can be used
    // here. TearDown clears the recorder, which breaks the cycle between it and its ops.
    SmartPtr<KeepingCompletion> done = Recorder();
    static Wire JoinReply(int16_t status, uint16_t group) { return Wire::Msg(41).I16(status).U16(group).Wide(u"t"); }
    // This reply names neither a request nor a group, so only the order of sending tells whose it
    // is.
    static Wire StatusReply(int16_t status) { return Wire::Msg(66).I16(status); }
    static Wire ClientList() {
        // Status 0 and a count of 2, then an id, a name and flags for each client.
        return Wire::Msg(23).I16(0).U16(2).U16(1).Wide(u"a").U32(0x10).U16(2).Wide(u"b").U32(0x20);
    }
    static Wire Registered(int16_t status) {
        Wire w = Wire::Msg(51).I16(status);
        // A refusal ends after its status. An acceptance gives a name other than the "Al" that was
        // asked for, so a test can tell that the server's name was taken.
        if (status == 0) w.U16(12).Wide(u"Alfred").U32(99);
        return w;
    }
    // Until the peer can read n bytes: the request has gone out.
    void Sent() { ASSERT_FALSE(NextRequest().empty()); }
};

// The join reply alone must not finish this op: it has to go on waiting for a message 29 that
// carries its own group number.
TEST_F(Requests, JoinAskingForMembersEndsWithTheMemberListOfItsGroup) {
    connection->JoinGroup(7, u"", u"", RoutingJoinGroupOp::kWantMembers, 0, done);
    ASSERT_TRUE(WaitPending(1));
    Send(JoinReply(0, 7));
    Send(Wire::Msg(29).I16(0).U16(8).U8(0).U16(0).U16(0)); // another group's list passes by
    // Each record states its own length. The second has 11 bytes of known fields and 3 of padding,
    // so its length is 14 and the reader must accept the extra bytes.
    Send(Wire::Msg(29)
             .I16(0)
             .U16(7)
             .U8(3)
             .U16(0x55)
             .U16(2)
             .Record(Wire().U16(4).U8(1).Wide(u"d").U32(0x40))
             .Record(Wire().U16(9).U8(2).Wide(u"e").U32(0x80).Raw("pad")));
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), WS_Success);
    // The plain pointer stays valid because the recorder holds the op until it is cleared.
    auto* join = done->Get<RoutingJoinGroupOp>(0);
    ASSERT_EQ(join->Members.size(), 2u);
    const auto& nine = join->Members.at(9);
    EXPECT_EQ(nine->MemberFlags, 2);
    ASSERT_TRUE(nine->Client);
    EXPECT_EQ(nine->Client->ClientName, u"e");
    EXPECT_EQ(nine->Client->ClientFlags, 0x80u);
    EXPECT_EQ(nine->Client->ClientId, 0); // the member's id is the id
}

// The pending status is only an interim answer. If it ended the op, the recorded status would be
// that one and not success.
TEST_F(Requests, JoinPendingThenAcceptedEndsWithSuccess) {
    connection->JoinGroup(7, u"", u"", 0, 0, done);
    ASSERT_TRUE(WaitPending(1));
    Send(JoinReply(WS_RoutingServG2_Pending, 7));
    Send(JoinReply(0, 7));
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), WS_Success);
    // Read without waiting, so the op must have left the pending list by the time its completion
    // is called.
    EXPECT_EQ(connection->PendingCount(), 0u);
}

TEST_F(Requests, CreateGroupRefusedEndsAtOnceEvenWhenJoiningAfter) {
    connection->CreateGroup(0xFFFF, u"R", u"", 256, 0, 1, 0x603, done);
    ASSERT_TRUE(WaitPending(1));
    // The refusal carries no group id or name, and no join reply follows it. An op that waited for
    // one would never finish here.
    Send(Wire::Msg(12).I16(WS_RoutingServG2_GroupAlreadyExists));
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), WS_RoutingServG2_GroupAlreadyExists);
}

TEST_F(Requests, CreateGroupJoiningAfterTakesTheNewIdThenAnyJoinReply) {
    connection->CreateGroup(0xFFFF, u"R", u"", 256, 0, 1, 0x603, done);
    ASSERT_TRUE(WaitPending(1));
    Send(Wire::Msg(12).I16(0).U16(40).Wide(u"R2"));
    // The reply names group 41 although the new group is 40. It still ends the op, and its status
    // becomes the result, while GroupId keeps the 40 from the creation reply.
    Send(JoinReply(WS_RoutingServG2_InvalidPassword, 41));
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), WS_RoutingServG2_InvalidPassword);
    auto* create = done->Get<RoutingCreateGroupOp>(0);
    EXPECT_EQ(create->GroupId, 40);
    EXPECT_EQ(create->Name, u"R2");
}

// The parameter tells whether the client list comes before the registration reply.
class RegisterOrders : public Requests, public ::testing::WithParamInterface<bool> {};

TEST_P(RegisterOrders, WithTheClientListEndsOnlyAfterBothReplies) {
    connection->Register(u"Al", u"", 0, 0, RoutingRegisterClientOp::kWantClientList, 0, done);
    ASSERT_TRUE(WaitPending(1));
    const bool listFirst = GetParam();
    Send(listFirst ? ClientList() : Registered(0));
    Send(Wire::Msg(66).I16(0)); // nothing else waits: lost
    ASSERT_TRUE(WaitPending(1));
    EXPECT_EQ(done->Count(), 0u);
    // The second reply is whichever has not been sent yet. Fields from both are checked below, so
    // the op must keep what the first one brought.
    Send(listFirst ? Registered(0) : ClientList());
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), WS_Success);
    auto* reg = done->Get<RoutingRegisterClientOp>(0);
    EXPECT_EQ(reg->ClientId, 12);
    EXPECT_EQ(reg->ClientName, u"Alfred");
    EXPECT_EQ(reg->RegisterValue1, 99u);
    ASSERT_EQ(reg->Clients.size(), 2u);
    EXPECT_EQ(reg->Clients.at(2)->ClientName, u"b");
}

INSTANTIATE_TEST_SUITE_P(EitherOrder, RegisterOrders, ::testing::Bool());

// The client list was asked for but is not sent, so the refusal has to end the op by itself.
TEST_F(Requests, RegisterRefusedEndsAtOnce) {
    connection->Register(u"Al", u"", 0, 0, RoutingRegisterClientOp::kWantClientList, 0, done);
    ASSERT_TRUE(WaitPending(1));
    Send(Registered(WS_RoutingServG2_ClientAlreadyRegistered));
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), WS_RoutingServG2_ClientAlreadyRegistered);
}

TEST_F(Requests, DataWithoutStatusFlagWaitsForNothing) {
    SmartPtr<KeepingCompletion> relayed = Recorder();
    connection->SendDataTo(Block("game"), 0, 5, relayed);
    // Takes the data request off the socket first, so it is known to have gone out before the next
    // one starts.
    Sent();
    connection->LeaveGroup(3, done);
    // Exactly one op may be waiting. If the data request waited too, the count would be 2 and it
    // would take the status meant for LeaveGroup.
    ASSERT_TRUE(WaitPending(1));
    Send(StatusReply(-9));
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_NE(done->Get<RoutingLeaveGroupOp>(0), nullptr);
    EXPECT_EQ(done->Status(0), -9);
    EXPECT_EQ(relayed->Count(), 0u);
}

// Three different op types and three different statuses show both which op took a reply and that
// none were swapped.
TEST_F(Requests, StatusRepliesGoToTheRequestsInTheOrderSent) {
    connection->LeaveGroup(1, done);
    connection->SetClientFlags(8, 0, 0x20000, 0, done);
    connection->DeleteDataObject(1, "T", u"n", done);
    ASSERT_TRUE(WaitPending(3));
    for (int16_t status : {-1, -2, -3})
        Send(StatusReply(status));
    ASSERT_TRUE(done->WaitFor(3));
    EXPECT_NE(done->Get<RoutingLeaveGroupOp>(0), nullptr);
    EXPECT_NE(done->Get<RoutingSetClientFlagsOp>(1), nullptr);
    EXPECT_NE(done->Get<RoutingDeleteDataObjectOp>(2), nullptr);
    // Call 0 has -1, call 1 has -2 and call 2 has -3.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(done->Status(i), -1 - static_cast<int>(i));
}

// Tells whether a port is open by connecting to it over loopback. The probe is closed at once, so
// it can be used again on the same port.
bool Listening(uint16_t port) {
    const plat::SOCKET probe = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
    const IPAddr to = Loopback(port);
    const bool connected = plat::connect(probe, reinterpret_cast<const plat::sockaddr*>(&to.GetSockAddr()),
                                         sizeof(plat::sockaddr_in)) == 0;
    plat::closesocket(probe);
    return connected;
}

TEST_F(Requests, FirewallTestListensFirstAndTakesTheResultPort) {
    connection->DetectFirewall(0, 15000, 1, done);
    const std::string request = NextRequest();
    // Three header bytes, two for the port and four for the 15000.
    ASSERT_EQ(request.size(), 9u);
    // Low byte first: 34 12 gives 0x34 + 0x1200 = 0x1234. The casts keep a byte above 0x7f from
    // being sign-extended where char is signed.
    const uint16_t port = static_cast<uint8_t>(request[3]) | (static_cast<uint8_t>(request[4]) << 8);
    // Port 0 lets the system choose, so the request must carry the port that was really bound.
    ASSERT_NE(port, 0);
    EXPECT_TRUE(Listening(port));
    ASSERT_TRUE(WaitPending(1));
    // A zero status only lets the test go on; the op ends with message 19, whose 999 replaces the
    // port.
    Send(StatusReply(0));
    Send(StatusReply(-1)); // the mark is gone: not this op's
    Send(Wire::Msg(19).I16(0).U16(999));
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), WS_Success);
    EXPECT_EQ(done->Get<RoutingDetectFirewallOp>(0)->Port, 999);
    // The listener must be gone once the op has completed.
    EXPECT_FALSE(Listening(port));
}

// Here the status is a failure, so the op must not go on to wait for message 19.
TEST_F(Requests, FirewallTestRefusedByItsStatusReplyEndsThere) {
    connection->DetectFirewall(0, 15000, 1, done);
    ASSERT_TRUE(WaitPending(1));
    Send(StatusReply(WS_RoutingServG2_ConnectFailure));
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), WS_RoutingServG2_ConnectFailure);
}

TEST_F(Requests, FirewallTestThatCannotBindSendsNothing) {
    // Occupies a port for the length of the test, so that the op's own bind fails.
    StreamPair taken;
    connection->DetectFirewall(taken.port(), 15000, 1, done);
    ASSERT_TRUE(done->WaitFor(1));
    EXPECT_EQ(done->Status(0), 10048); // address in use
    connection->LeaveGroup(2, nullptr);
    // The first message the peer reads is the later LeaveGroup, which proves that the failed op
    // put nothing on the wire.
    EXPECT_EQ(ToHex(NextRequest()), ToHex(Hex("03 07 2b 0200")));
}

} // namespace
} // namespace QenAPI::test

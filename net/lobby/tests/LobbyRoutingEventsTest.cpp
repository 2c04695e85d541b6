// The routing operations' lobby events: payloads byte for byte, from
// operations filled and finished by hand on a connection whose server is a
// local listener.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "online/core/ByteBuffer.h"
#include "online/services/RoutingClientOps.h"
#include "online/services/RoutingConnection.h"
#include "online/services/RoutingDataObjectOps.h"
#include "online/services/RoutingGroupOps.h"
#include "online/services/RoutingNotifications.h"
#include "platform/sockets.h"

namespace {

using QenAPI::AsyncOp;
using QenAPI::SmartPtr;
using namespace lobby_test;

SmartPtr<QenAPI::ByteBuffer> Buffer(const Bytes& bytes) {
    return SmartPtr<QenAPI::ByteBuffer>(
        new QenAPI::ByteBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false));
}

// No server answer takes part in these tests. Each one fills an operation by hand, marks it done
// with Finish, passes it to a Post function that queues the lobby event, and reads the result
// through Pumped. The listener exists only to give the connection a real destination.
class RoutingEvents : public ::testing::Test {
protected:
    void SetUp() override {
        listener_ = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
        plat::sockaddr_in local{};
        local.sin_family = plat::AF_INET;
        local.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
        // The port in the address is still 0, so the system picks a free one; getsockname below
        // reads back which.
        ASSERT_EQ(plat::bind(listener_, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local), 0);
        // Listening is enough for a TCP connect to complete, so nothing here ever accepts.
        ASSERT_EQ(plat::listen(listener_, 4), 0);
        int size = sizeof local;
        plat::getsockname(listener_, reinterpret_cast<plat::sockaddr*>(&local), &size);
        port = plat::ntohs(local.sin_port);
        connection = new QenAPI::RoutingConnection;
        // The destination is what the events name as the routing server.
        static_cast<QenAPI::AsyncSocket&>(*connection).Connect(QenAPI::IPAddr(plat::INADDR_LOOPBACK, port));
        module.Start();
    }
    void TearDown() override {
        connection->Close();
        plat::closesocket(listener_);
    }
    template <class T> SmartPtr<T> Op() { return SmartPtr<T>(new T(connection)); }
    // The status has to be set before the operation is posted, because the Post functions choose
    // by it whether an event is made and what it holds.
    template <class T> void Finish(const SmartPtr<T>& op, QenAPI::WSStatus status = 0) {
        FinishBy(SmartPtr<AsyncOp>(op), status);
    }
    // Returns the module's own list, which keeps growing, so the indexes count from the start of
    // the test. Call it after the last Post.
    const std::vector<Seen>& Pumped() {
        module.Pump();
        return module.events;
    }

    uint16_t port = 0;
    SmartPtr<QenAPI::RoutingConnection> connection;
    RecordingModule module;

private:
    plat::SOCKET listener_ = plat::INVALID_SOCKET;
};

TEST_F(RoutingEvents, ASubscriptionGivesOneObjectEventEachThenItsStatus) {
    auto ok = Op<QenAPI::RoutingReadDataObjectOp>();
    for (uint8_t i = 1; i <= 3; ++i) {
        SmartPtr<QenAPI::RoutingDataObject> object(new QenAPI::RoutingDataObject);
        object->Data = Buffer({i, i});
        ok->Objects.push_back(object);
    }
    Finish(ok);
    PostSubscription(ok, *module.Queue());
    auto failed = Op<QenAPI::RoutingReadDataObjectOp>();
    // The failed operation carries the same three objects, yet only its status may be posted. That
    // makes 3 + 1 events for the first operation and 1 for this one, five in all.
    failed->Objects = ok->Objects;
    Finish(failed, -2545);
    PostSubscription(failed, *module.Queue());

    const auto& events = Pumped();
    ASSERT_EQ(events.size(), 5u);
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].type, kLobbyObjectCreated);
        EXPECT_EQ(events[i].payload, (Bytes{static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 1)}));
    }
    EXPECT_EQ(events[3].type, kLobbySubscribed);
    EXPECT_EQ(events[3].payload, I32Bytes(0));
    EXPECT_EQ(events[4].type, kLobbySubscribed);
    EXPECT_EQ(events[4].payload, I32Bytes(-2545));
}

TEST_F(RoutingEvents, AFlagsChangeCountsAsLeavingOnlyWithBitThree) {
    // Bit three is the value 8: 0x20008 has it and 0x20000 does not. The first round therefore
    // posts nothing, and the two events expected below are the second round's and the one for
    // leaving a group.
    for (uint32_t flags : {0x20000u, 0x20008u}) {
        auto op = Op<QenAPI::RoutingClientFlagsChangedOp>();
        op->ClientId = 12;
        op->ClientFlags = flags;
        Finish(op);
        PostClientFlagsChanged(op, *module.Queue());
    }
    auto left = Op<QenAPI::RoutingClientLeftGroupOp>();
    left->GroupId = 0x4000;
    left->ClientId = 13;
    Finish(left);
    PostClientLeft(left, *module.Queue());
    const auto& events = Pumped();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].type, kLobbyClientLeft);
    // Both ways of leaving give the same two-byte payload, the client's id; the group id 0x4000
    // does not appear in it.
    EXPECT_EQ(events[0].payload, U16Bytes(12));
    EXPECT_EQ(events[1].payload, U16Bytes(13));
}

TEST_F(RoutingEvents, ADeletedObjectsNameLosesItsFirstFiveCharactersWhenLonger) {
    const struct {
        std::u16string name;
        // The cut goes by length alone and does not look at the characters. "GAME_Raid" has nine
        // and keeps its last four, "Cellar" has six and keeps only "r", while "GAME_" has exactly
        // five and stays whole. The empty name still gives an event.
        std::string event;
    } cases[] = {{u"GAME_Raid", "Raid"}, {u"GAME_", "GAME_"}, {u"Cellar", "r"}, {u"", ""}};
    for (const auto& c : cases) {
        auto op = Op<QenAPI::RoutingDataObjectDeletedOp>();
        op->Name = c.name;
        Finish(op);
        PostObjectDeleted(op, *module.Queue());
    }
    const auto& events = Pumped();
    ASSERT_EQ(events.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(events[i].type, kLobbyObjectDeleted);
        EXPECT_EQ(events[i].payload, TextBytes(cases[i].event)) << cases[i].event;
    }
}

TEST_F(RoutingEvents, ExactPayloads) {
    auto registered = Op<QenAPI::RoutingRegisterClientOp>();
    registered->ClientId = 0x0102;
    // A failed registration keeps its client id in the payload, so the length is six bytes with
    // any status. A refused group, further down, posts its status alone.
    Finish(registered, -2506);
    PostRegistered(registered, *module.Queue());

    auto joined = Op<QenAPI::RoutingClientJoinedGroupOp>();
    joined->ClientId = 7;
    // Longer than the event's name field on purpose: of the 70 characters 64 are kept, followed by
    // a zero byte, 65 bytes in all. The accented first letter has to arrive as the single byte
    // 0xE9.
    joined->ClientName = std::u16string(70, u'n');
    joined->ClientName[0] = u'\u00e9'; // code page 1252 has it
    // The two low flag bits come out as two separate four-byte fields holding 1 each, not as one
    // field holding 3.
    joined->MemberFlags = 0x3;
    Finish(joined);
    PostClientJoined(joined, *module.Queue());

    auto data = Op<QenAPI::RoutingPeerDataOp>();
    data->SenderId = 3;
    data->Data = Buffer({9, 8, 7});
    Finish(data);
    PostPeerData(data, *module.Queue());

    auto chat = Op<QenAPI::RoutingPeerChatOp>();
    chat->SenderId = 4;
    // Only the bit of value 4 sets the byte after the sender's id: 0x4 gives 1, while 0x3 in the
    // next message gives 0 although two other bits are set.
    chat->ChatFlags = 0x4;
    chat->Text = u"psst";
    Finish(chat);
    PostPeerChat(chat, *module.Queue());
    auto open = Op<QenAPI::RoutingPeerChatOp>();
    open->SenderId = 5;
    open->ChatFlags = 0x3;
    Finish(open);
    PostPeerChat(open, *module.Queue());

    auto created = Op<QenAPI::RoutingCreateGroupOp>();
    created->GroupId = 0x4001;
    Finish(created);
    PostGroupCreated(created, *module.Queue());
    auto refused = Op<QenAPI::RoutingCreateGroupOp>();
    Finish(refused, -2517);
    PostGroupCreated(refused, *module.Queue());

    auto object = Op<QenAPI::RoutingDataObjectModifiedOp>();
    object->Data = Buffer({1, 2});
    Finish(object);
    PostObjectModified(object, *module.Queue());

    const auto& events = Pumped();
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].type, kLobbyRegistered);
    EXPECT_EQ(events[0].payload, Cat(I32Bytes(-2506), U16Bytes(0x0102)));

    Bytes name(65, 0);
    name[0] = 0xE9;
    for (size_t i = 1; i < 64; ++i)
        name[i] = 'n';
    EXPECT_EQ(events[1].type, kLobbyClientJoined);
    // The payload is 2 + 65 + 4 + 4 + 4 = 79 bytes. The test sets no address on the operation;
    // 0x7F000001 is the loopback address the connection was pointed at.
    EXPECT_EQ(events[1].payload, Cat(Cat(Cat(Cat(U16Bytes(7), name), U32Bytes(0x7F000001)), U32Bytes(1)), U32Bytes(1)));

    EXPECT_EQ(events[2].type, kLobbyPeerData);
    // The data follows the sender's id with no length in between, so its size is the payload's
    // size less two.
    EXPECT_EQ(events[2].payload, Cat(U16Bytes(3), Bytes{9, 8, 7}));
    EXPECT_EQ(events[3].type, kLobbyChat);
    EXPECT_EQ(events[3].payload, Cat(Cat(U16Bytes(4), Bytes{1}), TextBytes("psst")));
    EXPECT_EQ(events[4].payload, Cat(Cat(U16Bytes(5), Bytes{0}), TextBytes("")));
    EXPECT_EQ(events[5].type, kLobbyGroupCreated);
    EXPECT_EQ(events[5].payload,
              Cat(Cat(I32Bytes(0), U16Bytes(0x4001)), TextBytes("127.0.0.1:" + std::to_string(port))));
    EXPECT_EQ(events[6].payload, I32Bytes(-2517));
    EXPECT_EQ(events[7].type, kLobbyObjectModified);
    EXPECT_EQ(events[7].payload, (Bytes{1, 2}));
}

TEST_F(RoutingEvents, ANotificationThatDidNotDecodeOrWasKilledPostsNothing) {
    // A notification that could not be unpacked has no usable fields, and a killed operation has
    // nobody waiting for it, so neither may reach the queue. An ordinary failure such as -2520
    // below has to, since the caller still waits for its answer.
    auto cut = Op<QenAPI::RoutingPeerChatOp>();
    Finish(cut, QenAPI::WS_RoutingOp_ReplyUnpackFailure);
    PostPeerChat(cut, *module.Queue());
    auto killed = Op<QenAPI::RoutingJoinGroupOp>();
    Finish(killed, QenAPI::WS_Killed);
    PostJoined(killed, *module.Queue());
    // A request that failed is posted, with its operation.
    auto failed = Op<QenAPI::RoutingGetMembersOfGroupOp>();
    Finish(failed, -2520);
    PostMemberList(failed, *module.Queue());
    // Set before the pump, because that is when the event and its operation reach the module.
    module.takeOps = true;
    const auto& events = Pumped();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, kLobbyMemberList);
    ASSERT_EQ(module.taken.size(), 1u);
    // Compares pointers: the event has to bring the very operation that was posted, not another
    // with the same contents.
    EXPECT_EQ(module.taken[0].get(), failed.get());
}

} // namespace

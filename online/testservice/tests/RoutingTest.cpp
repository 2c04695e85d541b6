// The routing server against raw clients that write the bytes of the message tables.
#include <chrono>
#include <cstring>
#include <thread>

#include "online/testservice/Routing.h"
#include "online/testservice/tests/ServiceFixture.h"

namespace testservice::test {
namespace {

// One routing message: its type and the body after the 3-byte header.
struct Message {
    uint8_t service = 0;
    // Zero stands for no message; Next leaves it so when nothing usable arrives.
    uint8_t type = 0;
    Bytes body;
};

// A client that speaks the routing protocol in raw bytes. Send adds the header and the length,
// Next takes them off again, and Register and Create also read the replies to their own requests,
// so that a test goes on from a known place in the stream.
class Peer {
public:
    explicit Peer(uint16_t port) : client_(port) {}
    // The first header byte is 3, then come the service byte and the type. The two-byte length
    // counts itself, so an empty body makes a frame of length 5.
    void Send(uint8_t type, const Bytes& body, uint8_t service = 7) {
        client_.Send(Frame(Cat(B({3, service, type}), body), 2));
    }
    Message Next(uint32_t waitMs = 3000) {
        const Bytes frame = client_.ReceiveFrame(2, waitMs);
        Message m;
        // Two bytes of length and three of header are needed before the fields can be read; a
        // timeout gives an empty frame and ends here as well.
        if (frame.size() < 5) return m;
        m.service = frame[3];
        m.type = frame[4];
        m.body.assign(frame.begin() + 5, frame.end());
        return m;
    }
    // The next message of the type, skipping others (bounded).
    Message NextOf(uint8_t type) {
        // Skipped messages are gone for good, so a test must ask for types in the order they
        // arrive. Type 0 ends the search early, because nothing came within the wait.
        for (int i = 0; i < 20; ++i) {
            Message m = Next();
            if (m.type == type || m.type == 0) return m;
        }
        return {};
    }
    bool Silent() { return client_.Silent(300); }
    bool Closed() { return client_.ClosedByPeer(); }
    // Registers under the name and reads the reply; the client id.
    uint16_t Register(const std::u16string& name, uint32_t flags = 0) {
        Send(52, ByteWriter().Wide16(name).Wide16(u"").U32(7).U32(0).U32(flags).U32(0).Take());
        // The reply must be the first message this client receives, as nothing is skipped here.
        Message m = Next();
        EXPECT_EQ(m.type, 51);
        ByteReader r(m.body);
        // The status starts at 1, so a body too short to read fails the check for 0 below.
        uint16_t status = 1, id = 0;
        r.U16(status), r.U16(id);
        EXPECT_EQ(status, 0);
        return id;
    }
    // Creates a group and returns its id. When the creator joins as well, the join reply of type
    // 41 comes after the type 12 reply and is taken off here, so it cannot be mistaken for the
    // answer to a later join.
    uint16_t Create(const std::u16string& name, const std::u16string& password = u"", uint16_t maxPlayers = 256,
                    bool join = true) {
        Send(13, ByteWriter()
                     .U16(0xFFFF)
                     .Wide16(name)
                     .Wide16(password)
                     .U16(maxPlayers)
                     .U8(join ? 1 : 0)
                     .U32(0)
                     .U32(0x603)
                     .Take());
        Message m = NextOf(12);
        ByteReader r(m.body);
        uint16_t status = 1, id = 0;
        r.U16(status), r.U16(id);
        EXPECT_EQ(status, 0);
        if (join) {
            EXPECT_EQ(StatusOf(NextOf(41)), 0);
        }
        return id;
    }
    // Only sends the request; the caller reads the reply, since many tests expect a refusal. The
    // text "hello" comes back in the reply, and flag 1 asks for the member list too.
    void Join(uint16_t group, const std::u16string& password = u"", uint8_t flags = 0) {
        Send(42, ByteWriter().U16(group).Wide16(password).Wide16(u"hello").U8(flags).U8(0).Take());
    }
    // The status is a signed 16-bit number, low byte first: FE FF reads as 0xFFFE and becomes -2.
    // A body without a status gives 1, which does not pass for success.
    static int16_t StatusOf(const Message& m) {
        return m.body.size() >= 2 ? static_cast<int16_t>(m.body[0] | m.body[1] << 8) : 1;
    }

private:
    Client client_;
};

// Builds the body that publishes a data object: flags, owner, type, name and data. The name's
// length is one byte and counts characters, not bytes, so names must stay below 256 characters.
// Notices about an object repeat this layout without the flags byte, which is why the tests cut
// slices out of it.
Bytes ObjectBody(uint16_t link, const std::string& type, const std::u16string& name, const Bytes& data,
                 uint8_t flags = 0) {
    ByteWriter w;
    w.U8(flags).U16(link).Narrow(type, 1).U8(static_cast<uint8_t>(name.size()));
    for (char16_t c : name)
        w.U16(c);
    w.Blob16(data);
    return w.Take();
}

class Routing : public ServiceTest {
protected:
    void SetUp() override {
        chat = Add("chat", Role::Routing);
        // The routing handlers are in place before the service starts, so no client can connect to
        // an instance without them.
        RegisterRouting(service, chat);
        Start();
    }
    // Tests that change a setting while the service runs hold service.Lock() around the change.
    RoutingSettings& Settings() { return RoutingSettingsOf(service, chat); }
    int chat = -1;
};

TEST_F(Routing, RegisterGivesIdsTheClientListAndRefusesASecondRegistration) {
    Peer a(Port(chat)), b(Port(chat));
    EXPECT_EQ(a.Register(u"alice"), 1);
    // The 4 in the flags asks for the client list, which follows the reply as a message of type
    // 23. The 9 comes back in the reply.
    b.Send(52, ByteWriter().Wide16(u"bob").Wide16(u"pw").U32(9).U32(0).U32(4).U32(0).Take());
    Message reply = b.Next();
    ASSERT_EQ(reply.type, 51);
    EXPECT_EQ(reply.body, ByteWriter().I16(0).U16(2).Wide16(u"bob").U32(9).Take());
    Message list = b.Next();
    ASSERT_EQ(list.type, 23);
    // The list has a status and a count, then an id, a name and a number for each client, the
    // asking one included.
    EXPECT_EQ(list.body, ByteWriter().I16(0).U16(2).U16(1).Wide16(u"alice").U32(0).U16(2).Wide16(u"bob").U32(0).Take());

    // The connection is already registered, so a second request is refused even under the same
    // name.
    b.Send(52, ByteWriter().Wide16(u"bob").Wide16(u"").U32(0).U32(0).U32(0).U32(0).Take());
    EXPECT_EQ(Peer::StatusOf(b.Next()), kRoutingAlreadyRegistered);
}

TEST_F(Routing, EachClientHasAnIpObjectWithItsAddress) {
    Peer a(Port(chat));
    const uint16_t id = a.Register(u"alice");
    // Asks for objects by owner and type; the empty name still matches the one object.
    a.Send(50, ByteWriter().U16(id).Narrow("_IP", 1).U8(0).Take());
    Message m = a.Next();
    ASSERT_EQ(m.type, 49);
    ByteReader r(m.body);
    uint16_t status = 1, count = 0, link = 0;
    std::string type;
    Bytes data;
    // The skip passes over the object's name: one length byte and three 16-bit characters.
    r.U16(status), r.U16(count), r.U16(link), r.Narrow(type, 1), r.Skip(1 + 6), r.Blob16(data);
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(status, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(link, id);
    EXPECT_EQ(type, "_IP");
    // The data is laid out like a sockaddr_in: the family low byte first, then the port high byte
    // first, then the four address bytes.
    ASSERT_EQ(data.size(), 16u);
    EXPECT_EQ(data[0] | data[1] << 8, 2); // the family
    EXPECT_NE(data[2] << 8 | data[3], 0); // the client's own port
    EXPECT_EQ(Bytes(data.begin() + 4, data.begin() + 8), B({127, 0, 0, 1}));
}

TEST_F(Routing, JoiningTellsTheMembersAndLeavingTheLastMemberDeletesTheGroup) {
    Peer a(Port(chat)), b(Port(chat));
    const uint16_t ida = a.Register(u"alice"), idb = b.Register(u"bob");
    const uint16_t group = a.Create(u"Cellar");
    EXPECT_GE(group, kFirstGroupId);
    // The notice of a new group goes to clients outside it as well; bob has not joined yet.
    EXPECT_EQ(b.NextOf(32).body, ByteWriter().U16(group).Wide16(u"Cellar").U16(256).U32(0).U32(0x603).Take());

    // The flag 1 makes the member list, type 29, follow the join reply.
    b.Join(group, u"", 1);
    Message joined = b.NextOf(41);
    EXPECT_EQ(joined.body, ByteWriter().I16(0).U16(group).Wide16(u"hello").Take());
    Message members = b.Next();
    ASSERT_EQ(members.type, 29);
    ByteWriter expected;
    expected.I16(0).U16(group).U8(3).U16(0).U16(2);
    // Each entry starts with its size, not counting the size field itself: id 2, mark 1, name
    // length 2, name 10 and a number 4 make 19 for alice, and 15 for bob. The mark is 1 for alice,
    // who created the group.
    expected.U16(2 + 1 + 2 + 10 + 4).U16(ida).U8(1).Wide16(u"alice").U32(0);
    expected.U16(2 + 1 + 2 + 6 + 4).U16(idb).U8(0).Wide16(u"bob").U32(0);
    EXPECT_EQ(members.body, expected.Take());
    EXPECT_EQ(a.NextOf(7).body, ByteWriter().U8(3).U16(group).U16(idb).U8(0).Wide16(u"bob").U32(0).Take());

    // The one who leaves gets a status, and the remaining member gets the notice of type 9. Once
    // alice goes too, the group is empty and bob hears of its end, although he is no longer in it.
    b.Send(43, ByteWriter().U16(group).Take());
    EXPECT_EQ(Peer::StatusOf(b.NextOf(66)), 0);
    EXPECT_EQ(a.NextOf(9).body, ByteWriter().U16(group).U16(idb).Take());
    a.Send(43, ByteWriter().U16(group).Take());
    EXPECT_EQ(Peer::StatusOf(a.NextOf(66)), 0);
    EXPECT_EQ(b.NextOf(33).body, ByteWriter().U16(group).Take());
}

TEST_F(Routing, AFixedRoomsGroupHasNoCaptainAndOutlivesItsLastMember) {
    const uint16_t group = AddFixedRoomGroup(service, chat, u"Briefing Room");
    EXPECT_EQ(AddFixedRoomGroup(service, chat, u"Briefing Room"), group) << "one group per name";
    const auto listed = [&] {
        // The list is read straight from the service's state and not through a client, so the lock
        // is needed while it is built.
        auto lock = service.Lock();
        return GroupListData(service, chat);
    };
    // Content bits, count, then the record: id, name, captain, flags, member count.
    const auto record = [&](uint16_t members) {
        ByteWriter r;
        // In the captain's place 0xFFFF means that there is none, and it must stay so when a
        // member joins.
        r.U16(group).Wide16(u"Briefing Room").U16(0xFFFF).U32(0).U16(members);
        ByteWriter w;
        // The record's size comes before it: 2 for the id, 28 for the name with its length, 2, 4
        // and 2 make 38.
        w.U16(0x01 | 0x02 | 0x08 | 0x20).U16(1).U16(static_cast<uint16_t>(r.Size())).Raw(r.Data());
        return w.Take();
    };
    EXPECT_EQ(listed(), record(0));
    Peer a(Port(chat));
    a.Register(u"alice");
    a.Join(group);
    EXPECT_EQ(Peer::StatusOf(a.NextOf(41)), 0);
    EXPECT_EQ(listed(), record(1)) << "a member who joins is no captain";
    a.Send(43, ByteWriter().U16(group).Take());
    EXPECT_EQ(Peer::StatusOf(a.NextOf(66)), 0);
    // An ordinary group would be deleted at this point; this one is still listed, with no members.
    EXPECT_EQ(listed(), record(0));
}

TEST_F(Routing, RefusedJoinsAndCreates) {
    Peer a(Port(chat)), b(Port(chat)), c(Port(chat));
    a.Register(u"alice"), b.Register(u"bob"), c.Register(u"carol");
    const uint16_t locked = a.Create(u"Locked", u"secret");
    // Two places, one of them taken by alice as the creator.
    const uint16_t small = a.Create(u"Small", u"", 2);
    struct Case {
        const char* what;
        Peer* who;
        uint16_t group;
        std::u16string password;
        // The order of the cases matters, as each starts from what the one before left: bob is
        // already in because he has just joined, and his place in the small group is what makes it
        // full for carol.
        int16_t status;
    } cases[] = {
        {"wrong password", &b, locked, u"guess", kRoutingInvalidPassword},
        {"right password", &b, locked, u"secret", 0},
        {"already in", &b, locked, u"secret", kRoutingAlreadyInGroup},
        {"no such group", &b, 0x7777, u"", kRoutingNoGroup},
        {"room left", &b, small, u"", 0},
        {"full", &c, small, u"", kRoutingGroupFull},
    };
    for (const Case& k : cases) {
        k.who->Join(k.group, k.password);
        EXPECT_EQ(Peer::StatusOf(k.who->NextOf(41)), k.status) << k.what;
    }
    // The name alone decides here; other settings do not make it a different group.
    a.Send(13, ByteWriter().U16(0xFFFF).Wide16(u"Small").Wide16(u"").U16(8).U8(1).U32(0).U32(0).Take());
    EXPECT_EQ(Peer::StatusOf(a.NextOf(12)), kRoutingGroupExists);
}

TEST_F(Routing, APendingJoinIsAnsweredTwice) {
    Peer a(Port(chat)), b(Port(chat));
    a.Register(u"alice"), b.Register(u"bob");
    const uint16_t group = a.Create(u"Cellar");
    {
        auto lock = service.Lock();
        // One join is to be answered as pending first. The single request below then gets two
        // replies of the same type, the second with the final status.
        Settings().pendingJoins = 1;
    }
    b.Join(group);
    EXPECT_EQ(Peer::StatusOf(b.NextOf(41)), kRoutingPending);
    EXPECT_EQ(Peer::StatusOf(b.NextOf(41)), 0);
}

TEST_F(Routing, ChatAndDataReachAGroupOrOneClientButNotTheSender) {
    Peer a(Port(chat)), b(Port(chat)), c(Port(chat));
    const uint16_t ida = a.Register(u"alice"), idb = b.Register(u"bob");
    c.Register(u"carol");
    const uint16_t group = a.Create(u"Cellar");
    b.Join(group);
    EXPECT_EQ(Peer::StatusOf(b.NextOf(41)), 0);
    // Notices of joins and new groups are read off first, so that the checks for silence below see
    // only what the chat and data messages cause.
    a.NextOf(7);
    EXPECT_EQ(c.NextOf(32).type, 32); // every client hears of a new group

    // The request ends with a count and the ids of its receivers, which may be groups or clients.
    // What arrives is the same body with the sender's id put in front.
    a.Send(54, ByteWriter().U16(0).Wide16(u"hi all").U16(1).U16(group).Take());
    EXPECT_EQ(b.NextOf(47).body, ByteWriter().U16(ida).U16(0).Wide16(u"hi all").U16(1).U16(group).Take());
    // The 5 in the first field comes with a status reply to the sender, which has to be read
    // before bob's silence is checked.
    b.Send(54, ByteWriter().U16(5).Wide16(u"psst").U16(1).U16(ida).Take());
    EXPECT_EQ(Peer::StatusOf(b.NextOf(66)), 0);
    EXPECT_EQ(a.NextOf(47).body, ByteWriter().U16(idb).U16(5).Wide16(u"psst").U16(1).U16(ida).Take());

    b.Send(55, ByteWriter().U8(0).Blob16(B({1, 2, 3})).U16(1).U16(ida).Take());
    EXPECT_EQ(a.NextOf(48).body, ByteWriter().U16(idb).Blob16(B({1, 2, 3})).Take());
    // Data sent with a first byte of 0 brings its sender no status, and carol, who is neither in
    // the group nor named, gets nothing.
    EXPECT_TRUE(b.Silent());
    EXPECT_TRUE(c.Silent());

    // The relay counts what it passed on, by the sender's name; data that reached nobody is not counted.
    a.Send(55, ByteWriter().U8(0).Blob16(B({4})).U16(1).U16(group).Take());
    b.NextOf(48);
    b.Send(55, ByteWriter().U8(0).Blob16(B({5})).U16(1).U16(0x7FFF).Take());
    // This follows the undeliverable message on the same connection, so once alice has it, the
    // earlier one has been dealt with and the counts are settled.
    b.Send(55, ByteWriter().U8(0).Blob16(B({6})).U16(1).U16(ida).Take());
    a.NextOf(48);
    EXPECT_EQ(RelayedMessageCount(service, chat, u"alice"), 1u);
    // Two of bob's three data messages reached someone. His chat line is not in the count, nor is
    // alice's in hers.
    EXPECT_EQ(RelayedMessageCount(service, chat, u"bob"), 2u);
    EXPECT_EQ(RelayedMessageCount(service, chat, u"carol"), 0u);
}

TEST_F(Routing, ClientFlagsReachCoMembersOnly) {
    Peer a(Port(chat)), b(Port(chat)), c(Port(chat));
    a.Register(u"alice");
    const uint16_t idb = b.Register(u"bob");
    c.Register(u"carol");
    const uint16_t group = a.Create(u"Cellar");
    b.Join(group);
    b.NextOf(41);
    a.NextOf(7);
    c.NextOf(32);
    // SetClientFlags(8, 8, 0x20000, 0x20000) as the client writes it.
    b.Send(60, ByteWriter().U32(0x20000).U32(0x20000).U32(8).U32(8).Take());
    EXPECT_EQ(Peer::StatusOf(b.NextOf(66)), 0);
    EXPECT_EQ(a.NextOf(6).body, ByteWriter().U16(idb).U32(0x20008).Take());
    // The same masks with values of 0 clear both bits again.
    b.Send(60, ByteWriter().U32(0x20000).U32(0).U32(8).U32(0).Take());
    EXPECT_EQ(Peer::StatusOf(b.NextOf(66)), 0);
    EXPECT_EQ(a.NextOf(6).body, ByteWriter().U16(idb).U32(0).Take());
    // Carol shares no group with bob, and her notice of the new group was read above, so silence
    // is expected.
    EXPECT_TRUE(c.Silent());
}

TEST_F(Routing, DataObjectsReachSubscribersAndGoWithTheirOwner) {
    Peer a(Port(chat)), b(Port(chat));
    const uint16_t ida = a.Register(u"alice");
    b.Register(u"bob");
    a.Send(11, ObjectBody(ida, "GAMEINFO1", u"GAME_first", B({1})));
    EXPECT_EQ(Peer::StatusOf(a.NextOf(66)), 0);
    // The subscription reply lists what exists.
    b.Send(67, ByteWriter().U16(0xFFFF).Narrow("GAMEINFO1", 1).U8(1).Take());
    // With 0xFFFF in the owner's place the subscription found alice's object.
    Message list = b.NextOf(49);
    const Bytes first = ObjectBody(ida, "GAMEINFO1", u"GAME_first", B({1}));
    // After a status and a count of one comes the object as published, less the flags byte.
    EXPECT_EQ(list.body, Cat(ByteWriter().I16(0).U16(1).Take(), Bytes(first.begin() + 1, first.end())));

    a.Send(11, ObjectBody(ida, "GAMEINFO1", u"GAME_second", B({2, 2})));
    EXPECT_EQ(Peer::StatusOf(a.NextOf(66)), 0);
    Message created = b.NextOf(14);
    const Bytes second = ObjectBody(ida, "GAMEINFO1", u"GAME_second", B({2, 2}));
    EXPECT_EQ(created.body, Bytes(second.begin() + 1, second.end()));

    // The same key again: refused without flag 1, republished in place with it.
    a.Send(11, ObjectBody(ida, "GAMEINFO1", u"GAME_second", B({3})));
    EXPECT_EQ(Peer::StatusOf(a.NextOf(66)), kRoutingDuplicateObject);
    // Subscribers see this as a change, type 16, and not as a deletion and a new object.
    a.Send(11, ObjectBody(ida, "GAMEINFO1", u"GAME_second", B({3}), 1));
    EXPECT_EQ(Peer::StatusOf(a.NextOf(66)), 0);
    Message modified = b.NextOf(16);
    ByteWriter mod;
    mod.U16(ida).Narrow("GAMEINFO1", 1).U8(11);
    for (char16_t ch : std::u16string(u"GAME_second"))
        mod.U16(ch);
    mod.U16(0).U8(1).Blob16(B({3}));
    EXPECT_EQ(modified.body, mod.Take());

    // A deletion names only the object's key. The slice drops the flags byte in front and four
    // bytes at the end, two for the data's length and two of data.
    a.Send(17, Bytes(second.begin() + 1, second.end() - 4));
    EXPECT_EQ(Peer::StatusOf(a.NextOf(66)), 0);
    EXPECT_EQ(b.NextOf(15).body, Bytes(second.begin() + 1, second.end() - 4));

    // Gone with the connection: the first object is withdrawn too.
    a.Send(20, {});
    EXPECT_TRUE(a.Closed());
    Message withdrawn = b.NextOf(15);
    // The other object was deleted above, so this is the one left to withdraw. Its data is one
    // byte, so three bytes are cut from the end.
    EXPECT_EQ(withdrawn.body, Bytes(first.begin() + 1, first.end() - 3));
}

TEST_F(Routing, FirewallTestConnectsBackOrReportsFailure) {
    // Port 0 lets the system choose a free port, which is read back below. Nothing accepts on this
    // socket: the backlog is enough for the service's connect to succeed.
    const plat::SOCKET listener = plat::socket(plat::AF_INET, plat::SOCK_STREAM, 0);
    plat::sockaddr_in local{};
    local.sin_family = plat::AF_INET;
    local.sin_addr.s_addr = plat::htonl(plat::INADDR_LOOPBACK);
    ASSERT_EQ(plat::bind(listener, reinterpret_cast<const plat::sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(plat::listen(listener, 4), 0);
    int size = sizeof local;
    plat::getsockname(listener, reinterpret_cast<plat::sockaddr*>(&local), &size);
    const uint16_t port = plat::ntohs(local.sin_port);

    Peer a(Port(chat));
    a.Register(u"alice");
    a.Send(18, ByteWriter().U16(port).U32(15000).Take());
    // The status of the request comes first and the result of the test after it, with the port
    // repeated.
    EXPECT_EQ(a.Next().body, ByteWriter().I16(0).Take());
    EXPECT_EQ(a.Next().body, ByteWriter().I16(0).U16(port).Take());
    {
        auto lock = service.Lock();
        // The listener is still open, so the failure reported next comes from the setting and not
        // from the network.
        Settings().firewalled = true;
    }
    a.Send(18, ByteWriter().U16(port).U32(15000).Take());
    EXPECT_EQ(a.NextOf(66).body, ByteWriter().I16(0).Take());
    EXPECT_EQ(a.NextOf(19).body, ByteWriter().I16(kRoutingConnectFailure).U16(port).Take());
    plat::closesocket(listener);
}

TEST_F(Routing, StatusRepliesComeInRequestOrderAndEchoTheServiceByte) {
    Peer a(Port(chat));
    const uint16_t ida = a.Register(u"alice");
    // Three requests of different kinds go out before any reply is read. Their replies are told
    // apart by order alone, and the success in the middle would show a swap.
    a.Send(43, ByteWriter().U16(0x7777).Take());                   // no such group
    a.Send(11, ObjectBody(ida, "X", u"one", B({1})));              // made
    a.Send(17, ByteWriter().U16(ida).Narrow("X", 1).U8(0).Take()); // no such object
    EXPECT_EQ(Peer::StatusOf(a.Next()), kRoutingNoGroup);
    EXPECT_EQ(Peer::StatusOf(a.Next()), 0);
    EXPECT_EQ(Peer::StatusOf(a.Next()), kRoutingNoObject);
    // The same kind of request under service byte 8; the reply must carry 8 and not the usual 7.
    a.Send(68, ByteWriter().U16(ida).Narrow("X", 1).U8(0).Take(), 8);
    const Message derived = a.Next();
    EXPECT_EQ(derived.service, 8);
    EXPECT_EQ(Peer::StatusOf(derived), kRoutingNotSubscribed);
}

TEST_F(Routing, ClosingOnDemandDropsEveryClient) {
    Peer a(Port(chat)), b(Port(chat));
    a.Register(u"alice"), b.Register(u"bob");
    EXPECT_EQ(RoutingClientCount(service, chat), 2u);
    service.CloseConnections(chat);
    EXPECT_TRUE(a.Closed());
    EXPECT_TRUE(b.Closed());
    // A client can see its connection close before the service has taken it off its list, so the
    // count is polled for up to about a second.
    for (int i = 0; i < 100 && RoutingClientCount(service, chat) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(RoutingClientCount(service, chat), 0u);
}

TEST_F(Routing, RequestsBeforeRegistrationAreRefused) {
    Peer a(Port(chat));
    // The refusal arrives as a status and the connection stays open, which the second request
    // relies on.
    a.Send(13, ByteWriter().U16(0xFFFF).Wide16(u"Cellar").Wide16(u"").U16(8).U8(1).U32(0).U32(0).Take());
    EXPECT_EQ(Peer::StatusOf(a.Next()), kRoutingMustBeClient);
    a.Send(54, ByteWriter().U16(1).Wide16(u"x").U16(0).Take());
    EXPECT_EQ(Peer::StatusOf(a.Next()), kRoutingMustBeClient);
    // A cut request closes the connection.
    a.Send(42, B({0x01}));
    EXPECT_TRUE(a.Closed());
}

} // namespace
} // namespace testservice::test

// The rooms against the loopback service: a logged-in lobby client's chat
// room connects, registers, joins and lists its members; what the service
// receives of the in-game mark, the room creation and the directory query.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "net/lobby/LobbyClient.h"
#include "game/entity/NetInbox.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/QenSocket.h"
#include "online/core/ByteBuffer.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/tests/LobbyPeer.h"
#include "online/core/QenAPICore.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/services/GetCertOp.h"
#include "online/testservice/Service.h"
#include "online/testservice/Standard.h"
#include "platform/files.h"
#include "platform/secret.h"
#include "platform/system.h"

namespace {

using QenAPI::SmartPtr;
using namespace lobby_test;

// Reads four bytes, lowest first; the caller makes sure that at + 3 lies inside the buffer. The
// top byte is cast before its shift because a byte promotes to int, where 0x80 << 24 does not fit.
uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Each test gets its own loopback service and a lobby client that has already logged in. The
// client and both rooms report to recording targets, and the tests wait on those by pumping.
// Members are destroyed in reverse order, so core_ goes before service_, and clock_ outlives both.
class RoomsOnline : public ::testing::Test {
protected:
    void SetUp() override {
        // A random suffix keeps runs at the same time out of each other's secret key folder, which
        // TearDown deletes.
        folder_ = ::testing::TempDir() + "/rooms-" + std::to_string(std::random_device{}());
        std::filesystem::create_directories(folder_);
        plat::SetSecretKeyFolder(folder_);
        // The folder set before is kept so that TearDown can put it back for the tests that
        // follow.
        gameFolder_ = plat::GameFolder();
        plat::SetGameFolder(std::string(VESK_DATA_DIR) + "/..");
        lobby::LobbyHooks hooks;
        // Lookups through this hook fail, so it supplies no address; the tests add the loopback
        // addresses themselves.
        hooks.resolve = [](const std::string&, uint16_t, QenAPI::IPAddr&) { return false; };
        hooks.inSearchPaths = [](const char*) { return false; };
        lobby::SetLobbyHooks(hooks);

        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(testservice::SetUpStandard(service_, options, error)) << error;
        ASSERT_TRUE(service_.Start());

        client = new lobby::LobbyClient;
        client->Start();
        // The client's and the chat room's events are recorded apart: the directory test reads
        // clientListener, the room tests read chatOwner.
        client->next = &clientListener;
        chat = client->TheChatRoom();
        chat->next = &chatOwner;
        // The login's certificate, which the rooms' connections authenticate with.
        SmartPtr<QenAPI::AuthContext> auth = client->RoomAuthContext();
        SmartPtr<QenAPI::ServerContext> servers(new QenAPI::ServerContext);
        servers->AddAddress(Addr("auth"));
        servers->MarkShuffled();
        auth->SetServerContext(servers);
        auth->SetUserName(u"tester");
        auth->SetPassword(u"test");
        SmartPtr<QenAPI::GetCertOp> login(new QenAPI::GetCertOp(auth));
        // Waits up to 15 seconds. A failed assertion in SetUp skips the test body, but TearDown
        // still runs.
        ASSERT_TRUE(login->RunBlock(15000)) << login->GetStatus();
    }
    void TearDown() override {
        // SetUp can stop at an assertion before the client exists. The client and the peer go
        // first, while the library and the service they are connected to still run.
        if (client) client->Release();
        client = nullptr;
        peer_.reset();
        // The closed connections' last operations end on the library's thread before it stops.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        core_.Stop();
        service_.Stop();
        // The hooks and folders are process-wide settings, so they are put back before the
        // temporary folder is removed.
        lobby::SetLobbyHooks({});
        plat::SetGameFolder(gameFolder_);
        plat::SetSecretKeyFolder("");
        std::filesystem::remove_all(folder_);
    }

    QenAPI::IPAddr Addr(const char* name) { return QenAPI::test::Loopback(service_.Port(service_.FindInstance(name))); }
    // Pumps the lobby client until the condition holds.
    bool PumpUntil(const std::function<bool()>& condition) {
        // At least 10 seconds in all: 5000 rounds of 2 ms. Events are handled only while the
        // client is pumped, so a plain sleep would never see the condition come true. The last
        // check covers what happened during the final sleep.
        for (int i = 0; i < 5000; ++i) {
            client->Pump();
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }
    // Counts over the whole test, since the recorded events are not cleared between steps. A
    // second join is therefore awaited as a count of 2, not 1.
    size_t Count(int32_t type) const {
        size_t n = 0;
        for (const auto& e : chatOwner.events)
            n += e.type == static_cast<uint32_t>(type);
        return n;
    }
    // The routing messages of that type the instance received, as the service read them.
    std::vector<Bytes> Received(const char* instance, uint8_t type, std::vector<uint32_t>* connections = nullptr) {
        std::vector<Bytes> out;
        // An entry with decrypted text is read from that, others from their raw bytes. Either way
        // the message then starts with 3, 7 and its type, so callers find the first field at
        // offset 3. The connections vector, when given, gets one element for each returned
        // message, in the same order.
        for (const auto& entry : service_.Transcript(service_.FindInstance(instance))) {
            if (!entry.incoming) continue;
            Bytes m = !entry.plain.empty() ? entry.plain : entry.bytes;
            // A clear frame still has its length field.
            if (entry.plain.empty() && m.size() >= 2) m.erase(m.begin(), m.begin() + 2);
            if (m.size() >= 3 && m[0] == 3 && m[1] == 7 && m[2] == type) {
                out.push_back(m);
                if (connections) connections->push_back(entry.connection);
            }
        }
        return out;
    }
    // A second member: registered, and the maker of the group "Cellar".
    uint16_t PeerWithGroup(uint16_t& groupId) {
        peer_ = std::make_unique<LobbyPeer>();
        peer_->connection->Connect(Addr("chat"), 30000);
        // Registration needs the connection, so its status is awaited first.
        EXPECT_EQ(peer_->StatusOf(kLobbyConnected), 0);
        const uint16_t id = peer_->Register(u"peer");
        peer_->connection->CreateGroup(lobby::kNoGroup, u"Cellar", u"", 256, 0, 1, 0x603,
                                       peer_->Post(PostGroupCreated));
        const Seen* created = peer_->Await(kLobbyGroupCreated);
        // The payload is a four-byte status followed by the group id, low byte first. A missing or
        // short answer gives 0, which a caller can test for as failure.
        groupId = created && created->payload.size() >= 6 ? created->payload[4] | created->payload[5] << 8 : 0;
        return id;
    }
    // Lists a room by hand, so that the chat room can find the group id under its lookup name. The
    // list receives the new entry.
    void AddRoom(const char* name, uint16_t groupId) {
        auto* entry = new lobby::RoomEntry;
        entry->name = Str(name);
        entry->groupId = groupId;
        entry->server = Addr("chat");
        client->Rooms().Append(entry);
    }

    lobby::LobbyClient* client = nullptr;
    lobby::QenChatRoom* chat = nullptr;
    RecordingTarget clientListener, chatOwner;
    std::unique_ptr<LobbyPeer> peer_;

private:
    QenAPI::test::RealTimeClock clock_;

protected:
    testservice::TestService service_;

private:
    QenAPI::QenAPICore core_{true, true, false};
    std::string folder_, gameFolder_;
};

TEST_F(RoomsOnline, TheChatRoomConnectsRegistersJoinsAndListsTheGroup) {
    uint16_t group = 0;
    const uint16_t peerId = PeerWithGroup(group);
    ASSERT_NE(group, 0);
    // Listed in lower case but looked up as "Cellar": the match ignores case, and SavedName later
    // returns the spelling of the lookup.
    AddRoom("cellar", group);
    chat->SetLookupName("Cellar");
    chat->Connect(Addr("chat"), false);
    ASSERT_TRUE(PumpUntil([&] { return Count(kLobbyMemberList) == 1; }));
    // Only the types from connected to member list are kept, so other events in between do not
    // disturb the check. The four steps must come once each and in this order.
    std::vector<uint32_t> flow;
    for (const auto& e : chatOwner.events)
        if (e.type >= kLobbyConnected && e.type <= kLobbyMemberList) flow.push_back(e.type);
    EXPECT_EQ(flow, (std::vector<uint32_t>{67, 68, 69, 70}));
    EXPECT_EQ(chat->GroupId(), group);
    ASSERT_EQ(chat->ClientCount(), 2);
    EXPECT_STREQ(chat->ClientAt(0)->name, "peer");
    EXPECT_STREQ(chat->ClientAt(1)->name, "tester");
    EXPECT_STREQ(chat->SavedName(), "Cellar");
    EXPECT_EQ(chat->GetClientAddress(peerId), 0x7F000001u) << "from the member's \"_IP\"";

    // The same server again: a second registration on the one connection.
    const uint16_t ownId = chat->OwnClientId();
    const auto* connection = chat->Connection().get();
    chat->Connect(Addr("chat"), false);
    ASSERT_TRUE(PumpUntil([&] { return Count(kLobbyMemberList) == 2; }));
    EXPECT_EQ(chat->Connection().get(), connection);
    EXPECT_EQ(chat->OwnClientId(), ownId) << "already registered keeps the chat room's id";
    std::vector<uint32_t> from;
    ASSERT_EQ(Received("chat", 52, &from).size(), 3u) << "the peer's and the room's two";
    // Entry 0 is the peer's registration, which came first; 1 and 2 are the chat room's, and both
    // must have used one connection.
    EXPECT_EQ(from[1], from[2]);
}

TEST_F(RoomsOnline, TheInGameMarkGoesOnAndComesOffWithTheFourValues) {
    uint16_t group = 0;
    PeerWithGroup(group);
    AddRoom("Cellar", group);
    chat->SetLookupName("Cellar");
    chat->Connect(Addr("chat"), false);
    ASSERT_TRUE(PumpUntil([&] { return Count(kLobbyMemberList) == 1; }));
    chat->MarkInGame();
    // The peer's view shows that the mark reached the service and not just the local room.
    const Seen* left = peer_->Await(kLobbyClientLeft);
    ASSERT_NE(left, nullptr) << "the other members see the room's player leave";
    EXPECT_EQ(left->payload, U16Bytes(chat->OwnClientId()));
    chat->ReturnFromGame();
    // The member list event comes a second time because returning joins the room again.
    ASSERT_TRUE(PumpUntil([&] { return Count(kLobbyMemberList) == 2; })) << "back in the saved room";
    const std::vector<Bytes> flags = Received("chat", 60);
    ASSERT_EQ(flags.size(), 2u);
    // On the wire the third and fourth values come first.
    const uint32_t expected[2][4] = {{0x20000, 0x20000, 8, 8}, {0x20000, 0, 8, 0}};
    // Setting the mark sends 0x20000 and 8 twice each; taking it off repeats the first and third
    // values and sends 0 for the other two. Each message is the three-byte head and four numbers
    // of four bytes, 19 bytes in all.
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(flags[i].size(), 3u + 16u);
        for (size_t v = 0; v < 4; ++v)
            EXPECT_EQ(U32(flags[i], 3 + 4 * v), expected[i][v]) << i << " " << v;
    }
}

TEST_F(RoomsOnline, ANewChatRoomIsAGroupOfTheServerAndItsListingAnObject) {
    // No room of this name was added, so there is no group to join and the test waits for the
    // registration instead of a member list.
    chat->SetLookupName("Nowhere");
    chat->Connect(Addr("chat"), false);
    ASSERT_TRUE(PumpUntil([&] { return Count(kLobbyRegistered) == 1; }));
    chat->SetPassword("");
    client->CreateRoom("Cellar", "", false, chat->Queue());
    ASSERT_TRUE(PumpUntil([&] { return Count(kLobbyGroupCreated) == 1; }));
    // This refers into the recorded events, so the group id is copied out before the next pump can
    // add to them.
    const Bytes& created = chatOwner.events.back().payload;
    ASSERT_GE(created.size(), 6u);
    EXPECT_EQ(U32(created, 0), 0u);
    const uint16_t group = static_cast<uint16_t>(created[4] | created[5] << 8);

    const std::vector<Bytes> groups = Received("chat", 13);
    ASSERT_EQ(groups.size(), 1u);
    const Bytes& g = groups[0];
    // The requested id follows the three-byte head; 0xFFFF asks for no particular one.
    EXPECT_EQ(g[3] | g[4] << 8, 0xFFFF) << "the server picks the id";
    // ... then max players 256, join after create 1, flags 0, flags2 0x603.
    const Bytes tail(g.end() - 11, g.end());
    // Numbers go low byte first: 256 is 00 01, then one byte of 1, four zero bytes, and 0x603 as
    // 03 06 00 00. That makes 2 + 1 + 4 + 4 = 11 bytes.
    EXPECT_EQ(tail, (Bytes{0x00, 0x01, 0x01, 0, 0, 0, 0, 0x03, 0x06, 0, 0}));

    // The listing is a second step that needs the group id from the first, since the object is
    // linked to that group.
    client->PublishRoomInfo(Addr("chat"), "Cellar", "Quiet", group, chat->Queue());
    ASSERT_TRUE(PumpUntil([&] { return Count(kLobbyRoomInfoPublished) == 1; }));
    EXPECT_EQ(chatOwner.events.back().payload, I32Bytes(0));
    const std::vector<Bytes> objects = Received("chat", 11);
    ASSERT_EQ(objects.size(), 1u);
    const Bytes& o = objects[0];
    EXPECT_EQ(o[3], 1) << "object flags";
    EXPECT_EQ(o[4] | o[5] << 8, group) << "linked to the group";
    const std::string text = "~01~Cellar~Quiet~";
    Bytes data(text.begin(), text.end());
    // The text travels with its closing zero: 17 characters and one more byte make the 18 checked
    // below. The two bytes before the block hold that length.
    data.push_back(0);
    ASSERT_EQ(data.size(), 18u);
    EXPECT_EQ(Bytes(o.end() - 18, o.end()), data);
    EXPECT_EQ(o[o.size() - 20] | o[o.size() - 19] << 8, 18) << "the block's length";
    // The client's own list must hold the new room too, not just the server.
    const lobby::RoomEntry* entry = client->Rooms().Find("Cellar");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->closed, 0) << "no password";
}

TEST_F(RoomsOnline, TheServiceDirectoryIsOneQueryOfFourRequests) {
    SmartPtr<QenAPI::ServerContext> directory = client->DirectoryServers();
    directory->AddAddress(Addr("dir"));
    // The other addresses go behind the loopback one, so that the query tries the test service
    // first.
    for (const QenAPI::IPAddr& other : directory->GetAddresses())
        if (!(other == Addr("dir"))) directory->MoveToEnd(other);
    client->QueryServiceDirectory(client->Queue());
    ASSERT_TRUE(PumpUntil([&] {
        for (const auto& e : clientListener.events)
            if (e.type == static_cast<uint32_t>(kLobbyDirectoryRead)) return true;
        return false;
    }));
    std::vector<Bytes> queries;
    // Every incoming message counts, so a query split into several would fail the size check.
    for (const auto& entry : service_.Transcript(service_.FindInstance("dir")))
        if (entry.incoming) queries.push_back(entry.plain.empty() ? entry.bytes : entry.plain);
    ASSERT_EQ(queries.size(), 1u);
    const Bytes& q = queries[0];
    // The four requests: flags, 68, the path, the data types.
    size_t at = 0;
    // Skips the message's head by looking for the first request's flags followed by 68. The byte
    // before that is the number of requests, hence the check that at is at least 1.
    while (at + 5 < q.size() && !(U32(q, at) == 0x4000002u && q[at + 4] == 68))
        ++at;
    ASSERT_GE(at, 1u);
    EXPECT_EQ(q[at - 1], 4) << "four requests";
    const struct {
        uint32_t flags;
        std::u16string path;
        size_t types;
    } expected[] = {{0x4000002, u"/MorixServers/Auth", 0},
                    {0x4000002, u"/MorixServers/DBProxy", 0},
                    {0x6000633, u"/Vesk3/Vesk3", 6},
                    {0x6000022, u"/Vesk3/Game", 0}};
    std::vector<std::string> types;
    // at runs through the message from one request to the next, so a wrong length in one breaks
    // the checks of those after it. A request is four bytes of flags, the 68, a two-byte path
    // length, the path, a two-byte count and the data types. "/MorixServers/Auth" has 18
    // characters of two bytes, so its request takes 7 + 36 + 2 = 45 bytes.
    for (const auto& r : expected) {
        ASSERT_LE(at + 7, q.size());
        EXPECT_EQ(U32(q, at), r.flags) << std::string(r.path.begin(), r.path.end());
        EXPECT_EQ(q[at + 4], 68);
        const size_t length = q[at + 5] | q[at + 6] << 8;
        at += 7;
        std::u16string path;
        for (size_t i = 0; i < length && at + 1 < q.size(); ++i, at += 2)
            path.push_back(static_cast<char16_t>(q[at] | q[at + 1] << 8));
        EXPECT_EQ(path, r.path);
        ASSERT_LE(at + 2, q.size());
        const size_t count = q[at] | q[at + 1] << 8;
        at += 2;
        EXPECT_EQ(count, r.types);
        for (size_t i = 0; i < count && at < q.size(); ++i) {
            // Unlike the path, a data type has a one-byte length and one byte for each character.
            const size_t n = q[at];
            types.emplace_back(q.begin() + static_cast<long>(at + 1), q.begin() + static_cast<long>(at + 1 + n));
            at += 1 + n;
        }
    }
    // The order of the types within the request is not part of the check. In byte order the
    // capital V comes before the underscore.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"VESK3-1-MOTD", "VESK3-1-PatchFilename", "VESK3-1-PatchUrl",
                                               "VESK3-1-ValidVersions", "_D", "_G"}));
}

// Game messages over the game room's relay, with a second member on the routing server.
TEST_F(RoomsOnline, GameMessagesTravelThroughTheRelayBothWaysWithTheirRoutingSender) {
    uint16_t group = 0;
    const uint16_t peerId = PeerWithGroup(group);
    ASSERT_NE(group, 0);
    lobby::QenGameRoom* game = client->TheGameRoom();
    RecordingTarget gameOwner, sessionTarget;
    game->next = &gameOwner;
    // The group id is set directly, so this room needs no entry in the room list, and it must be
    // set before Connect.
    game->SetGroupId(group);
    game->Connect(Addr("chat"), true);
    // Both members must be in the group before anything is sent, or the relay would have no one to
    // pass it to.
    ASSERT_TRUE(PumpUntil([&] { return game->ClientCount() == 2; }));
    const uint16_t ownId = game->OwnClientId();

    auto toPeer = TransportRef<lobby::QenSocket>::Adopt(new lobby::QenSocket(game, client));
    auto toGroup = TransportRef<lobby::QenSocket>::Adopt(new lobby::QenSocket(game, client));
    // One socket is opened on the peer's id and one on 0; what either sends must reach the peer.
    toPeer->Open(peerId);
    toGroup->Open(0);
    NetMessage empty, body, everyone;
    empty.Set(3, 10, 2, 20, nullptr, 0);
    const uint8_t data[3] = {7, 8, 9};
    body.Set(4, 10, 2, 21, data, sizeof data);
    everyone.Set(5, -1, 2, 22, nullptr, 0);
    ASSERT_EQ(toPeer->Send(empty, kSendDatagram), 1);
    ASSERT_EQ(toPeer->Send(body, kSendStream), 1);
    ASSERT_EQ(toGroup->Send(everyone, kSendStream), 1);
    ASSERT_EQ(toPeer->Broadcast(everyone), 1);
    // The size is two bytes of sender id, the ten-byte frame header and the body: 2 + 10 for the
    // empty messages, 2 + 10 + 3 = 15 for the one with data. Type 22 comes twice, once from the
    // group socket and once from the broadcast.
    const struct {
        uint32_t size;
        uint8_t type;
    } sent[] = {{12, 20}, {15, 21}, {12, 22}, {12, 22}};
    for (const auto& s : sent) {
        const Seen* relayed = peer_->Await(kLobbyPeerData);
        ASSERT_NE(relayed, nullptr) << int(s.type);
        ASSERT_EQ(relayed->payload.size(), s.size) << "the sender's id, then the frame alone";
        EXPECT_EQ(relayed->payload[0] | relayed->payload[1] << 8, ownId) << "the service names the sender";
        // The type is the last byte of the ten-byte header, after the two bytes of sender id.
        EXPECT_EQ(relayed->payload[2 + 9], s.type);
    }

    // The peer's frames: a forged connection loss is dropped, the rest arrive in order under the peer's id.
    auto frame = [](uint16_t sequence, uint8_t type) {
        // The message has no body, so the frame fills exactly the header's size.
        NetMessage m;
        m.Set(sequence, 1, 10, type, nullptr, 0);
        auto* bytes = static_cast<uint8_t*>(TrackedNew(kFrameHeaderSize));
        m.WriteFrame(bytes);
        return new QenAPI::ByteBuffer(bytes, kFrameHeaderSize, true);
    };
    // It is sent ahead of the others, so if it got through it would sit at index 0 and fail the
    // type check there.
    peer_->connection->SendDataTo(frame(1, 54), 0, ownId, nullptr);
    for (uint16_t i = 0; i < 500; ++i)
        peer_->connection->SendDataTo(frame(i, 30), 0, ownId, nullptr);
    NetInbox inbox(sessionTarget);
    // The socket opened on 0 must collect the peer's frames although they were addressed to this
    // member alone. Polling happens inside the wait because the frames arrive over many pumps.
    ASSERT_TRUE(PumpUntil([&] {
        toGroup->Poll(inbox);
        return inbox.Count() >= 500;
    }));
    ASSERT_EQ(inbox.Count(), 500);
    for (int32_t i = 0; i < 500; ++i) {
        EXPECT_EQ(inbox.At(i)->type, 30);
        EXPECT_EQ(inbox.At(i)->sequence, i);
        // The sender 10 is what the frame itself claims; originAddress is the routing id the
        // service gave for it. The two are kept apart.
        EXPECT_EQ(inbox.At(i)->sender, 10);
        EXPECT_EQ(inbox.At(i)->originAddress, peerId);
    }
}

// A room line goes to the group, a whisper whole to the one member, as the member receives them.
TEST_F(RoomsOnline, ARoomLineAndAWhisperReachTheMemberWithTheirFlags) {
    uint16_t group = 0;
    PeerWithGroup(group);
    AddRoom("Cellar", group);
    chat->SetLookupName("Cellar");
    chat->Connect(Addr("chat"), false);
    // The lines are sent only once both members are listed, so the peer is there to receive them.
    ASSERT_TRUE(PumpUntil([&] { return chat->ClientCount() == 2; }));
    const Bytes from = U16Bytes(chat->OwnClientId());
    chat->SendChat("hi all");
    chat->SendWhisper("peer hello there");
    // The payload is the sender's two-byte id, a flag byte that is 0 for a room line and 1 for a
    // whisper, and the text. The whisper keeps the leading name "peer" in its text.
    const Bytes expected[] = {Cat(Cat(from, {0}), TextBytes("hi all")),
                              Cat(Cat(from, {1}), TextBytes("peer hello there"))};
    for (const Bytes& line : expected) {
        const Seen* seen = peer_->Await(kLobbyChat);
        ASSERT_NE(seen, nullptr);
        EXPECT_EQ(seen->payload, line);
    }
}

} // namespace

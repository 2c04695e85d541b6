// Hosted games' listings: the first listing and a republish as another member
// of the chat room receives them, the withdrawal, the subscription, the game
// list that events 74 to 76 keep and what the browser is given of it, the game
// room's group, and what a member's listing may not be. The online cases run
// against the loopback service; the handler's cases post events as the
// completions would.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "game/entity/NetInbox.h"
#include "game/entity/NetMessage.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/QenSocket.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/tests/LobbyListSupport.h"
#include "net/lobby/tests/LobbyPeer.h"
#include "online/core/ByteBuffer.h"
#include "online/core/QenAPICore.h"
#include "online/core/StringConvert.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/services/GetCertOp.h"
#include "online/testservice/Service.h"
#include "online/testservice/Standard.h"
#include "platform/files.h"
#include "platform/secret.h"
#include "platform/sockets.h"

namespace {

using QenAPI::SmartPtr;
using namespace lobby_test;

// This is a host:port text and not a dotted address, so a check that inet_addr turns it into
// 0xFFFFFFFF depends on the port being there.
constexpr const char* kAddressText = "127.0.0.1:7000";

// Reads little-endian. The top byte is cast before its shift because a uint8_t promotes to int,
// and 0x80 or more moved up 24 bits would not fit a signed int. Neither this nor U16 checks
// bounds, so the payload must be known to reach at + 4.
uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t U16(const Bytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// Stops at the first zero or after size bytes, so a fixed field that is filled to its last byte
// without a terminator still reads correctly.
std::string Text(const Bytes& b, size_t at, size_t size) {
    std::string out;
    for (size_t i = at; i < at + size && b[i]; ++i)
        out += static_cast<char>(b[i]);
    return out;
}

// Another member's listing: the record, the download address, `mods` and `players` records.
struct ListingSpec {
    // The defaults make a listing that the handler accepts: one player, no mods, and counts that
    // match the bytes. A case changes just the field it is about.
    const char* name = "A";
    uint32_t setupValue = 0;
    uint16_t group = 0x22;
    uint32_t mods = 0, players = 1;
    uint8_t version = 12;
    // The cut is applied after the counts are written, so the record goes on claiming the full
    // number of mods and players.
    size_t cut = 0; // bytes taken off the end
    // Counts the record claims in place of the true ones.
    std::optional<uint32_t> claimedMods, claimedPlayers;
};
// The buffer is laid out as a 242-byte record, 128 bytes of download address, 36 bytes per mod and
// 34 per player. One mod and two players therefore give 242 + 128 + 36 + 68 = 474 bytes. All of it
// starts as zeros, so fields not written below read as 0 or as empty text.
Bytes Listing(const ListingSpec& spec) {
    Bytes data(lobby::kListingRecordSize + lobby::kListingDownloadSize + spec.mods * lobby::kListingModSize +
                   spec.players * lobby::kListingPlayerSize,
               0);
    data[0] = spec.version;
    // Copies at most 63 characters into the 64-byte field; the zeroed buffer supplies the
    // terminator that strncpy leaves out for a longer name.
    std::strncpy(reinterpret_cast<char*>(&data[2]), spec.name, 63);
    std::strcpy(reinterpret_cast<char*>(&data[66]), "demo");
    data[166] = 1;
    data[167] = 5;
    data[170] = 1;
    std::strcpy(reinterpret_cast<char*>(&data[172]), kAddressText);
    data[204] = static_cast<uint8_t>(spec.group);
    data[205] = static_cast<uint8_t>(spec.group >> 8);
    data[206] = 9;
    Put32(data, 210, 1);
    // The buffer was sized from the true counts, so a claimed count changes these four bytes
    // without adding any data behind them.
    Put32(data, 214, spec.claimedMods.value_or(spec.mods));
    Put32(data, 218, spec.claimedPlayers.value_or(spec.players));
    Put32(data, 230, spec.setupValue);
    Put32(data, 234, plat::htonl(0x7F000005));
    Put32(data, 238, plat::htonl(0x7F000006));
    data.resize(data.size() - spec.cut);
    return data;
}

// Joins a real LobbyClient to recording targets: clientListener, chatOwner and gameOwner sit
// behind the client and its two rooms and log the events that are passed on. Offline cases feed a
// room through Post(). Online cases call Online() first, then ChatInCellar() or
// GameRoomRegistered() as needed, and drive everything with PumpUntil(), since the client's events
// are handled when it is pumped.
class Listings : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        services.setup.lan = 0;
        gameFolder_ = plat::GameFolder();
        plat::SetGameFolder(std::string(VESK_DATA_DIR) + "/..");
        // Both hooks answer false, so no host name is resolved and no file counts as found,
        // whatever machine the tests run on. They are installed before the client exists.
        lobby::LobbyHooks hooks;
        hooks.resolve = [](const std::string&, uint16_t, QenAPI::IPAddr&) { return false; };
        hooks.inSearchPaths = [](const char*) { return false; };
        lobby::SetLobbyHooks(hooks);
        client = new lobby::LobbyClient;
        client->Start();
        client->next = &clientListener;
        chat = client->TheChatRoom();
        game = client->TheGameRoom();
        chat->next = &chatOwner;
        game->next = &gameOwner;
    }
    // The client and the peer are let go first, while the core and the service they talk through
    // still run. The firewall state, the hooks and the folders belong to the process and not to
    // the fixture, so they are put back for the tests that follow.
    void TearDown() override {
        if (client) client->Release();
        client = nullptr;
        peer.reset();
        if (online_) {
            core_->Stop();
            service.Stop();
            plat::SetSecretKeyFolder("");
            std::filesystem::remove_all(folder_);
        }
        lobby::SetQenFirewallState(lobby::kFirewallUntested);
        lobby::SetLobbyHooks({});
        plat::SetGameFolder(gameFolder_);
        ListTest::TearDown();
    }

    // The loopback service, running, and the client logged in as "tester" (real time from here).
    void Online() {
        // Set before anything can fail, so that TearDown also undoes a start that stopped halfway.
        // The core is created ahead of the first ASSERT, which means TearDown finds it there to
        // stop.
        online_ = true;
        plat::headless::Reset();
        core_.emplace(true, true, false);
        // The random suffix keeps runs that share a temp directory out of each other's key folder,
        // which TearDown deletes whole.
        folder_ = ::testing::TempDir() + "/listings-" + std::to_string(std::random_device{}());
        std::filesystem::create_directories(folder_);
        plat::SetSecretKeyFolder(folder_);
        testservice::StandardOptions options;
        options.dataDir = VESK_TESTSERVICE_DATA;
        std::string error;
        ASSERT_TRUE(testservice::SetUpStandard(service, options, error)) << error;
        ASSERT_TRUE(service.Start());
        // Logs in through the client's own auth context, so the certificate obtained here is the
        // one its rooms go on to use. The context is pointed at the loopback "auth" instance
        // before the login runs.
        SmartPtr<QenAPI::AuthContext> auth = client->RoomAuthContext();
        SmartPtr<QenAPI::ServerContext> servers(new QenAPI::ServerContext);
        servers->AddAddress(Addr("auth"));
        servers->MarkShuffled();
        auth->SetServerContext(servers);
        auth->SetUserName(u"tester");
        auth->SetPassword(u"test");
        SmartPtr<QenAPI::GetCertOp> login(new QenAPI::GetCertOp(auth));
        ASSERT_TRUE(login->RunBlock(15000)) << login->GetStatus();
    }
    // The ports are known once the service has started, so this is for use after Online().
    QenAPI::IPAddr Addr(const char* name) { return QenAPI::test::Loopback(service.Port(service.FindInstance(name))); }
    // Pumps the client and, if there is one, the peer until the condition holds. It sleeps 2 ms
    // per round for up to 5000 rounds, so it gives up after 10 seconds or a little more. The
    // condition is tested before each pump: if it already holds, nothing is pumped, and later
    // events stay queued.
    bool PumpUntil(const std::function<bool()>& condition) {
        for (int i = 0; i < 5000 && !condition(); ++i) {
            client->Pump();
            if (peer) peer->module.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return condition();
    }
    // Counts over the owner's whole log, which grows through the test. To wait for one more event,
    // compare with a count taken beforehand.
    static size_t Count(const RecordingTarget& owner, int32_t type) {
        return std::count_if(owner.events.begin(), owner.events.end(),
                             [type](const Seen& e) { return e.type == static_cast<uint32_t>(type); });
    }
    // A second member who makes the chat room's group "Cellar" and watches its listings; the
    // chat room then joins it (and subscribes, event 83).
    void ChatInCellar(const std::function<void()>& beforeJoin = nullptr) {
        peer = std::make_unique<LobbyPeer>();
        peer->connection->Connect(Addr("chat"), 30000);
        ASSERT_EQ(peer->StatusOf(kLobbyConnected), 0);
        peerId = peer->Register(u"peer");
        // Passing kNoGroup leaves the numbering to the server. The answer is a u32 result followed
        // by the u16 group id, hence the six bytes required below and the read at offset 4.
        peer->connection->CreateGroup(lobby::kNoGroup, u"Cellar", u"", 256, 0, 1, 0x603, peer->Post(PostGroupCreated));
        const Seen* created = peer->Await(kLobbyGroupCreated);
        ASSERT_TRUE(created && created->payload.size() >= 6);
        group = U16(created->payload, 4);
        // The peer's subscription is confirmed before anyone publishes, so it gets the listings
        // that follow as events.
        peer->connection->SubscribeDataObject(0xFFFF, lobby::ListingDataType(group), 1, peer->Post(PostSubscription));
        ASSERT_EQ(peer->StatusOf(kLobbySubscribed), 0);
        if (beforeJoin) beforeJoin();
        // The entry is made by hand because the room looks its group up in the client's room list.
        // The lookup name below differs in case from the entry, and the match must ignore that.
        auto* entry = new lobby::RoomEntry;
        entry->name = Str("Cellar");
        entry->groupId = group;
        entry->server = Addr("chat");
        client->Rooms().Append(entry);
        chat->SetLookupName("cellar");
        chat->Connect(Addr("chat"), false);
        ASSERT_TRUE(PumpUntil([&] { return Count(chatOwner, kLobbySubscribed) == 1; }));
    }
    // Waits for registration and not just for the connection, since the game room's own client id,
    // which the tests compare with, comes from registering.
    void GameRoomRegistered() {
        game->Connect(Addr("game"), true);
        ASSERT_TRUE(PumpUntil([&] { return game->IsRegistered(); }));
    }
    // The routing messages of that type the instance received.
    std::vector<Bytes> Received(const char* instance, uint8_t type) {
        std::vector<Bytes> out;
        for (const auto& entry : service.Transcript(service.FindInstance(instance))) {
            if (!entry.incoming) continue;
            // The decrypted form is preferred. Raw bytes have two more in front, which are dropped
            // so that both forms line up at the same offsets.
            Bytes m = !entry.plain.empty() ? entry.plain : entry.bytes;
            if (entry.plain.empty() && m.size() >= 2) m.erase(m.begin(), m.begin() + 2);
            if (m.size() >= 3 && m[0] == 3 && m[1] == 7 && m[2] == type) out.push_back(m);
        }
        return out;
    }
    static bool Contains(const Bytes& haystack, const Bytes& needle) {
        return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
    }
    // Gives the UTF-16 little-endian bytes of an ASCII text, the form in which object names
    // travel: "G" becomes 47 00.
    static Bytes Wide(const std::string& text) {
        Bytes out;
        for (char c : text)
            out.insert(out.end(), {static_cast<uint8_t>(c), 0});
        return out;
    }
    // Queues the event and pumps the room at once, so the handler has run by the time this
    // returns. No service is needed.
    void Post(lobby::QenRoom& room, int32_t type, const Bytes& payload) {
        LobbyPayload().Raw(payload.data(), static_cast<uint32_t>(payload.size())).Post(*room.Queue(), type);
        room.Pump();
    }
    // Joins the names in list order, so that one comparison checks the content, the order and the
    // spelling.
    static std::string GameNames(const lobby::QenRoom& room) {
        std::string out;
        for (int32_t i = 0; i < room.GameCount(); ++i)
            out += (i ? " " : "") + std::string(room.GameAt(i)->name.Text());
        return out;
    }
    // The screen is not attached to any room yet; the caller owns it and may destroy it while it
    // is attached.
    std::unique_ptr<GameListScreen> Browser() {
        const plat::Rect area{0, 0, 300, 200};
        return std::make_unique<GameListScreen>(Definition().c_str(), &area);
    }

    // The fixture releases the client alone. The two room pointers are taken from it and must not
    // be used after that release.
    lobby::LobbyClient* client = nullptr;
    lobby::QenChatRoom* chat = nullptr;
    lobby::QenGameRoom* game = nullptr;
    RecordingTarget clientListener, chatOwner, gameOwner;
    std::unique_ptr<LobbyPeer> peer;
    uint16_t peerId = 0, group = 0;
    testservice::TestService service;

private:
    bool online_ = false;
    std::optional<QenAPI::QenAPICore> core_;
    std::string folder_, gameFolder_;
};

TEST_F(Listings, TheFirstListingHoldsTheNewGameAndItsHost) {
    Online();
    ChatInCellar();
    GameRoomRegistered();
    // At 70 characters this is longer than the 64-byte name field. The record holds the first 63,
    // while the object on the service is named with all 70.
    const std::string longName(70, 'x');
    // The flag is 0 just for the reachable state. Untested counts as behind a firewall, the same
    // as blocked.
    const struct {
        std::string name;
        const char* password;
        int32_t firewallState;
        uint8_t passwordBit, firewallFlag;
    } cases[] = {
        {"G", "", lobby::kFirewallBlocked, 0, 1},
        {"Locked", "pw", lobby::kFirewallReachable, 1, 0},
        {longName, "", lobby::kFirewallUntested, 0, 1},
    };
    for (const auto& c : cases) {
        lobby::SetQenFirewallState(c.firewallState);
        // Taken before the call, so that the wait is for this round's result and not one left in
        // the log by an earlier round.
        const size_t published = Count(chatOwner, kLobbyGameInfoPublished);
        chat->CreateGameInfo(c.name.c_str(), "demo", c.password, 2, 1, 8, kAddressText, "10.1.2.3", 0x1234);
        ASSERT_TRUE(PumpUntil([&] { return Count(chatOwner, kLobbyGameInfoPublished) > published; })) << c.name;
        // Searched from the end because the results of earlier rounds are still in the log.
        const auto result = std::find_if(chatOwner.events.rbegin(), chatOwner.events.rend(),
                                         [](const Seen& e) { return e.type == kLobbyGameInfoPublished; });
        EXPECT_EQ(result->payload, I32Bytes(0)) << c.name;
        const Seen* seen = peer->Await(kLobbyObjectCreated);
        ASSERT_NE(seen, nullptr) << c.name;
        const Bytes& d = seen->payload;
        // 242 for the record, 128 for the download address and 34 for the host's player record
        // make 404. The read offsets below rely on this size, so it is asserted and not just
        // expected.
        ASSERT_EQ(d.size(), 404u) << "record, empty download address, one player: " << c.name;
        EXPECT_EQ(d[0], 12);
        EXPECT_EQ(d[1], 0);
        EXPECT_EQ(Text(d, 2, 64), c.name.substr(0, 63));
        EXPECT_EQ(Text(d, 66, 32), "demo");
        EXPECT_EQ(U32(d, 162), 0u) << "no drop-in mission";
        EXPECT_EQ(d[166], 1);
        EXPECT_EQ(d[167], 8);
        EXPECT_EQ(d[168], 2);
        EXPECT_EQ(d[170], 1);
        EXPECT_EQ(d[171], c.passwordBit) << c.name;
        EXPECT_EQ(Text(d, 172, 32), kAddressText);
        // The group is the value passed to CreateGameInfo, not the id of the chat room's group.
        EXPECT_EQ(U16(d, 204), 0x1234);
        EXPECT_EQ(U32(d, 206), game->OwnClientId()) << "the game room's id, as a u32";
        EXPECT_EQ(U32(d, 210), 1u);
        EXPECT_EQ(U32(d, 214), 0u);
        EXPECT_EQ(U32(d, 218), 1u);
        EXPECT_EQ(U32(d, 226), 1u);
        EXPECT_EQ(U32(d, 230), 0u);
        EXPECT_EQ(U32(d, 234), 0xFFFFFFFFu) << "a host:port text is no dotted address";
        EXPECT_EQ(U32(d, 238), plat::inet_addr("10.1.2.3"));
        EXPECT_EQ(Text(d, 242, 128), "");
        EXPECT_EQ(d[370], c.firewallFlag) << c.name;
        EXPECT_EQ(d[371], 0);
        EXPECT_EQ(Text(d, 372, 32), "tester");
        // The object: the group's type, the whole name, linked to the chat room's own id.
        const Bytes create = Received("chat", 11).back();
        EXPECT_EQ(create[3], 1) << "object flags";
        EXPECT_EQ(U16(create, 4), chat->OwnClientId());
        EXPECT_TRUE(Contains(create, Wide("GAME_" + c.name))) << c.name;
        const std::string type = lobby::ListingDataType(group);
        EXPECT_TRUE(Contains(create, Bytes(type.begin(), type.end())));
        // The chat room hears of its own listing like everyone else's.
        ASSERT_TRUE(PumpUntil([&] { return chat->FindGame(c.name.substr(0, 63).c_str()) != nullptr; })) << c.name;
    }
}

TEST_F(Listings, ARepublishCarriesTheGameRoomsGroupTheModsAndEveryPlayer) {
    Online();
    ChatInCellar();
    GameRoomRegistered();
    game->CreateGameGroup("G", "", 0, game->Queue());
    ASSERT_TRUE(PumpUntil([&] { return Count(gameOwner, kLobbyGroupCreated) == 1; }));
    // Read straight after the wait, while the group's answer is the newest event in the log.
    const uint16_t gameGroup = U16(gameOwner.events.back().payload, 4);
    // Creating the group does not yet make it the room's own in this test; the listing is
    // published after GroupId() has taken the number, as that is the id it must carry.
    game->JoinGameGroup(gameGroup, "", game->Queue());
    ASSERT_TRUE(PumpUntil([&] { return game->GroupId() == gameGroup; }));

    // PublishGameInfo is handed a short record and an address. The mods and the download address
    // expected in the payload are the ones set here on the services.
    services.mods.resize(2);
    std::strcpy(services.mods[0].name, "Riot");
    services.mods[0].checksum = 0x11;
    std::strcpy(services.mods[1].name, "Night");
    services.mods[1].checksum = 0x22;
    services.urls["demo"] = "http://missions.invalid/demo";
    GameSetup& setup = services.setup;
    setup.gameName.Assign("G");
    setup.mapName.Assign("demo");
    // The three rows differ in their pair of flags, so swapped flags or players out of order would
    // show.
    const struct {
        const char* name;
        uint8_t firewall, computer;
    } players[] = {{"tester", 0, 0}, {"Bot", 1, 1}, {"guest", 1, 0}};
    for (const auto& p : players) {
        auto* info = new PlayerInfo;
        info->name.Assign(p.name);
        info->firewall = p.firewall;
        info->computer = p.computer;
        setup.players.Add(info);
    }
    uint8_t record[kShortGameInfoSize];
    setup.BuildGameInfo(record);
    // The same record goes out twice. The first publish must reach the peer as a new object and
    // the second as a change to it, with identical content.
    for (int32_t round = 0; round < 2; ++round) {
        chat->PublishGameInfo(record, kAddressText);
        const Seen* seen = peer->Await(round == 0 ? kLobbyObjectCreated : kLobbyObjectModified);
        ASSERT_NE(seen, nullptr) << "the second publish changes the object in place";
        const Bytes& d = seen->payload;
        // 242 + 128 + 2 x 36 + 3 x 34 = 544. The mods start at 370 and the players at 370 + 72 =
        // 442.
        ASSERT_EQ(d.size(), 544u);
        EXPECT_EQ(Text(d, 2, 64), "G");
        EXPECT_EQ(Text(d, 172, 32), kAddressText);
        EXPECT_EQ(U16(d, 204), gameGroup);
        EXPECT_EQ(U32(d, 206), game->OwnClientId());
        EXPECT_EQ(U32(d, 210), 1u);
        EXPECT_EQ(U32(d, 214), 2u);
        EXPECT_EQ(U32(d, 218), 3u);
        EXPECT_EQ(Text(d, 242, 128), "http://missions.invalid/demo");
        EXPECT_EQ(Text(d, 370, 32), "Riot");
        EXPECT_EQ(U32(d, 402), 0x11u);
        EXPECT_EQ(Text(d, 406, 32), "Night");
        EXPECT_EQ(U32(d, 438), 0x22u);
        // A player record is a firewall byte, a computer byte and a 32-byte name. For the third
        // player, i = 2, they lie at 510, 511 and 512.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(d[442 + 34 * i], players[i].firewall) << i;
            EXPECT_EQ(d[443 + 34 * i], players[i].computer) << i;
            EXPECT_EQ(Text(d, 444 + 34 * i, 32), players[i].name) << i;
        }
    }
}

TEST_F(Listings, WithdrawingTheListingRemovesTheObjectTheRecordAndTheRow) {
    Online();
    ChatInCellar();
    auto browser = Browser();
    chat->AttachGameBrowser(browser.get());
    chat->CreateGameInfo("G", "demo", "", 0, 0, 5, kAddressText, kAddressText, 7);
    // The room learns of its own listing through its subscription, so the test waits for it to
    // come back before withdrawing it.
    ASSERT_TRUE(PumpUntil([&] { return chat->FindGame("G") != nullptr; }));
    ASSERT_EQ(browser->GameCount(), 1);
    chat->DeleteGameInfo("G");
    // Checked without pumping: the record and the browser row must go within the call itself, and
    // just the deletion at the peer is waited for.
    EXPECT_EQ(chat->FindGame("G"), nullptr);
    EXPECT_EQ(browser->GameCount(), 0);
    const Seen* gone = peer->Await(kLobbyObjectDeleted);
    ASSERT_NE(gone, nullptr) << "the service's object is gone";
    // The event carries the game's name without the "GAME_" that the object's name starts with.
    EXPECT_EQ(gone->payload, TextBytes("G"));
}

TEST_F(Listings, TheSubscriptionListsTheGroupsGamesThenEnds) {
    Online();
    ChatInCellar([&] {
        // Each publish is confirmed before the next, which fixes the order expected below. The
        // third name repeats the object prefix, so that stripping "GAME_" from "GAME_GAME" must
        // leave "GAME".
        for (const char* name : {"A", "B", "GAME"}) {
            ListingSpec spec;
            spec.name = name;
            const Bytes data = Listing(spec);
            peer->connection->CreateDataObject(
                1, peerId, lobby::ListingDataType(group), QenAPI::StringToWString(std::string("GAME_") + name),
                new QenAPI::ByteBuffer(data.data(), static_cast<uint32_t>(data.size()), false),
                peer->Post(PostGameInfoPublished));
            ASSERT_EQ(peer->StatusOf(kLobbyGameInfoPublished), 0);
        }
    });
    // Just these two event types are kept, to show that the listings already in the group arrive
    // ahead of the subscription's own answer. ChatInCellar waited for that answer, so no more
    // pumping is needed.
    std::vector<uint32_t> listings;
    for (const Seen& e : chatOwner.events)
        if (e.type == kLobbyObjectCreated || e.type == kLobbySubscribed) listings.push_back(e.type);
    EXPECT_EQ(listings, (std::vector<uint32_t>{74, 74, 74, 83}));
    EXPECT_EQ(GameNames(*chat), "A B GAME");
    // Looked up in lower case on purpose, since names match without regard to case. The values
    // below are the ones Listing() writes.
    const lobby::RoomGame* b = chat->FindGame("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->groupId, 0x22);
    EXPECT_EQ(b->hostId, 9);
    EXPECT_STREQ(b->serverAddress.Text(), kAddressText);

    // A name of five characters or fewer is the whole name of its game.
    peer->connection->DeleteDataObject(peerId, lobby::ListingDataType(group), u"GAME_GAME", nullptr);
    ASSERT_TRUE(PumpUntil([&] { return chat->GameCount() == 2; }));
    EXPECT_EQ(GameNames(*chat), "A B");
}

TEST_F(Listings, RegisteringAgainInTheRoomEndsTheOldSubscriptionFirst) {
    Online();
    ChatInCellar();
    const std::string type = lobby::ListingDataType(group);
    const Bytes typeBytes(type.begin(), type.end());
    ASSERT_EQ(Received("chat", 67).size(), 2u) << "the peer's and the chat room's subscriptions";
    // The same room connects a second time without a disconnect in between, which makes it
    // register and subscribe again.
    chat->Connect(Addr("chat"), false);
    ASSERT_TRUE(PumpUntil([&] { return Count(chatOwner, kLobbySubscribed) == 2; }));
    const std::vector<Bytes> ended = Received("chat", 68);
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(U16(ended[0], 3), 0xFFFF) << "any link";
    EXPECT_TRUE(Contains(ended[0], typeBytes));
    // An answer starts with its u32 result. Both being 0 shows that the old subscription was gone
    // when the new one was asked for.
    std::vector<uint32_t> answers;
    for (const Seen& e : chatOwner.events)
        if (e.type == kLobbySubscribed) answers.push_back(U32(e.payload, 0));
    EXPECT_EQ(answers, (std::vector<uint32_t>{0, 0})) << "the second subscription is not refused as a repeat";
}

TEST_F(Listings, AHostingGameRoomThatLeavesWithdrawsItsListing) {
    for (const char* name : {"Raid", "Other"}) {
        ListingSpec spec;
        spec.name = name;
        Post(*chat, kLobbyObjectCreated, Listing(spec));
    }
    // "raid" against the listed "Raid": the withdrawal has to ignore case. The first disconnect
    // comes before SetHosting, so that the two calls differ in the hosting state alone.
    game->SetTarget("raid", "", "", 8, lobby::kNoGroup);
    game->Disconnect();
    EXPECT_EQ(chat->GameCount(), 2) << "a game room that only joined withdraws nothing";
    // The listings sit in the chat room's list, yet it is the game room's disconnect that removes
    // one. No connection is needed for that.
    game->SetHosting();
    game->Disconnect();
    EXPECT_EQ(GameNames(*chat), "Other");
}

TEST_F(Listings, TheGameGroupIsMadeByTheServerEnteredInTheRoomListAndJoined) {
    Online();
    GameRoomRegistered();
    game->SetTarget("Raid", "pw", "demo", 8, lobby::kNoGroup);
    EXPECT_EQ(game->GroupId(), lobby::kNoGroup) << "0xFFFF is no group";
    EXPECT_STREQ(game->LookupName(), "Raid");
    EXPECT_EQ(game->TargetValue(), 8u);
    game->CreateGameGroup("Raid", "pw", 0, game->Queue());
    ASSERT_TRUE(PumpUntil([&] { return Count(gameOwner, kLobbyGroupCreated) == 1; }));
    // A reference into the event log, read before more events are pumped; the id is copied out
    // because it is needed after the join.
    const Bytes& created = gameOwner.events.back().payload;
    ASSERT_EQ(U32(created, 0), 0u);
    const uint16_t made = U16(created, 4);
    const Bytes g = Received("game", 13).back();
    // The group field of the request holds 0xFFFF, so the number in the answer was given by the
    // server.
    EXPECT_EQ(U16(g, 3), 0xFFFF) << "the server numbers it";
    // ... then max players 32, join after create 1, flags 0, flags2 0x603.
    EXPECT_EQ(Bytes(g.end() - 11, g.end()), (Bytes{0x20, 0x00, 0x01, 0, 0, 0, 0, 0x03, 0x06, 0, 0}));

    // CreateGameGroup enters the new room in the client's list. The description is the third
    // argument given to SetTarget, and the password is kept in the field called third.
    const lobby::RoomEntry* entry = client->Rooms().Find("Raid");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->groupId, made);
    EXPECT_TRUE(entry->server == Addr("game"));
    EXPECT_STREQ(entry->description.Text(), "demo");
    EXPECT_STREQ(entry->third.Text(), "pw");
    EXPECT_EQ(entry->closed, 1);
    EXPECT_EQ(entry->captain, 1);
    EXPECT_EQ(entry->roomNumber, 1);
    // Creating the group does not count the creator as a member; it becomes the one client in the
    // room through the join below.
    EXPECT_EQ(entry->memberCount, 0u);

    game->JoinGameGroup(made, "pw", game->Queue());
    ASSERT_TRUE(PumpUntil([&] { return Count(gameOwner, kLobbyMemberList) == 1; }));
    EXPECT_EQ(game->GroupId(), made);
    ASSERT_EQ(game->ClientCount(), 1);
    EXPECT_STREQ(game->ClientAt(0)->name, "tester");

    // A group given to SetTarget replaces the current one at once, with no answer from the server
    // to wait for.
    game->SetTarget("Raid", "", "", 10, 0x31);
    EXPECT_EQ(game->GroupId(), 0x31) << "a listing's group is taken";
}

TEST_F(Listings, WithoutARoomOrAConnectionTheOwnerIsToldOrNothingIsSent) {
    const std::string unlisted = "Unable to get current room ID.";
    const std::string lost = LookupString("LostServerConn");
    // The order of the rows matters: the first needs a chat room without a lookup name, and the
    // second sets one that stays for the rest. Rows with no prompts must return quietly.
    const struct {
        const char* what;
        std::function<void()> call;
        std::vector<std::string> prompts;
    } cases[] = {
        {"subscribe, unlisted room", [&] { chat->SubscribeGameList(); }, {unlisted}},
        {"subscribe, listed room",
         [&] {
             chat->SetLookupName("Listed");
             chat->SubscribeGameList();
         },
         {lost}},
        {"unsubscribe", [&] { chat->UnsubscribeGameList(3); }, {lost}},
        {"first listing", [&] { chat->CreateGameInfo("G", "demo", "", 0, 0, 5, "", "", 1); }, {lost}},
        {"republish",
         [&] {
             // Sets the first byte, the version, to 12 and leaves the rest of the record zero.
             uint8_t record[kShortGameInfoSize] = {12};
             chat->PublishGameInfo(record, kAddressText);
         },
         {}},
        {"withdraw", [&] { chat->DeleteGameInfo("G"); }, {}},
        {"game group", [&] { game->CreateGameGroup("G", "", 0, game->Queue()); }, {}},
        {"join group", [&] { game->JoinGameGroup(4, "", game->Queue()); }, {}},
    };
    // Listed before the loop under another case than the lookup name. The second row thus gets
    // past the room lookup and fails at the missing connection instead.
    auto* entry = new lobby::RoomEntry;
    entry->name = Str("listed");
    entry->groupId = 3;
    client->Rooms().Append(entry);
    for (const auto& c : cases) {
        services.prompts.clear();
        services.promptOwners.clear();
        c.call();
        EXPECT_EQ(services.prompts, c.prompts) << c.what;
        // A prompt must name the target behind the chat room as its owner, not the room itself.
        for (const RegisteredObject* owner : services.promptOwners)
            EXPECT_EQ(owner, &chatOwner) << c.what;
    }
}

TEST_F(Listings, AListingOfAListedNameReplacesItInPlace) {
    // The three listings share group 0x22, so a changed group later on tells a replaced record
    // from an old one.
    for (const char* name : {"A", "B", "C"}) {
        ListingSpec spec;
        spec.name = name;
        Post(*chat, kLobbyObjectCreated, Listing(spec));
    }
    // A match replaces the record at its index and takes over the new spelling. The last row shows
    // that a modify event for an unlisted name adds it at the end, at index 3.
    const struct {
        int32_t event;
        const char* name;
        uint16_t group;
        int32_t index;
    } cases[] = {{kLobbyObjectCreated, "b", 0x51, 1},
                 {kLobbyObjectModified, "a", 0x52, 0},
                 {kLobbyObjectModified, "D", 0x53, 3}};
    for (const auto& c : cases) {
        ListingSpec spec;
        spec.name = c.name;
        spec.group = c.group;
        Post(*chat, c.event, Listing(spec));
        int32_t index = -1;
        const lobby::RoomGame* found = chat->FindGame(c.name, &index);
        ASSERT_NE(found, nullptr) << c.name;
        EXPECT_EQ(index, c.index) << c.name;
        EXPECT_EQ(found->groupId, c.group) << c.name;
        // The whole payload is kept byte for byte, not just the fields that were read from it.
        EXPECT_EQ(found->data, Listing(spec)) << c.name;
    }
    EXPECT_EQ(GameNames(*chat), "a b C D");
    // Starts at 5 so that the -1 afterwards proves a failed search writes the index.
    int32_t index = 5;
    EXPECT_EQ(chat->FindGame("E", &index), nullptr);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(game->FindGameGroup("x"), lobby::kNoGroup) << "the game room's list is its own";
    EXPECT_EQ(chat->FindGameGroup("c"), 0x22) << "the join reads the group from the list";
}

TEST_F(Listings, AMembersListingThatCannotBeReadWholeIsDropped) {
    const auto with = [](void (*change)(ListingSpec&)) {
        ListingSpec spec;
        change(spec);
        return Listing(spec);
    };
    // In the overflow row both counts claim 0x7FFFFFFF. Cut to 32 bits, 36 times that is -36 and
    // 34 times that is -34, so the needed size would come out as 370 - 70 = 300, less than the 404
    // bytes present. The row passes only if the check does not wrap that way.
    const struct {
        const char* what;
        Bytes data;
        bool kept;
    } cases[] = {
        {"241 bytes", with([](ListingSpec& s) { s.mods = 0, s.players = 0, s.cut = 129; }), false},
        {"version 11", with([](ListingSpec& s) { s.version = 11; }), false},
        {"mods past the end", with([](ListingSpec& s) { s.mods = 2, s.cut = 1; }), false},
        {"players past the end", with([](ListingSpec& s) { s.players = 3, s.cut = 1; }), false},
        {"counts that overflow", with([](ListingSpec& s) { s.claimedMods = s.claimedPlayers = 0x7FFFFFFF; }), false},
        {"no mods or players", with([](ListingSpec& s) { s.mods = 0, s.players = 0; }), true},
        {"whole", with([](ListingSpec& s) { s.mods = 1, s.players = 2; }), true},
    };
    // 370 bytes without mods and players, less 129, is 241: one byte short of the 242-byte record.
    ASSERT_EQ(cases[0].data.size(), 241u);
    for (const auto& c : cases) {
        // Every row's listing is named "A", so this empties the list again; with the events
        // cleared too, the counts below belong to one row.
        chat->DeleteGameInfo("A");
        chatOwner.events.clear();
        Post(*chat, kLobbyObjectCreated, c.data);
        EXPECT_EQ(chat->GameCount(), c.kept ? 1 : 0) << c.what;
        EXPECT_EQ(chatOwner.events.size(), c.kept ? 1u : 0u) << c.what << ": a dropped listing goes no further";
    }
}

TEST_F(Listings, OnlyTheChatRoomsPlainListingsGiveTheBrowserPingAddresses) {
    auto browser = Browser();
    // The addresses reach the browser if the room is the chat room and the value at offset 230 is
    // 0. Changing either one leaves 0xFFFFFFFF in both fields.
    const struct {
        bool gameRoom;
        uint32_t setupValue;
        bool pingable;
    } cases[] = {{false, 0, true}, {false, 3, false}, {true, 0, false}};
    for (const auto& c : cases) {
        lobby::QenRoom& room = c.gameRoom ? static_cast<lobby::QenRoom&>(*game) : *chat;
        room.AttachGameBrowser(browser.get());
        ListingSpec spec;
        spec.setupValue = c.setupValue;
        Post(room, kLobbyObjectCreated, Listing(spec));
        ASSERT_EQ(browser->GameCount(), 1);
        const GameSetup& shown = *browser->GameAt(0).setup;
        EXPECT_EQ(shown.hostAddress, c.pingable ? plat::htonl(0x7F000005) : 0xFFFFFFFFu) << c.gameRoom;
        EXPECT_EQ(shown.hostPort, c.pingable ? plat::htonl(0x7F000006) : 0xFFFFFFFFu) << c.gameRoom;
        // Deleted as "a" though listed as "A"; the row and the room's own record must both go.
        Post(room, kLobbyObjectDeleted, TextBytes("a"));
        EXPECT_EQ(browser->GameCount(), 0) << "75 removes the row";
        EXPECT_EQ(room.GameCount(), 0);
        // Detached so that the next case's room is the browser's one source. It also leaves the
        // chat room without a browser for the part after the loop.
        room.AttachGameBrowser(nullptr);
    }
    // A browser attached later is given every listed game.
    for (const char* name : {"A", "B"}) {
        ListingSpec spec;
        spec.name = name;
        Post(*chat, kLobbyObjectCreated, Listing(spec));
    }
    EXPECT_EQ(browser->GameCount(), 0);
    chat->AttachGameBrowser(browser.get());
    EXPECT_EQ(browser->GameCount(), 2);
    // A browser that has gone is not fed.
    browser.reset();
    ListingSpec spec;
    spec.name = "C";
    Post(*chat, kLobbyObjectCreated, Listing(spec));
    EXPECT_EQ(chat->GameCount(), 3);
}

TEST_F(Listings, TheServiceRelaysDataUnderTheSendersOwnId) {
    Online();
    LobbyPeer a, b, stranger;
    // All three connect, but just a and b register below; that is the one difference between them
    // and the stranger.
    for (LobbyPeer* p : {&a, &b, &stranger}) {
        p->connection->Connect(Addr("game"), 30000);
        ASSERT_EQ(p->StatusOf(kLobbyConnected), 0);
    }
    const uint16_t idA = a.Register(u"a");
    const uint16_t idB = b.Register(u"b");
    ASSERT_NE(idA, idB);
    const uint8_t bytes[] = {1, 2, 3};
    a.connection->SendDataTo(new QenAPI::ByteBuffer(bytes, 3, false), 0, idB, nullptr);
    const Seen* got = b.Await(kLobbyPeerData);
    ASSERT_NE(got, nullptr);
    // The receiver gets the sender's id as a u16 in front of the data. The sender passes no id of
    // its own to SendDataTo, so this one comes from the service.
    EXPECT_EQ(got->payload, Cat(U16Bytes(idA), Bytes{1, 2, 3}));
    // A connection that never registered has no id to send under: nothing is relayed.
    stranger.connection->SendDataTo(new QenAPI::ByteBuffer(bytes, 3, false), 0, idB, nullptr);
    // Serves as a marker: the next data b receives must be this single byte from a, not the
    // stranger's three. That avoids waiting for something that should not come.
    a.connection->SendDataTo(new QenAPI::ByteBuffer(bytes, 1, false), 0, idB, nullptr);
    got = b.Await(kLobbyPeerData);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->payload, Cat(U16Bytes(idA), Bytes{1})) << "the stranger's data never came";
}

// The join request as a joiner's socket sends it, through the service to the hosting game room, and
// the host's answer back over the link its session opens towards the joiner.
TEST_F(Listings, TheJoinRequestReachesTheHostWholeAndItsLinkAnswersTheJoiner) {
    Online();
    GameRoomRegistered();
    LobbyPeer joiner;
    joiner.connection->Connect(Addr("game"), 30000);
    ASSERT_EQ(joiner.StatusOf(kLobbyConnected), 0);
    const uint16_t joinerId = joiner.Register(u"tester2");
    ASSERT_NE(joinerId, 0);
    const uint16_t hostId = game->OwnClientId();
    ASSERT_NE(hostId, joinerId);

    // The joiner's routing id is written into the request, so the test can compare the claimed id
    // with the one the service reports.
    const std::vector<uint8_t> request =
        BuildJoinRequest("tester2", "pw", joinerId, 1, 2, 0x0100007F, {"Cellar", "Attic"});
    // The request travels as a framed NetMessage. FrameSize() gives the buffer its length before
    // WriteFrame() fills it, and the reply's expected bytes are made the same way.
    NetMessage sent;
    sent.Set(77, kSessionHostId, kSessionNoId, kSessionJoinReq, request.data(), static_cast<uint32_t>(request.size()));
    Bytes frame(sent.FrameSize());
    sent.WriteFrame(frame.data());
    joiner.connection->SendDataTo(new QenAPI::ByteBuffer(frame.data(), static_cast<uint32_t>(frame.size()), false), 0,
                                  hostId, nullptr);

    // The socket reads what the game room has received, so the wait below needs both steps:
    // PumpUntil pumps the client, then the condition polls the socket into the inbox.
    auto socket = TransportRef<lobby::QenSocket>::Adopt(new lobby::QenSocket(game, client));
    socket->Open(0);
    RecordingTarget session;
    NetInbox inbox(session);
    ASSERT_TRUE(PumpUntil([&] {
        socket->Poll(inbox);
        return inbox.Count() > 0;
    }));
    ASSERT_EQ(inbox.Count(), 1);
    const NetMessage& got = *inbox.At(0);
    EXPECT_EQ(got.sequence, 77);
    EXPECT_EQ(got.target, kSessionHostId);
    EXPECT_EQ(static_cast<uint16_t>(got.sender), kSessionNoId);
    EXPECT_EQ(got.type, kSessionJoinReq);
    EXPECT_EQ(Bytes(got.payload.Data(), got.payload.Data() + got.payload.Size()), request);
    EXPECT_EQ(U32(request, 62), joinerId) << "the request names its own routing id";
    EXPECT_EQ(got.originAddress, joinerId) << "the service's sender, not a claim";
    EXPECT_TRUE(got.viaStream);

    EXPECT_EQ(game->OpenRelayLink(0), nullptr) << "id 0 is the whole group";
    // The service's ids are 16 bits wide. 0x10000 cut to 16 bits would be 0, the whole group, so
    // it has to be refused and not shortened.
    EXPECT_EQ(game->OpenRelayLink(0x10000), nullptr);
    auto link = TransportRef<NetTransport>::Adopt(game->OpenRelayLink(joinerId));
    ASSERT_NE(link.get(), nullptr);
    EXPECT_STREQ(link->GetName(), ("QenSocket -- send-to client id==" + std::to_string(joinerId)).c_str());
    NetMessage reply;
    const uint8_t body[] = {1, 0, 0, 0};
    reply.Set(78, 1, kSessionHostId, kSessionJoinReply, body, sizeof body);
    EXPECT_EQ(link->Send(reply, 0), 1);
    const Seen* back = joiner.Await(kLobbyPeerData);
    ASSERT_NE(back, nullptr);
    Bytes replyFrame(reply.FrameSize());
    reply.WriteFrame(replyFrame.data());
    // The answer arrives in the same form as the request did: the sender's id, here the host's,
    // then the untouched frame.
    EXPECT_EQ(back->payload, Cat(U16Bytes(hostId), replyFrame));

    game->Disconnect();
    // The joiner's id is still a valid number here, so the refusal comes from the lost connection
    // alone.
    EXPECT_EQ(game->OpenRelayLink(joinerId), nullptr) << "without a connection";
}

} // namespace

// The create-game and join-game status screens on a started lobby client
// without servers: the checks before anything is sent, the ping and the
// server picker, each step's lines and errors, the listing that ends the
// host's screen, and the relayed join reply that ends the joiner's, taken
// only from the listed host.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "SessionTestSupport.h"
#include "game/app/GameSetup.h"
#include "game/data/GameTables.h"
#include "game/data/StringLookup.h"
#include "game/data/TwoPartList.h"
#include "game/entity/NetInbox.h"
#include "game/entity/NetMessage.h"
#include "game/entity/WireBytes.h"
#include "net/lobby/GameStatusScreens.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/LobbyEventQueue.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/QenSocket.h"
#include "net/lobby/ServerPicker.h"
#include "net/lobby/SessionMessages.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "online/core/QenAPICore.h"
#include "online/core/tests/SocketTestUtil.h"
#include "online/services/MultiPingOp.h"
#include "platform/files.h"

namespace {

using QenAPI::SmartPtr;
using namespace lobby_test;
using namespace session_test;

// The codes are passed to Start and come back to the owner unchanged. They differ from one
// another, so a recorded code tells which way a screen ended.
constexpr uint32_t kSuccess = 16310, kCancel = 16311, kFailure = 16312;
// The group id has different values in its two bytes, so a listing read in the wrong byte order
// would give another number.
constexpr uint16_t kHost = 7, kGroup = 0x4002;

// Opens the screens the scripts name, as the prompt stack would.
class ScreenServices : public FakeServices {
public:
    // The base class records the command first, so tests can check screens.lines. The screen is
    // pushed but not started; whoever ran the script finds it through TopPrompt and starts it.
    void ExecuteCommand(const char* line) override {
        FakeServices::ExecuteCommand(line);
        const std::string command = line;
        if (command == "run qenpickserver.con")
            Push(new lobby::QenPickServerPrompt(nullptr, GameSize{64, 64}, 0));
        else if (command == "run qencreategamestatus.con")
            Push(new lobby::QenCreateGameStatus(nullptr, GameSize{64, 64}, 0));
        else if (command == "run qenjoingamestatus.con")
            Push(new lobby::QenJoinGameStatus(nullptr, GameSize{64, 64}, 0));
    }
    PromptBase* TopPrompt() override { return top; }
    void Push(PromptBase* prompt) {
        pushed.emplace_back(prompt);
        top = prompt;
    }
    // Holds every screen until TearDown clears it. A screen that has closed or been covered
    // therefore stays valid, and tests may go on reading its lines and sockets through a raw
    // pointer.
    std::vector<std::unique_ptr<PromptBase>> pushed;
    PromptBase* top = nullptr;
};

// The owner: its codes, and the sockets a join hands over, which it now holds.
class Owner : public RegisteredObject {
public:
    // The two arguments are read as the address and size of a record. If it is the sockets'
    // record, the handles are copied, which gives the owner references of its own that last after
    // the screen lets go.
    void HandleMessage(uint32_t code, uintptr_t a, uintptr_t b) override {
        codes.push_back(code);
        if (auto* given = EventRecord<lobby::JoinedGameSockets>(reinterpret_cast<const void*>(a),
                                                                 static_cast<uint32_t>(b))) {
            sockets = {given->toHost.get(), given->toGroup.get()};
            held = {given->toHost, given->toGroup};
        }
    }
    std::vector<uint32_t> codes;
    // Plain pointers for comparing, with held beside them keeping the sockets alive. The order is
    // the host's socket, then the group's.
    std::vector<lobby::QenSocket*> sockets;
    std::vector<TransportRef<lobby::QenSocket>> held;
};

// A listing as another member publishes it: the short record without extension.
Bytes Listing(const char* name, uint16_t group = kGroup, uint16_t host = kHost,
              const char* server = "127.0.0.1:15201") {
    // Starts as zeros, so fields not written here read as 0 and both texts end in a zero even when
    // cut at 63 and 31 characters.
    Bytes out(lobby::kListingRecordSize, 0);
    out[0] = lobby::kListingVersion;
    std::strncpy(reinterpret_cast<char*>(out.data() + 2), name, 63);
    std::strncpy(reinterpret_cast<char*>(out.data() + lobby::kListingAddressAt), server, 31);
    // The ids are stored low byte first: group 0x4002 becomes the bytes 02 and 40.
    out[lobby::kListingGroupAt] = static_cast<uint8_t>(group);
    out[lobby::kListingGroupAt + 1] = static_cast<uint8_t>(group >> 8);
    out[lobby::kListingHostAt] = static_cast<uint8_t>(host);
    out[lobby::kListingHostAt + 1] = static_cast<uint8_t>(host >> 8);
    return out;
}

// The routing sender's id, then a game frame.
Bytes Relayed(uint16_t routingSender, uint32_t type, const std::vector<uint8_t>& body) {
    // Here the header's length always matches the body, so a reply that is refused is refused for
    // its contents or its sender and not for its framing.
    Bytes frame(kFrameHeaderSize);
    FrameHeader header;
    header.sequence = 1;
    header.target = kSessionNoId;
    header.sender = kSessionHostId;
    header.type = static_cast<int32_t>(type);
    header.length = static_cast<uint32_t>(body.size());
    WriteFrameHeader(frame.data(), header);
    return Cat(Cat(U16Bytes(routingSender), frame), Bytes(body.begin(), body.end()));
}

// Runs the real screens on a started client. Events are handed over by Deliver, by OnNetMessage or
// through a room's queue, and the results are read from the status lines, the prompts and the
// owner's codes.
class GameStatusScreens : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        owner = std::make_unique<Owner>();
        // The built data files are registered before GameTables is created, and the tables are set
        // before the client and the screens that may use them.
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat") UseBuilt(entry.path().filename().string());
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
        // Replaces the services set by the base fixture, so that running a script opens a real
        // screen and prompts are recorded here.
        SetSessionServices(&screens);
        folder_ = plat::GameFolder();
        plat::SetGameFolder(std::string(VESK_DATA_DIR) + "/..");
        lobby::LobbyHooks hooks;
        hooks.resolve = [](const std::string&, uint16_t, QenAPI::IPAddr&) { return false; };
        hooks.inSearchPaths = [](const char*) { return false; };
        lobby::SetLobbyHooks(hooks);
        client = new lobby::LobbyClient;
        client->Start();
        SetLobbyClient(client);
        chat = client->TheChatRoom();
        game = client->TheGameRoom();
        // The chat room's gate is opened because List and the deletion test hand their events
        // straight to OnNetMessage, as RoomStatus does for the game room.
        chat->OpenGate();
    }
    void TearDown() override {
        // The owner and the screens go while the client still exists, because the screens listen
        // on its rooms and hold sockets there. The global pointer is cleared before the client it
        // points to is released.
        owner.reset();
        screens.pushed.clear();
        SetLobbyClient(nullptr);
        client->Release();
        // The closed connections' last operations end on the library's thread before the test goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        lobby::SetLobbyHooks({});
        plat::SetGameFolder(folder_);
        SetGameTables(nullptr);
        tables.reset();
        SessionTest::TearDown();
    }

    void Servers(int count) {
        auto& servers = client->GameServers();
        servers.clear();
        for (int i = 0; i < count; ++i) {
            auto entry = std::make_unique<lobby::ServerAddressEntry>();
            entry->address = QenAPI::IPAddr(0x7F000001u, static_cast<uint16_t>(1 + i));
            servers.push_back(std::move(entry));
        }
    }
    // Publishes a listing as an object created on the chat room, which is where the screens look
    // games up by name.
    void List(const Bytes& listing) {
        chat->OnNetMessage(1, kLobbyNoPeer, kLobbyNoPeer, kLobbyObjectCreated, listing.data(),
                           static_cast<uint32_t>(listing.size()), 0, 0);
    }
    // Gives the screen to the pushed list, which owns it, and adds the status element its lines
    // are written to. Start is left to the caller.
    template <class T> T* Open() {
        auto* screen = new T(nullptr, GameSize{64, 64}, 0);
        screens.Push(screen);
        Add(screen, "container 6 0 0 ((ctrStatus 0 0 200 100 0 0 0 0 1 1 0 1)status(Baz_15pt_Lt_BLUE_Prompt 5 255 "
                    "255 255))");
        return screen;
    }
    // Each call makes a new screen on the same game room. Earlier ones are not closed first, so
    // the newest takes over as the room's listener.
    lobby::QenCreateGameStatus* Create(const char* name = "G") {
        auto* screen = Open<lobby::QenCreateGameStatus>();
        screen->Start(name, "demo", "", 0, 0, 8, game, owner.get(), kSuccess, kCancel, kFailure);
        return screen;
    }
    lobby::QenJoinGameStatus* Join(const char* name = "G") {
        auto* screen = Open<lobby::QenJoinGameStatus>();
        screen->Start(name, "pw", game, owner.get(), kSuccess, kCancel, kFailure);
        return screen;
    }
    // A screen without a status list gives no lines, the same as one that has not written any.
    static std::vector<std::string> Lines(StatusPrompt& screen) {
        std::vector<std::string> lines;
        if (TwoPartList* list = screen.StatusList())
            for (int32_t i = 0; i < list->RowCount(); ++i)
                lines.emplace_back(list->RowText(i));
        return lines;
    }
    // Each text is copied as it is looked up, because LookupString keeps its result in one shared
    // buffer.
    static std::vector<std::string> Texts(std::initializer_list<const char*> keys) {
        std::vector<std::string> out;
        for (const char* key : keys)
            out.emplace_back(LookupString(key));
        return out;
    }
    // Builds the text expected for an unnamed failure: -9 gives the generic error followed by "
    // (-9)".
    static std::string WithStatus(int32_t status) {
        return std::string(LookupString("GenericQenError")) + " (" + std::to_string(status) + ")";
    }
    // Hands one event straight to the screen, past the room's queue, and returns once it is
    // handled. It hides the base fixture's function of the same name, so messages posted to owners
    // have to be delivered with PromptTest::Deliver.
    static void Deliver(MessageTarget& screen, int32_t type, const Bytes& payload = {},
                        SmartPtr<QenAPI::AsyncOp> op = nullptr) {
        LobbyInbox inbox(screen);
        auto event = std::make_unique<LobbyEvent>(type, payload.data(), static_cast<uint32_t>(payload.size()));
        event->operation = op;
        inbox.Add(std::move(event));
        inbox.Dispatch();
    }
    // The room's last status, as a failed connection leaves it.
    void RoomStatus(int32_t status) {
        // The listener is taken off while the status goes in, so the room remembers it but no
        // screen reacts to it. It is put back afterwards, as the next screen may still expect the
        // chain as it was.
        const Bytes bytes = I32Bytes(status);
        game->OpenGate();
        auto* listener = game->next;
        game->next = nullptr;
        game->OnNetMessage(1, kLobbyNoPeer, kLobbyNoPeer, kLobbyConnected, bytes.data(), 4, 0, 0);
        game->next = listener;
    }
    // A join screen whose request went to the listed host.
    lobby::QenJoinGameStatus* Requested(const char* server = "127.0.0.1:15201") {
        // The order matters: the game must be listed before Join looks it up, and the member list
        // is what makes the screen create its sockets and send the request.
        List(Listing("G", kGroup, kHost, server));
        auto* screen = Join();
        Deliver(*screen, kLobbyMemberList);
        return screen;
    }
    // Sends a reply the whole way: onto the room's queue, through the screen's Update, which takes
    // it off, and then on to the owner with the posted messages.
    void Reply(lobby::QenJoinGameStatus& screen, uint16_t from, const std::vector<uint8_t>& reply) {
        const Bytes payload = Relayed(from, kSessionJoinReply, reply);
        LobbyPayload p;
        p.Raw(payload.data(), static_cast<uint32_t>(payload.size()));
        p.Post(*game->Queue(), kLobbyPeerData);
        screen.Update();
        PromptTest::Deliver();
    }
    // Builds an admission from a host setup with three players, p0 to p2, whose ids are 0 to 2.
    // The id passed in tells the joiner which of them it is.
    static std::vector<uint8_t> Admission(int32_t id) {
        GameSetup host;
        host.SetMap("demo");
        for (int32_t i = 0; i < 3; ++i) {
            auto* p = new PlayerInfo;
            p->Set(("p" + std::to_string(i)).c_str(), i, i, 0, 0, 0, 0, 0, 0);
            host.AddPlayer(p);
        }
        return BuildJoinAdmission(id, host, {});
    }

    // Declared ahead of the other members, so it is built before them and destroyed after them. It
    // is there for the whole life of the client and its connections.
    QenAPI::QenAPICore core{true, true, false};
    ScreenServices screens;
    std::unique_ptr<GameTables> tables;
    std::unique_ptr<Owner> owner;
    lobby::LobbyClient* client = nullptr;
    lobby::QenChatRoom* chat = nullptr;
    lobby::QenGameRoom* game = nullptr;

private:
    std::string folder_;
};

TEST_F(GameStatusScreens, CreatingPingsAndAsksForAServerOnlyWithMoreThanOne) {
    Servers(1);
    auto* one = Create();
    EXPECT_EQ(Lines(*one), Texts({"CreatingGame"})) << "one server: no ping, no picker";
    // The screen hears of the room's events by being its next target, and the tests check this
    // field to see who is listening.
    EXPECT_EQ(game->next, one);
    // The room's gate counts as open while its limit is above its counter, and as shut when the
    // two are equal.
    EXPECT_GT(game->EventLimit(), game->EventCounter()) << "the gate is open";
    EXPECT_STREQ(game->Description(), "demo");

    Servers(2);
    auto* two = Create();
    EXPECT_EQ(Lines(*two), Texts({"PingingServers"}));
    // The ping's result is made by hand: an operation finished with 0 stands for a successful
    // ping, and the screen then asks for a server because there are two.
    SmartPtr<QenAPI::AsyncOp> pinged(new QenAPI::MultiPingOp);
    FinishBy(pinged, 0);
    Deliver(*two, kLobbyServersPinged, {}, pinged);
    EXPECT_EQ(screens.lines.back(), "run qenpickserver.con");
    auto* picker = dynamic_cast<lobby::QenPickServerPrompt*>(screens.top);
    ASSERT_NE(picker, nullptr);
    // The picker only posts its answer. The create screen gets it, and moves on to creating, when
    // the messages are delivered.
    picker->HandleMessage(lobby::kPickServerConfirm, 0, 0);
    PromptTest::Deliver();
    EXPECT_EQ(Lines(*two), Texts({"PingingServers", "CreatingGame"}));

    // The same step with a failed operation, -3: an error prompt appears and the creation does not
    // go on. Two servers are still known, so this screen pings as well.
    SmartPtr<QenAPI::AsyncOp> failed(new QenAPI::MultiPingOp);
    FinishBy(failed, -3);
    auto* three = Create();
    Deliver(*three, kLobbyServersPinged, {}, failed);
    EXPECT_EQ(screens.prompts, Texts({"UnableToPingServers"}));
}

TEST_F(GameStatusScreens, CancellingThePickerCancelsTheCreateScreen) {
    Servers(2);
    auto* screen = Create();
    SmartPtr<QenAPI::AsyncOp> pinged(new QenAPI::MultiPingOp);
    FinishBy(pinged, 0);
    Deliver(*screen, kLobbyServersPinged, {}, pinged);
    auto* picker = dynamic_cast<lobby::QenPickServerPrompt*>(screens.top);
    // The picker is used through this pointer below, so the test has to stop if the script did not
    // open it.
    ASSERT_NE(picker, nullptr);
    picker->HandleMessage(lobby::kPickServerCancel, 0, 0);
    PromptTest::Deliver();
    // The owner hears the cancel code exactly once, although two screens close.
    EXPECT_EQ(owner->codes, std::vector<uint32_t>{kCancel});
    EXPECT_EQ(recorder->codes, (std::vector<uint32_t>{7, 7})) << "the picker and the screen close";
    EXPECT_EQ(game->EventLimit(), game->EventCounter()) << "the gate is shut";
    EXPECT_FALSE(screen->Listening());
    EXPECT_EQ(game->next, nullptr);
    EXPECT_EQ(Lines(*screen), Texts({"PingingServers"})) << "no game was made";
}

TEST_F(GameStatusScreens, AListedNameIsRefusedBeforeAnythingIsSent) {
    List(Listing("Night Raid"));
    // With two servers a ping line would appear if the name check came too late. The names differ
    // in case alone, so the check has to ignore case.
    Servers(2);
    auto* screen = Create("night RAID");
    EXPECT_EQ(screens.prompts, Texts({"GameAlreadyExists"}));
    EXPECT_TRUE(Lines(*screen).empty()) << "no ping and no connection";
    EXPECT_STRNE(game->Name(), "night RAID") << "the game room is left alone";
}

TEST_F(GameStatusScreens, NoGameServerKnownShowsItsError) {
    Servers(0);
    auto* screen = Create();
    // The error does not come from Create itself but as an event, which the client hands to the
    // screen when it is pumped.
    client->Pump();
    EXPECT_EQ(screens.prompts, Texts({"NoGameServers"}));
    EXPECT_EQ(screens.promptOwners.back(), screen);
}

TEST_F(GameStatusScreens, EachCreateStepShowsItsLinesOrItsError) {
    Servers(1);
    // Status 0 in four bytes, group id 0x4003 in two, then the server's address as text. The x
    // after the zero must not end up in the address.
    const Bytes created = Cat(Cat(I32Bytes(0), U16Bytes(0x4003)), Bytes{'1', '.', '2', ':', '5', 0, 'x'});
    // Each row is one event on a fresh screen. Status -2506 at registration counts as success
    // while -2503 is refused by name, and a failed group creation carries its status alone,
    // without the group id or address.
    const struct {
        int32_t type;
        Bytes payload;
        std::vector<std::string> lines;
        std::vector<std::string> prompts;
    } cases[] = {
        {kLobbyConnected, I32Bytes(0), Texts({"ConnectedToGame", "JoiningGame"}), {}},
        {kLobbyConnected, I32Bytes(-2503), {}, Texts({"ClientAlreadyExists"})},
        {kLobbyConnected, I32Bytes(lobby::kNoGameServers), {}, Texts({"NoGameServers"})},
        {kLobbyConnected, I32Bytes(-9), {}, {WithStatus(-9)}},
        {kLobbyRegistered, Cat(I32Bytes(0), U16Bytes(3)), Texts({"RegisteredClient", "CreatingGame"}), {}},
        {kLobbyRegistered, Cat(I32Bytes(-2506), U16Bytes(3)), Texts({"RegisteredClient", "CreatingGame"}), {}},
        {kLobbyRegistered, Cat(I32Bytes(-2503), U16Bytes(3)), {}, Texts({"ClientAlreadyExists"})},
        {kLobbyRegistered, Cat(I32Bytes(-4), U16Bytes(3)), {}, {WithStatus(-4)}},
        {kLobbyGroupCreated, created, Texts({"CreatedGame", "JoiningGame"}), {}},
        {kLobbyGroupCreated, I32Bytes(-2517), {}, Texts({"RoomAlreadyExists"})},
        {kLobbyGroupCreated, I32Bytes(-6), {}, {WithStatus(-6)}},
    };
    for (const auto& c : cases) {
        screens.prompts.clear();
        auto* screen = Create();
        // With one server the screen has already written CreatingGame by itself, so the lines are
        // compared from this point on.
        const size_t before = Lines(*screen).size();
        Deliver(*screen, c.type, c.payload);
        const std::vector<std::string> all = Lines(*screen);
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end()), c.lines)
            << c.type;
        EXPECT_EQ(screens.prompts, c.prompts) << c.type;
        // Picks out the successful group creation, the one row whose payload holds an id and an
        // address.
        if (c.type == kLobbyGroupCreated && c.lines.size() == 2) {
            EXPECT_EQ(screen->GroupId(), 0x4003);
            EXPECT_STREQ(screen->ServerAddress(), "1.2:5") << "the text ends at its zero";
        }
    }
}

TEST_F(GameStatusScreens, TheMemberListPublishesOnTheChatRoomAndThePublishedListingFinishes) {
    Servers(1);
    auto* screen = Create();
    // The same event with the same status 0 ends the screen further down, so what counts is
    // whether the member list has come first.
    Deliver(*screen, kLobbyGameInfoPublished, I32Bytes(0));
    EXPECT_TRUE(owner->codes.empty()) << "a listing answer before the members is not this game's";
    // The member list moves the screen from the game room to the chat room, since the listing is
    // published there and its answer comes back there.
    Deliver(*screen, kLobbyMemberList);
    EXPECT_EQ(game->next, nullptr);
    EXPECT_EQ(chat->next, screen);
    EXPECT_EQ(screen->ListenedRoom(), chat);

    screens.prompts.clear();
    // The low 16 bits hold 12, so this is a failure, yet the prompt shows the whole value, 327692.
    // The screen stays open and a later answer can still finish it.
    Deliver(*screen, kLobbyGameInfoPublished, I32Bytes(0x50000 | 12));
    EXPECT_EQ(screens.prompts, std::vector<std::string>{WithStatus(0x50000 | 12)});
    Deliver(*screen, kLobbyGameInfoPublished, I32Bytes(0x70000));
    PromptTest::Deliver();
    EXPECT_EQ(Lines(*screen).back(), LookupString("JoinedGame")) << "only the low 16 bits are the status";
    EXPECT_EQ(owner->codes, std::vector<uint32_t>{kSuccess});
    EXPECT_EQ(chat->next, nullptr);
    EXPECT_FALSE(screen->Listening());
}

// The joined event has no payload, so the screens take the status from the room. Being in the
// group already counts as success, and -2524 means a wrong password to a joiner but is just a
// number to a host.
TEST_F(GameStatusScreens, TheJoinedEventReadsTheRoomsLastStatus) {
    const struct {
        int32_t status;
        std::vector<std::string> createPrompts, joinPrompts;
    } cases[] = {
        {0, {}, {}},
        {lobby::kAlreadyInGroup, {}, {}},
        {-2524, {WithStatus(-2524)}, Texts({"IncorrectPassword"})},
        {-8, {WithStatus(-8)}, {WithStatus(-8)}},
    };
    Servers(1);
    // Lists G for the join screen to find. The create screen uses the name New instead, as a
    // listed name would be refused.
    List(Listing("G"));
    for (const auto& c : cases) {
        // Set once for both screens of a row, so the room has to keep the status through the start
        // of the create screen and of the join screen.
        RoomStatus(c.status);
        screens.prompts.clear();
        auto* create = Create("New");
        Deliver(*create, kLobbyJoined);
        EXPECT_EQ(screens.prompts, c.createPrompts) << c.status;
        screens.prompts.clear();
        auto* join = Join();
        Deliver(*join, kLobbyJoined);
        EXPECT_EQ(screens.prompts, c.joinPrompts) << c.status;
        if (c.joinPrompts.empty()) {
            EXPECT_EQ(Lines(*join), Texts({"ConnectingToGame", "ConnectedToChat", "GettingClientList"}));
        }
    }
}

TEST_F(GameStatusScreens, JoiningAnUnlistedGameShowsGameDeleted) {
    auto* screen = Join("Gone");
    EXPECT_EQ(screens.prompts, Texts({"GameDeleted"}));
    EXPECT_TRUE(Lines(*screen).empty());
    // A member list arriving afterwards must not revive the join: without a listed host there is
    // nobody to send the request to.
    Deliver(*screen, kLobbyMemberList);
    EXPECT_FALSE(screen->RequestSent());
}

TEST_F(GameStatusScreens, TheJoinTargetsTheListedGroupAndTheMemberListSendsTheRequest) {
    // The port differs from the default in Listing, so finding 15299 on the room shows that the
    // address came from the listing.
    List(Listing("G", kGroup, kHost, "127.0.0.1:15299"));
    // Finds the listing "G", so joining ignores case just as the create screen's name check does.
    auto* screen = Join("g");
    EXPECT_EQ(Lines(*screen), Texts({"ConnectingToGame"}));
    EXPECT_EQ(game->GroupId(), kGroup);
    EXPECT_STREQ(game->Password(), "pw");
    EXPECT_EQ(game->ServerAddress().GetPort(), 15299);
    EXPECT_TRUE(game->GameSession());
    Deliver(*screen, kLobbyRegistered, Cat(I32Bytes(0), U16Bytes(3)));
    EXPECT_EQ(Lines(*screen), Texts({"ConnectingToGame", "JoinedGame", "GettingClientList"}));

    Deliver(*screen, kLobbyMemberList);
    ASSERT_TRUE(screen->RequestSent());
    ASSERT_NE(screen->HostSocket(), nullptr);
    ASSERT_NE(screen->GroupSocket(), nullptr);
    EXPECT_EQ(screen->HostSocket()->SendToId(), kHost);
    // Send-to id 0 is what the socket for the whole group is opened with, while the host's socket
    // uses the routing id from the listing.
    EXPECT_EQ(screen->GroupSocket()->SendToId(), 0);
    // The room has to know the host's id as well, since it lets certain control frames through
    // from that sender alone.
    EXPECT_EQ(game->HostRoutingId(), kHost);
    EXPECT_EQ(Lines(*screen).back(), LookupString("SendingJoinMessage"));
    // The pointer is kept to show that a second member list neither replaces the sockets nor sends
    // the request again.
    lobby::QenSocket* first = screen->HostSocket();
    Deliver(*screen, kLobbyMemberList);
    EXPECT_EQ(screen->HostSocket(), first) << "one request";
}

TEST_F(GameStatusScreens, AGameThatWentBeforeTheMembersGetsNoRequest) {
    List(Listing("G"));
    auto* screen = Join();
    // A deletion names its object by text, sent here with its closing zero. The game was listed
    // when Join looked it up, so the screen has to look again when the members arrive.
    const char gone[] = "G";
    chat->OnNetMessage(1, kLobbyNoPeer, kLobbyNoPeer, kLobbyObjectDeleted, reinterpret_cast<const uint8_t*>(gone),
                       sizeof gone, 0, 0);
    Deliver(*screen, kLobbyMemberList);
    EXPECT_FALSE(screen->RequestSent());
    EXPECT_EQ(screen->HostSocket(), nullptr);
    EXPECT_TRUE(owner->codes.empty()) << "the screen waits for the player";
}

TEST_F(GameStatusScreens, TheReplyCountsOnlyFromTheListedHostWhole) {
    auto* screen = Requested();
    std::vector<uint8_t> tooShort = Admission(1);
    // One byte short of the fixed part of an admission, which is 1070 bytes long.
    tooShort.resize(kJoinReplySize - 1);
    std::vector<uint8_t> modsPastTheEnd = Admission(1);
    // The last four bytes of the fixed part, 1066 to 1069, hold the number of mods. Set to 2 with
    // nothing after them, they announce entries that the reply does not contain.
    PutU32(modsPastTheEnd.data() + 1066, 2);
    const struct {
        const char* what;
        uint16_t from;
        std::vector<uint8_t> reply;
    } ignored[] = {
        {"another member", kHost + 1, Admission(1)},
        {"1069 bytes", kHost, tooShort},
        {"mods past the end", kHost, modsPastTheEnd},
        {"an unknown result", kHost, BuildJoinRefusal(9)},
    };
    // All rows go to the same screen, so each bad reply must leave it waiting and the local setup
    // untouched, or the rows after it would fail too.
    for (const auto& c : ignored) {
        Reply(*screen, c.from, c.reply);
        EXPECT_TRUE(owner->codes.empty()) << c.what;
        EXPECT_TRUE(screen->Listening()) << c.what;
        EXPECT_EQ(screens.setup.GetLocalPlayer(), nullptr) << c.what;
    }
}

TEST_F(GameStatusScreens, RefusalsShowTheirTextAndOkayClosesWithTheFailureCode) {
    const std::pair<uint32_t, const char*> cases[] = {{kJoinGameFull, "GameFull"},
                                                      {kJoinWrongVersion, "IncorrectVersion"},
                                                      {kJoinWrongPassword, "IncorrectPassword"}};
    // The listed server takes the connection and stays silent: a refused connection's failure could
    // otherwise arrive beside the reply and show after the refusal.
    struct Listener {
        // The socket is bound and listening, but nothing here ever accepts. The backlog of 8
        // leaves room for the connections of the three rows, and the destructor closes it when the
        // test ends.
        plat::SOCKET s = QenAPI::test::BoundRaw(plat::SOCK_STREAM);
        ~Listener() { plat::closesocket(s); }
    } server;
    ASSERT_EQ(plat::listen(server.s, 8), 0);
    const std::string address = "127.0.0.1:" + std::to_string(QenAPI::test::LocalPort(server.s));
    for (const auto& [result, key] : cases) {
        screens.prompts.clear();
        owner->codes.clear();
        auto* screen = Requested(address.c_str());
        Reply(*screen, kHost, BuildJoinRefusal(result));
        ASSERT_FALSE(screens.prompts.empty()) << result;
        EXPECT_EQ(screens.prompts.back(), LookupString(key)) << result;
        EXPECT_EQ(screens.promptOwners.back(), screen);
        // The refusal alone does not end the screen. The failure code goes out when the player
        // confirms the prompt.
        screen->HandleMessage(kPromptOkayCode, 0, 0);
        PromptTest::Deliver();
        EXPECT_EQ(owner->codes, std::vector<uint32_t>{kFailure}) << result;
        EXPECT_EQ(screen->HostSocket(), nullptr) << "the fail hook lets the sockets go";
        EXPECT_FALSE(game->IsConnected());
    }
}

TEST_F(GameStatusScreens, AnAdmissionMarksTheLocalPlayerAndHandsOverBothSockets) {
    auto* screen = Requested();
    // Noted before the reply, because the screen has given both sockets away by the time they are
    // compared.
    lobby::QenSocket* toHost = screen->HostSocket();
    lobby::QenSocket* toGroup = screen->GroupSocket();
    std::vector<uint8_t> reply = Admission(2);
    const char scenario[] = "Dawn";
    // The scenario name follows the fixed part directly. The size of the array includes the
    // closing zero, so five bytes are added for "Dawn".
    reply.insert(reply.end(), scenario, scenario + sizeof scenario);
    Reply(*screen, kHost, reply);
    EXPECT_EQ(owner->codes, std::vector<uint32_t>{kSuccess});
    EXPECT_EQ(owner->sockets, (std::vector<lobby::QenSocket*>{toHost, toGroup}));
    EXPECT_EQ(screen->HostSocket(), nullptr) << "the screen forgets what it handed over";
    EXPECT_FALSE(screen->Listening());
    EXPECT_EQ(game->next, nullptr);
    const GameSetup& setup = screens.setup;
    EXPECT_EQ(setup.host, 0);
    EXPECT_EQ(setup.multiplayer, 1);
    const PlayerInfo* local = setup.GetLocalPlayer();
    // The admission was built for id 2, so the local player must be the third of the three players
    // in the host's setup.
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->clientId, 2);
    EXPECT_STREQ(setup.scenarioName.Text(), "Dawn");
    for (lobby::QenSocket* socket : owner->sockets)
        EXPECT_EQ(socket->RefCount(), 1) << "the owner holds the only reference";
}

TEST_F(GameStatusScreens, AnAdmissionNobodyReceivesLetsBothSocketsGo) {
    auto* screen = Requested();
    // The test takes references of its own, so the sockets survive for their counts to be read
    // after the screen has dropped them.
    const TransportRef<lobby::QenSocket> toHost(screen->HostSocket());
    const TransportRef<lobby::QenSocket> toGroup(screen->GroupSocket());
    // With the owner gone, the record carrying the sockets has no receiver. A count of 1 below
    // shows that neither the screen nor the undelivered message still holds one.
    owner.reset();
    Reply(*screen, kHost, Admission(2));
    EXPECT_EQ(screen->HostSocket(), nullptr);
    EXPECT_EQ(toHost->RefCount(), 1) << "only the test's reference is left";
    EXPECT_EQ(toGroup->RefCount(), 1);
}

TEST_F(GameStatusScreens, WhatFollowsTheAdmissionInTheSameBatchIsLeftForTheSession) {
    auto* screen = Requested();
    // All three are queued before the one Update. The screen has to stop taking events once it is
    // admitted, because the last two already belong to the session and would be lost to it.
    for (const Bytes& payload : {Relayed(kHost, kSessionJoinReply, Admission(2)),
                                 Relayed(kHost, kSessionClientJoined, std::vector<uint8_t>(5, 1)),
                                 Relayed(kHost + 1, kSessionChat, std::vector<uint8_t>(3, 2))}) {
        LobbyPayload p;
        p.Raw(payload.data(), static_cast<uint32_t>(payload.size()));
        p.Post(*game->Queue(), kLobbyPeerData);
    }
    screen->Update();
    PromptTest::Deliver();
    ASSERT_EQ(owner->codes, std::vector<uint32_t>{kSuccess});
    RecordingTarget session;
    NetInbox inbox(session);
    // Polls the group's socket, but the host's would give the same two messages, since both take
    // from the room's one queue.
    owner->sockets[1]->Poll(inbox);
    ASSERT_EQ(inbox.Count(), 2);
    EXPECT_EQ(inbox.At(0)->type, kSessionClientJoined);
    EXPECT_EQ(inbox.At(0)->originAddress, kHost) << "still bound to the sender the service named";
    EXPECT_EQ(inbox.At(0)->viaStream, 1);
    EXPECT_EQ(inbox.At(1)->type, kSessionChat);
    EXPECT_EQ(inbox.At(1)->payload.Size(), 3u);
}

TEST_F(GameStatusScreens, CancellingAJoinShutsTheGateAndLetsTheSocketsGo) {
    auto* screen = Requested();
    // Cancelling after the request has gone out must undo everything: the sockets are dropped, the
    // gate is shut and the screen stops listening.
    screen->HandleMessage(kStatusCancelCode, 0, 0);
    PromptTest::Deliver();
    EXPECT_EQ(owner->codes, std::vector<uint32_t>{kCancel});
    EXPECT_EQ(screen->HostSocket(), nullptr);
    EXPECT_EQ(game->EventLimit(), game->EventCounter());
    EXPECT_EQ(game->next, nullptr);
}

TEST_F(GameStatusScreens, TheScriptsOpenTheScreensStarted) {
    // One server keeps the create screen from pinging, so it starts on the room at once.
    Servers(1);
    client->RunQenCreateGameStatusScript(game, "Host", "demo", "secret", 1, 0, 6, owner.get(), kSuccess, kCancel,
                                         kFailure);
    auto* create = dynamic_cast<lobby::QenCreateGameStatus*>(screens.top);
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->Listening());
    EXPECT_TRUE(game->Hosting());
    EXPECT_STREQ(game->Password(), "secret");
    List(Listing("Other"));
    // The create screen is still listening on the game room at this point. Starting the join takes
    // the room over, which is why next is the join screen at the end.
    client->RunQenJoinGameStatusScript("Other", "", owner.get(), kSuccess, kCancel, kFailure);
    auto* join = dynamic_cast<lobby::QenJoinGameStatus*>(screens.top);
    ASSERT_NE(join, nullptr);
    EXPECT_TRUE(join->Listening());
    EXPECT_EQ(game->next, join);
}

} // namespace

// The rooms' event handler on the game thread: registration, the member
// list and its order, joins and leaves, the gate, the messages for the
// game's transport, the room to return to, and the room creation calls that
// need no server. Events are posted into the rooms' queues as the
// completions would post them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/data/StringLookup.h"
#include "game/entity/NetInbox.h"
#include "game/app/PromptBase.h"
#include "net/lobby/ChatStatusRun.h"
#include "net/lobby/LobbyClient.h"
#include "net/lobby/LobbyCompletions.h"
#include "net/lobby/QenRoom.h"
#include "net/lobby/RoomList.h"
#include "net/lobby/tests/LobbyTestSupport.h"
#include "net/lobby/tests/SessionTestSupport.h"
#include "online/services/RoutingGroupOps.h"
#include "platform/files.h"

namespace {

using QenAPI::SmartPtr;
using namespace lobby_test;
using namespace session_test;

// One entry for MemberList. The flags default to zero, so a test names them just where they
// matter; memberFlags goes into the member record and clientFlags into the client record inside
// it.
struct Member {
    uint16_t id;
    std::u16string name;
    uint8_t memberFlags = 0;
    uint32_t clientFlags = 0;
};

class RoomHandler : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        // The game folder is a setting of the whole process; it is kept here and put back in
        // TearDown for the tests that follow.
        folder_ = plat::GameFolder();
        // The verifier key of the build's data folder; no name is looked up.
        plat::SetGameFolder(std::string(VESK_DATA_DIR) + "/..");
        lobby::LobbyHooks hooks;
        // Both hooks answer no, so nothing here depends on name resolution or on files that happen
        // to lie in the search paths.
        hooks.resolve = [](const std::string&, uint16_t, QenAPI::IPAddr&) { return false; };
        hooks.inSearchPaths = [](const char*) { return false; };
        lobby::SetLobbyHooks(hooks);
        // Comes last, so that the client starts with the folder and the hooks already in place.
        Restart();
    }
    void TearDown() override {
        // The client goes first, while its hooks and folder still stand; the base class tears down
        // after everything of this class is undone.
        if (client) client->Release();
        client = nullptr;
        lobby::SetLobbyHooks({});
        plat::SetGameFolder(folder_);
        SessionTest::TearDown();
    }
    // A new lobby client, started, with its rooms' owners.
    void Restart() {
        if (client) client->Release();
        client = new lobby::LobbyClient;
        client->Start();
        client->next = &clientListener;
        // The rooms belong to the client. After each Restart the old chat and game pointers are
        // dead, and a test has to use the ones fetched here.
        chat = client->TheChatRoom();
        game = client->TheGameRoom();
        // Three separate listeners, so a test can tell whether an event reached the room's owner,
        // the client's listener, both or neither.
        chat->next = &chatOwner;
        game->next = &gameOwner;
    }

    void Post(lobby::QenRoom& room, int32_t type, LobbyPayload payload = {},
              SmartPtr<QenAPI::AsyncOp> op = nullptr) {
        // Queues the event and pumps at once, so its effects can be checked as soon as Post
        // returns. An operation, where there is one, travels with the event for the handler to
        // read its result.
        payload.Post(*room.Queue(), type, op);
        room.Pump();
    }
    void Registered(lobby::QenRoom& room, int32_t status, uint16_t id) {
        Post(room, kLobbyRegistered, LobbyPayload().I32(status).U16(id));
    }
    void Joined(lobby::QenRoom& room, uint16_t id, const char* name) {
        char field[kLobbyClientNameField] = {};
        std::strncpy(field, name, sizeof field - 1);
        Post(room, kLobbyClientJoined, LobbyPayload().U16(id).Raw(field, sizeof field).U32(0x7F000001).U32(1).U32(0));
    }
    void MemberList(lobby::QenRoom& room, QenAPI::WSStatus status, const std::vector<Member>& members) {
        // Builds the finished request as the library would leave it. The event's own payload is
        // empty; status and members are both read from the operation.
        SmartPtr<QenAPI::RoutingGetMembersOfGroupOp> op(new QenAPI::RoutingGetMembersOfGroupOp);
        for (const Member& m : members) {
            SmartPtr<QenAPI::RoutingMemberInfo> info(new QenAPI::RoutingMemberInfo);
            info->ClientId = m.id;
            info->MemberFlags = m.memberFlags;
            info->Client = new QenAPI::RoutingClientInfo;
            info->Client->ClientId = m.id;
            info->Client->ClientName = m.name;
            info->Client->ClientFlags = m.clientFlags;
            // Keyed by client id, so an id given twice would leave just its last entry.
            op->Members[m.id] = info;
        }
        // Has to come before the event is posted, since the handler looks at the operation's
        // status as soon as it runs.
        FinishBy(SmartPtr<QenAPI::AsyncOp>(op), status);
        Post(room, kLobbyMemberList, {}, SmartPtr<QenAPI::AsyncOp>(op));
    }
    // The members as "id:name" with blanks between, in the room's own order, so one comparison
    // such as "3:Bob 1:Zed" checks contents and order together.
    static std::string Clients(const lobby::QenRoom& room) {
        std::string out;
        for (int32_t i = 0; i < room.ClientCount(); ++i)
            out += (i ? " " : "") + std::to_string(room.ClientAt(i)->clientId) + ":" + room.ClientAt(i)->name;
        return out;
    }
    void AddRoom(const char* name, uint16_t groupId) {
        // Name and group id are enough for a room to be found by name; the rest of the entry keeps
        // its defaults.
        auto* entry = new lobby::RoomEntry;
        entry->name = Str(name);
        entry->groupId = groupId;
        client->Rooms().Append(entry);
    }

    lobby::LobbyClient* client = nullptr;
    lobby::QenChatRoom* chat = nullptr;
    lobby::QenGameRoom* game = nullptr;
    RecordingTarget clientListener, chatOwner, gameOwner;

private:
    std::string folder_;
};

TEST_F(RoomHandler, ARegistrationStoresTheIdByRoomAndStatus) {
    // Each case first registers as 4, loses the connection and then gets a registration with id 9.
    // Success takes the 9 in both rooms. Already registered counts as registered, but the chat
    // room keeps its 4 while the game room takes the 9. With -2500 both keep 4 and stay
    // unregistered.
    const struct {
        bool gameRoom;
        int32_t status;
        uint16_t expectedId;
        bool registered;
    } cases[] = {
        {false, 0, 9, true},     {false, lobby::kAlreadyRegistered, 4, true}, {false, -2500, 4, false},
        {true, 0, 9, true},      {true, lobby::kAlreadyRegistered, 9, true},  {true, -2500, 4, false},
    };
    for (const auto& c : cases) {
        // A new client for each case, so no id or status is left over from the one before.
        Restart();
        lobby::QenRoom& room = c.gameRoom ? static_cast<lobby::QenRoom&>(*game) : *chat;
        Registered(room, 0, 4);
        // Clears the registration but not the id, which is why the failing cases can still find 4.
        Post(room, kLobbyConnectionClosed);
        ASSERT_FALSE(room.IsRegistered());
        Registered(room, c.status, 9);
        EXPECT_EQ(room.OwnClientId(), c.expectedId) << c.gameRoom << " " << c.status;
        EXPECT_EQ(room.IsRegistered(), c.registered) << c.gameRoom << " " << c.status;
        EXPECT_EQ(room.LastStatus(), c.status);
    }
}

TEST_F(RoomHandler, TheChatRoomsJoinWithoutAConnectionPromptsAndIsNotPassedOn) {
    // The registration looks this name up in the room list, which is still empty, so the event
    // simply goes on to the owner.
    chat->SetLookupName("Cellar");
    Registered(*chat, 0, 3);
    EXPECT_TRUE(services.prompts.empty()) << "a room that is not in the list is not joined";
    EXPECT_EQ(chatOwner.events.size(), 1u);

    // Now the lookup succeeds, whatever the case of the letters, and the room tries to join. There
    // is no connection, so the owner is shown a prompt.
    AddRoom("cellar", 0x4001);
    Registered(*chat, 0, 3);
    ASSERT_EQ(services.prompts.size(), 1u);
    EXPECT_EQ(services.prompts[0], LookupString("LostServerConn"));
    EXPECT_EQ(services.promptOwners[0], &chatOwner);
    // Still the one event of the first registration: the second ended in the prompt and was passed
    // on to neither listener.
    EXPECT_EQ(chatOwner.events.size(), 1u);
    EXPECT_EQ(clientListener.events.size(), 1u);
}

TEST_F(RoomHandler, TheChatRoomLeavesOutMembersInAGameAndTheGameRoomKeepsThem) {
    // Ann's client flag 0x8 marks her as in a game, and the chat room drops her for it. Bob's 0x2
    // and 0x1 do not hide him; they turn up as his two flags below. The ids run against the names,
    // so the sorted result can't come from the order of input.
    const std::vector<Member> members = {{1, u"Zed"}, {2, u"Ann", 0, 0x8}, {3, u"Bob", 0x2, 0x1}};
    MemberList(*chat, 0, members);
    MemberList(*game, 0, members);
    EXPECT_EQ(Clients(*chat), "3:Bob 1:Zed");
    EXPECT_EQ(Clients(*game), "2:Ann 3:Bob 1:Zed");
    const lobby::RoomClient* bob = game->FindClient(3);
    ASSERT_NE(bob, nullptr);
    EXPECT_EQ(bob->flag0, 1u);
    EXPECT_EQ(bob->flag1, 1u);
    // A member list brings no addresses, unlike a join event.
    EXPECT_EQ(bob->address, lobby::kUnknownAddress);
}

TEST_F(RoomHandler, MembersAreOrderedByUnsignedBytesAndEqualNamesKeepArrivalOrder) {
    Joined(*chat, 9, "Sam");
    Joined(*chat, 5, "Sam");
    Joined(*chat, 7, "\xC9mile");
    Joined(*chat, 8, "sam");
    Joined(*chat, 6, "Sam");
    // 'S' is 0x53, 's' is 0x73 and the first byte of the last name is 0xC9. Compared as signed
    // characters 0xC9 would be negative and come first. The three equal names stay in the order 9,
    // 5, 6 in which they joined.
    EXPECT_EQ(Clients(*chat), "9:Sam 5:Sam 6:Sam 8:sam 7:\xC9mile");
    // A second join of a member replaces its record.
    Joined(*chat, 5, "Abe");
    // The renamed member is sorted in anew, so 5 moves from second place to the front, and its old
    // record is gone.
    EXPECT_EQ(Clients(*chat), "5:Abe 9:Sam 6:Sam 8:sam 7:\xC9mile");
}

TEST_F(RoomHandler, AFreshListMergesTheMemberListAndAJoinRestartsIt) {
    Joined(*chat, 1, "Old");
    // The flag works once for a join: the next one clears out "Old" and starts the list again, and
    // the join after that finds the flag used up and adds to the list.
    chat->SetFreshList(true);
    Joined(*chat, 2, "Maker");
    EXPECT_EQ(Clients(*chat), "2:Maker") << "the join restarts the list";
    Joined(*chat, 3, "Guest");
    EXPECT_EQ(Clients(*chat), "3:Guest 2:Maker") << "a later join adds to it";

    chat->SetFreshList(true);
    MemberList(*chat, 0, {{2, u"Maker"}, {4, u"Late"}});
    // Guest stays although the arriving list lacks 3, Maker is not doubled, and Late is added. The
    // merge uses the flag up.
    EXPECT_EQ(Clients(*chat), "3:Guest 4:Late 2:Maker") << "merged, no member twice";
    EXPECT_FALSE(chat->FreshList());
    MemberList(*chat, 0, {{4, u"Late"}});
    // 2 and 3 are gone, because a list that comes without the flag replaces everything known
    // before.
    EXPECT_EQ(Clients(*chat), "4:Late") << "without the flag the list is rebuilt";
}

TEST_F(RoomHandler, AMemberListSavesTheRoomAndOpensTheGate) {
    AddRoom("Cellar", 0x4000);
    chat->SetLookupName("Cellar");
    chat->SetPassword("pw");
    // A limit close by, so that the move to a full kGateSpan can be seen.
    chat->SetEventLimit(chat->EventCounter() + 5);
    MemberList(*chat, 0, {{1, u"A"}});
    EXPECT_STREQ(chat->SavedName(), "Cellar");
    EXPECT_STREQ(chat->SavedPassword(), "pw");
    // The password moves over to the saved room and is emptied here.
    EXPECT_STREQ(chat->Password(), "");
    EXPECT_EQ(chat->EventLimit(), chat->EventCounter() + lobby::QenRoom::kGateSpan);
    // The game list's subscription that follows needs the connection this room lacks.
    EXPECT_EQ(services.prompts, std::vector<std::string>{LookupString("LostServerConn")});
}

TEST_F(RoomHandler, FailuresOfTheMemberRequestReachTheOwnerAsText) {
    MemberList(*chat, -2520, {{1, u"A"}});
    ASSERT_EQ(services.prompts.size(), 1u);
    EXPECT_EQ(services.prompts[0], std::string("Unexpected client list status ") + QenAPI::WSStatusToString(-2520));
    // rfind from position 0 tests for a prefix. It makes sure that the status came out as a WS_
    // name, which the comparison above can't, since both sides there use the same function.
    EXPECT_EQ(services.prompts[0].rfind("Unexpected client list status WS_", 0), 0u);
    // The operation did carry a member; with a failed status it is not looked at.
    EXPECT_EQ(chat->ClientCount(), 0);
    EXPECT_STREQ(chat->SavedName(), "") << "a failed list saves nothing";

    // A join answered without a group leaves the room to find its group in the list, which lacks it.
    SmartPtr<QenAPI::RoutingJoinGroupOp> join(new QenAPI::RoutingJoinGroupOp);
    // With no group in the answer the room falls back on its lookup name, and no room called
    // "Nowhere" is listed.
    join->GroupId = lobby::kNoGroup;
    FinishBy(SmartPtr<QenAPI::AsyncOp>(join), 0);
    chat->SetLookupName("Nowhere");
    Post(*chat, kLobbyJoined, {}, SmartPtr<QenAPI::AsyncOp>(join));
    ASSERT_EQ(services.prompts.size(), 2u);
    EXPECT_EQ(services.prompts[1], "Unable to find current room ID.");
}

TEST_F(RoomHandler, WithTheGateClosedEventsChangeNothingAndReachNoOne) {
    chat->CloseGate();
    Joined(*chat, 1, "A");
    EXPECT_EQ(chat->ClientCount(), 0);
    EXPECT_TRUE(chatOwner.events.empty());
    EXPECT_TRUE(clientListener.events.empty());

    // Opening the gate does not bring back what came while it was shut: the owner ends with one
    // event, from the second join, not two.
    chat->OpenGate();
    Joined(*chat, 1, "A");
    EXPECT_EQ(chat->ClientCount(), 1);
    EXPECT_EQ(chatOwner.events.size(), 1u);
    EXPECT_EQ(clientListener.events.size(), 1u);

    // The gate's last event before the limit moves the limit on, so it never shuts by itself.
    chat->SetEventLimit(chat->EventCounter() + 2);
    // Three joins against a limit two events away. If the limit stayed where it was the last could
    // be lost; all three are added to the first member, which makes four.
    for (uint16_t id = 2; id <= 4; ++id)
        Joined(*chat, id, "B");
    EXPECT_EQ(chat->ClientCount(), 4);
}

TEST_F(RoomHandler, TheHostLeavingAGameSessionGivesClientLeftThenConnectionLost) {
    // Both settings are needed for the second message at the host's leaving; they tell the room
    // that it is in a session and whose departure ends it.
    game->SetGameSession(true);
    game->SetHostClientId(7);
    Joined(*game, 7, "Host");
    Joined(*game, 8, "Guest");
    Post(*game, kLobbyClientLeft, LobbyPayload().U16(8));
    Post(*game, kLobbyClientLeft, LobbyPayload().U16(7));
    // The host is no longer a member by now, so this repeated leave adds no message; the table
    // below has just one pair for 7.
    Post(*game, kLobbyClientLeft, LobbyPayload().U16(7));
    Post(*game, kLobbyConnectionClosed);
    EXPECT_FALSE(game->IsRegistered());
    RecordingTarget sessionTarget;
    NetInbox inbox(sessionTarget);
    game->MoveReceivedTo(inbox);
    // What the game's transport gets, in order: 57 for each member that left, with its id as
    // payload; 54 right after the host's 57, also with the host's id; and an empty 60 for the
    // closed connection. The joins leave nothing here.
    const struct {
        int32_t type, target, sender;
        Bytes payload;
    } expected[] = {{57, -1, -1, U32Bytes(8)}, {57, -1, -1, U32Bytes(7)}, {54, -1, 10, U32Bytes(7)}, {60, 10, 10, {}}};
    ASSERT_EQ(inbox.Count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        const NetMessage& m = *inbox.At(i);
        EXPECT_EQ(m.type, expected[i].type) << i;
        EXPECT_EQ(m.target, expected[i].target) << i;
        EXPECT_EQ(m.sender, expected[i].sender) << i;
        EXPECT_EQ(m.sequence, kUnsequenced) << i;
        EXPECT_EQ(Bytes(m.payload.Data(), m.payload.Data() + m.payload.Size()), expected[i].payload) << i;
    }
    // The messages are moved and not copied, so a second call would hand over nothing.
    EXPECT_EQ(game->ReceivedCount(), 0);
    EXPECT_EQ(game->ClientCount(), 0);
}

TEST_F(RoomHandler, TheChatRoomsClosedConnectionAppendsNothingForTheGame) {
    Joined(*chat, 3, "A");
    Post(*chat, kLobbyClientLeft, LobbyPayload().U16(3));
    Post(*chat, kLobbyConnectionClosed);
    RecordingTarget sessionTarget;
    NetInbox inbox(sessionTarget);
    chat->MoveReceivedTo(inbox);
    // The leave gives its 57 as in the game room, but no 60 follows for the closed connection.
    ASSERT_EQ(inbox.Count(), 1);
    EXPECT_EQ(inbox.At(0)->type, 57);
}

TEST_F(RoomHandler, SwitchingWithoutASavedRoomChangesNothing) {
    // A new client has no saved room to go back to. The call then has to return before it touches
    // the name, the limit or the connection.
    chat->SetName("Here");
    const uint32_t limit = chat->EventLimit();
    EXPECT_FALSE(chat->SwitchToPendingRoom());
    EXPECT_STREQ(chat->Name(), "Here");
    EXPECT_EQ(chat->EventLimit(), limit);
    EXPECT_EQ(chat->Connection(), nullptr);
}

TEST_F(RoomHandler, AnAddressIsUnknownForAStrangerAndWithoutAConnection) {
    Joined(*game, 4, "A");
    // 5 never joined. 4 did, and its join event even carried an address, but without a connection
    // the answer is the same. MemberAddress reports the missing address as 0.
    EXPECT_EQ(game->GetClientAddress(5), lobby::kUnknownAddress);
    EXPECT_EQ(game->GetClientAddress(4), lobby::kUnknownAddress);
    EXPECT_EQ(game->MemberAddress(4), 0u);
}

TEST(RoomAddress, OnlyAWholeIPv4SocketAddressGivesAnAddress) {
    const struct {
        Bytes bytes;
        bool ok;
        uint32_t address;
    } cases[] = {
        {{2, 0, 0x3B, 0x10, 192, 168, 1, 20}, true, 0xC0A80114},
        {{2, 0, 0x3B, 0x10, 10, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}, true, 0x0A000001},
        {{2, 0, 0x3B, 0x10}, false, 0},
        {{2, 0, 0x3B, 0x10, 10, 0, 0}, false, 0},
        {{0, 2, 0x3B, 0x10, 10, 0, 0, 1}, false, 0},
        {{23, 0, 0x3B, 0x10, 10, 0, 0, 1}, false, 0},
        {{}, false, 0},
    };
    for (const auto& c : cases) {
        uint32_t address = 0;
        EXPECT_EQ(lobby::SocketAddressIPv4(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), address), c.ok)
            << c.bytes.size();
        // The address is compared after a success alone; for a refusal the result is all that
        // counts.
        if (c.ok) {
            EXPECT_EQ(address, c.address);
        }
    }
}

TEST_F(RoomHandler, RoomCreationWithoutServersOrConnectionTellsWhy) {
    // The third argument asks for a game room. Without a game server the answer is posted to the
    // queue given here, the chat room's, so it takes a Pump before the owner sees it.
    client->CreateRoom("Raid", "", true, chat->Queue());
    chat->Pump();
    ASSERT_EQ(chatOwner.events.size(), 1u);
    EXPECT_EQ(chatOwner.events[0].type, static_cast<uint32_t>(kLobbyConnected));
    EXPECT_EQ(chatOwner.events[0].payload, I32Bytes(lobby::kNoGameServers));
    EXPECT_EQ(game->Connection(), nullptr);

    // A chat room needs the connection at once, so this failure prompts within the call, with no
    // Pump, and names the client's listener as owner.
    client->CreateRoom("Cellar", "pw", false, chat->Queue());
    ASSERT_EQ(services.prompts.size(), 1u);
    EXPECT_EQ(services.prompts[0], LookupString("LostServerConn"));
    EXPECT_EQ(services.promptOwners[0], &clientListener);
}

TEST_F(RoomHandler, APublishedRoomIsListedAndClosedExactlyWithAPassword) {
    for (const char* password : {"", "secret"}) {
        chat->SetPassword(password);
        client->PublishRoomInfo(QenAPI::IPAddr(0x7F000001, 15200), "Cellar", "Quiet", 0x4002, chat->Queue());
        // The new entry is appended, so the last one is always that of the current round, even in
        // the second, when the first still stands in the list.
        const lobby::RoomEntry* entry = client->Rooms().At(client->Rooms().Count() - 1);
        EXPECT_EQ(entry->closed, password[0] ? 1 : 0) << password;
        EXPECT_STREQ(entry->third.Text(), password);
        EXPECT_EQ(entry->groupId, 0x4002);
        EXPECT_EQ(entry->roomNumber, 1);
        EXPECT_EQ(entry->captain, 1);
        EXPECT_EQ(entry->memberCount, 0u);
        EXPECT_STREQ(entry->description.Text(), "Quiet");
        EXPECT_EQ(entry->server.GetPort(), 15200);
    }
    // The prompts are not cleared between the rounds, so 2 means one for each. The room is listed
    // all the same, with or without a connection.
    EXPECT_EQ(services.prompts.size(), 2u) << "each without a connection";
}

// The chat status screen as the rooms start it: what it was asked.
class FakeChatStatus : public PromptBase, public lobby::ChatStatusScreen {
public:
    FakeChatStatus() : PromptBase("qenchatstatus", false) {}
    void Start(lobby::QenChatRoom* r, const RegisteredObject* o, uint32_t a, uint32_t b, uint32_t c) override {
        room = r;
        owner = o;
        codes = {a, b, c};
    }
    // The three requests are written into one string, so the test sees which were made and in what
    // order.
    void CreateRoom() override { asked += "create;"; }
    void JoinRoom(const lobby::RoomEntry& entry) override { asked += std::string("join ") + entry.name.Text() + ";"; }
    void QueryRooms() override { asked += "query;"; }
    lobby::QenChatRoom* room = nullptr;
    const RegisteredObject* owner = nullptr;
    std::vector<uint32_t> codes;
    std::string asked;
};

class TopServices : public FakeServices {
public:
    PromptBase* TopPrompt() override { return top; }
    // Null until a test sets it, which stands for a program with no screen open.
    PromptBase* top = nullptr;
};

TEST_F(RoomHandler, TheChatStatusScreenOwnsTheRoomAndIsAskedForTheStep) {
    TopServices top;
    // Replaces the fixture's services for this test; the last lines put them back, because this
    // object ends with the test body.
    SetSessionServices(&top);
    EXPECT_FALSE(lobby::RunQenChatStatusScript(*chat, &gameOwner, 1, 2, 3)) << "no such screen on top";
    EXPECT_EQ(chat->next, &chatOwner);

    FakeChatStatus screen;
    top.top = &screen;
    ASSERT_TRUE(lobby::RunQenChatStatusCreate(*chat, "Cellar", "Quiet", "pw", &gameOwner, 16101, 16102, 16103));
    // Two lines, because the failed run above had issued its own before it found no status screen
    // on top.
    EXPECT_EQ(top.lines, (std::vector<std::string>{"run qenchatstatus.con", "run qenchatstatus.con"}));
    // From here on the room's events go to the status screen. The owner given to the call is just
    // passed along, for the screen to report to with the three codes.
    EXPECT_EQ(chat->next, &screen);
    EXPECT_EQ(screen.room, chat);
    EXPECT_EQ(screen.owner, &gameOwner);
    EXPECT_EQ(screen.codes, (std::vector<uint32_t>{16101, 16102, 16103}));
    EXPECT_STREQ(chat->Name(), "Cellar");
    EXPECT_STREQ(chat->Description(), "Quiet");
    EXPECT_STREQ(chat->Password(), "pw");
    // Set by the create call, so that the maker's own join starts the member list anew.
    EXPECT_TRUE(chat->FreshList());

    lobby::RoomEntry entry;
    entry.name = Str("Attic");
    ASSERT_TRUE(lobby::RunQenChatStatusJoin(*chat, entry, &gameOwner, 1, 2, 3));
    ASSERT_TRUE(lobby::RunQenChatStatusScript(*chat, &gameOwner, 1, 2, 3));
    // One step for each call that found the screen: the failed first run asked for nothing, and
    // the plain script run asks for the room query.
    EXPECT_EQ(screen.asked, "create;join Attic;query;");
    // The screen is a local of this test, while the room lives on until TearDown, so the room must
    // not go on pointing at it.
    chat->next = &chatOwner;
    SetSessionServices(&services);
}

} // namespace

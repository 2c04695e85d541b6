// The LAN lobby: who is present, the lobby chat, what the LAN's messages do
// to the game list, joining, hosting and parking its sockets.
#include "LobbyListSupport.h"

#include "game/app/GameApp.h"
#include "game/data/ChatWindow.h"
#include "game/data/ScrollListTimed.h"
#include "game/entity/TransportComposites.h"
#include "net/lobby/LANJoinStatus.h"
#include "net/lobby/LanLobby.h"
#include "platform/constants.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/CreateGamePrompt.h"
#include "ui/prompts/FixedPromptGame.h"
#include "ui/prompts/ItemList.h"

namespace {

using namespace lobby_test;

// The scripts a screen runs open the prompt the test gives for them.
class LobbyServices : public FakeServices {
public:
    PromptBase* TopPrompt() override { return top; }
    // The whole command line is the key, so a test must register exactly what the lobby runs, such
    // as "run lanconnect.con". A line with no entry sets the top prompt back to null, so a screen
    // opened by an earlier command does not linger.
    void ExecuteCommand(const char* line) override {
        FakeServices::ExecuteCommand(line);
        auto it = opens.find(line);
        top = it == opens.end() ? nullptr : it->second;
    }
    PromptBase* top = nullptr;
    std::map<std::string, PromptBase*> opens;
};

// Scripted career side of the hosting tests. loads decides whether reading a saved career
// succeeds, while custom and menus record what the lobby asked for.
class FakeCareers : public LanCareerHost {
public:
    void StartCampaign(int32_t index) override { started.push_back(index); }
    bool LoadSavedCareer(const char*) override { return loads; }
    // Differs from the "demo" map in the create-game records, so a test can tell whether the map
    // came from the career or from the settings.
    std::string FirstMissionMap() override { return "careermap"; }
    std::string CareerMap(const char*, bool) override { return "demo"; }
    void SetCustomCampaign(bool on) override { custom = on; }
    void HideMenuScreen() override {}
    void OpenMenuScreen() override { ++menus; }
    std::vector<int32_t> started;
    bool loads = true, custom = false;
    int menus = 0;
};

// Offers a single saved career named "broken" to the save list. The other answers are fixed and do
// nothing.
class FakeSaves : public FixedPromptGame {
public:
    bool IsNetworkGame() override { return false; }
    bool IsLanGame() override { return true; }
    bool IsSinglePlayerMode() override { return false; }
    bool IsDeathmatchGame() override { return false; }
    bool ObjectivesMet() override { return false; }
    void PressObserverView() override {}
    bool TakeOverOfficer() override { return false; }
    void RebuildScoreTable() override {}
    void RunScript(const char*) override {}
    std::vector<SavedCareer> ListSavedCareers() override {
        std::vector<SavedCareer> saves(1);
        saves[0].name.Assign("broken");
        return saves;
    }
    int32_t SaveCareer(const char*) override { return 0; }
    void SetTutorialFlags(uint32_t) override {}
    uint32_t TutorialFlags() override { return 0; }
};

// Holds a reference to each link handed to the lobby, in order of making. The size tells how many
// transports were opened and back() is the newest one.
std::vector<TransportRef<RecordingLink>> gMade;

// The count added here is the one gMade adopts, so a link outlives the lobby's own use of it.
NetTransport* MakeRecordingLink(uint16_t, bool) {
    auto* link = new RecordingLink;
    link->AddRef();
    gMade.push_back(TransportRef<RecordingLink>::Adopt(link));
    return link;
}

class LanLobbyTest : public ListTest {
protected:
    // The services, the career host and the transport maker are in place before the lobby is
    // built, so each transport it opens is a RecordingLink. The element types are registered
    // before a test adds a container, because the container text names them.
    void SetUp() override {
        ListTest::SetUp();
        lobbyServices.setup.lan = 1;
        SetSessionServices(&lobbyServices);
        SetLanCareerHost(&careers);
        LanLobby::SetTransportMaker(MakeRecordingLink);
        RegisterLanLobby();
        InstallItemLists();
        lobby = std::make_unique<LanLobby>(nullptr, GameSize{640, 480}, 0);
        lobby->Init("lanlobby", nullptr, plat::Rect{0, 0, 640, 480}, 0, nullptr);
        lobby->Show();
        lobby->OnPushed();
    }
    // The lobby goes first, while the services and hosts it may still call are installed. Links a
    // test left parked are released after that, so the next test starts with none pending.
    void TearDown() override {
        lobby.reset();
        gMade.clear();
        ReleasePendingTransports();
        LanLobby::SetTransportMaker(nullptr);
        SetLanCareerHost(nullptr);
        SetSessionServices(nullptr);
        ListTest::TearDown();
    }
    // Returns what the lobby itself reports as its game list, not the control just added, so a
    // caller also learns whether the lobby found the element. SelectedGame needs this call first.
    GameListScreen* AddGameList() {
        Add(lobby.get(),
            ("container 6 0 0 ((ctrLanGameList 0 0 600 200 0 0 0 0 1 1 0 1)langamelist(" + Definition() + "))")
                .c_str());
        return lobby->GameList();
    }
    void AddUserList() {
        const std::string line = "container 6 0 0 ((ctrChatUserLan 0 300 160 460 0 0 0 0 1 1 0 1)lanclientlist(" +
                                 std::string(kListFont) + " 1 2 3 4 5 6 8 16 4 160))";
        Add(lobby.get(), line.c_str());
    }
    // Hands the message straight to the lobby with no socket between. The sender's address is what
    // tells one machine from another, since both ids are kSessionNoId.
    void Net(int32_t type, const std::vector<uint8_t>& payload, uint32_t from) {
        lobby->Receive(*Msg(type, payload, from, kSessionNoId, kSessionNoId, false));
    }
    // Lays out a name field of kLanNameField bytes followed by a 32-bit leaving word, 0 for
    // present and 1 for leaving.
    static std::vector<uint8_t> Presence(const char* name, uint32_t leaving, size_t size = kLanPresenceSize) {
        std::vector<uint8_t> p(size, 0);
        PutField(p.data(), kLanNameField, name);
        // A record cut short has no room for the leaving word, so writing it would run past the
        // vector.
        if (size >= kLanPresenceSize) PutU32(p.data() + kLanNameField, leaving);
        return p;
    }
    // A listed, complete game of the host at 127.0.0.N, selected.
    ListedGame* SelectedGame(uint32_t n, bool password = false) {
        GameListScreen* list = lobby->GameList();
        const std::vector<uint8_t> record = Advert("joinable", "demo", kGameCoop, password);
        Net(kSessionLanGameInfo, record, Loopback(n));
        CompleteMods(*list, n);
        ListedGame* game = list->FindByAddress(Loopback(n));
        // A game whose content does not match is refused by the join, so the flag is cleared here
        // and a test that wants the refusal sets it again.
        game->setup->contentMismatch = 0;
        // The join test expects this 4 to turn up as maxPlayers in the session's start record.
        game->setup->maxPlayers = 4;
        const plat::Point top{1, 1};
        list->OnLButtonDown(&top);
        return list->Selected();
    }
    NetTransport* Link() const;
    // The cast holds because the maker set in SetUp makes nothing but RecordingLinks. After the
    // lobby closes or hands its sockets over, this is null.
    RecordingLink* Listening() const { return static_cast<RecordingLink*>(lobby->Listening()); }
    // at() throws when fewer records were posted, and a record of another type gives null, so
    // callers check the pointer before reading fields.
    template <class T> T* Record(size_t i) { return dynamic_cast<T*>(lobbyServices.records.at(i).get()); }

    LobbyServices lobbyServices;
    FakeCareers careers;
    std::unique_ptr<LanLobby> lobby;
};

NetTransport* LanLobbyTest::Link() const {
    return lobby->HostLink();
}

TEST_F(LanLobbyTest, PresenceOfAnotherSizeChangesNoRowAndUsersComeAndGo) {
    AddUserList();
    TimedScrollList* users = lobby->Users();
    ASSERT_NE(users, nullptr);
    // One byte below and one byte above the right size: the length must match exactly, so longer
    // messages are refused as well as shorter ones.
    for (size_t size : {size_t{35}, size_t{37}}) {
        Net(kLanLobbyPresence, Presence("Ann", 0, size), Loopback(4));
        EXPECT_EQ(users->GetItemCount(), 0) << size;
    }
    EXPECT_TRUE(Logged("Ignoring invalid lan lobby client msg"));
    Net(kLanLobbyPresence, Presence("Ann", 0), Loopback(4));
    Net(kLanLobbyPresence, Presence("Bob", 0), Loopback(5));
    // Same address as Ann with another name: the row is renamed in place, so three messages leave
    // two rows.
    Net(kLanLobbyPresence, Presence("Anna", 0), Loopback(4));
    ASSERT_EQ(users->GetItemCount(), 2) << "rows are keyed by address";
    EXPECT_STREQ(users->GetItemText(0), "Anna");
    Net(kLanLobbyPresence, Presence("Bob", 1), Loopback(5));
    EXPECT_EQ(users->GetItemCount(), 1) << "a leaving user goes at once";
    // Anna was last heard at the frozen time of her message. At exactly 25000 ms she stays, and
    // one millisecond more removes her.
    Advance(25000);
    lobby->Update();
    EXPECT_EQ(users->GetItemCount(), 1);
    Advance(1);
    lobby->Update();
    EXPECT_EQ(users->GetItemCount(), 0) << "25 s of silence";
}

TEST_F(LanLobbyTest, PresenceGoesOutEveryTwoAndAHalfSecondsAndLeavingAtTheClose) {
    // Forty characters do not fit the name field, so the message should carry 31 of them and a
    // terminator.
    lobbyServices.lanName = std::string(40, 'n');
    // The interval must be exceeded, not just reached: nothing goes out at 2500 ms and one message
    // goes out at 2501.
    Advance(2500);
    lobby->Update();
    EXPECT_TRUE(Listening()->broadcasts.empty());
    Advance(1);
    lobby->Update();
    ASSERT_EQ(Listening()->broadcasts.size(), 1u);
    const NetMessage& presence = *Listening()->broadcasts[0];
    EXPECT_EQ(presence.type, kLanLobbyPresence);
    ASSERT_EQ(presence.payload.Size(), kLanPresenceSize);
    EXPECT_EQ(FieldText(presence.payload.Data(), kLanNameField), std::string(31, 'n'));
    EXPECT_EQ(GetU32(presence.payload.Data() + kLanNameField), 0u);
    // The close drops the lobby's reference, so this one lets the test still read the last
    // broadcast. That second message carries a leaving word of 1, which takes the user off the
    // other machines' lists without the 25 s wait.
    TransportRef<RecordingLink> listening(Listening());
    lobby->OnClose();
    ASSERT_EQ(listening->broadcasts.size(), 2u);
    EXPECT_EQ(GetU32(listening->broadcasts[1]->payload.Data() + kLanNameField), 1u);
    EXPECT_EQ(lobby->Listening(), nullptr) << "the close lets the sockets go";
}

TEST_F(LanLobbyTest, ChatNeedsItsNameAndIsBoundedByTheMessage) {
    auto* log = dynamic_cast<ContainerControl*>(
        Add(lobby.get(), "container 6 0 0 ((ctrLanChat 0 0 400 200 0 0 0 0 1 1 0 1)roomchatlog(15 2 2))"));
    ASSERT_NE(log, nullptr);
    ChatWindow* chat = dynamic_cast<ChatWindow*>(log->Element());
    ASSERT_NE(chat, nullptr);
    const int32_t before = chat->LineCount();
    // 31 bytes cannot even fill the 32-byte name field, so there is no text to show and no line is
    // added.
    Net(kLanLobbyChat, std::vector<uint8_t>(31, 'x'), Loopback(4));
    EXPECT_EQ(chat->LineCount(), before);
    EXPECT_TRUE(Logged("Ignoring invalid lan lobby chat msg"));
    // Neither part has a terminator: 32 name bytes are followed by three text bytes that end with
    // the message. The name is therefore cut to 31 characters and the text stops at the payload's
    // end. The "%s" shows that the text is not used as a format.
    std::vector<uint8_t> line(35, 'a');
    line[32] = '%', line[33] = 's', line[34] = '!';
    Net(kLanLobbyChat, line, Loopback(4));
    ASSERT_EQ(chat->LineCount(), before + 1);
    EXPECT_EQ(std::string(chat->LineAt(before)->name.Text()), std::string(31, 'a'));
    EXPECT_STREQ(chat->LineAt(before)->text.Text(), "%s!") << "cut at the end, shown as it came";

    const char typed[] = "hello";
    // The size counts the terminator, so "hello" is 6 bytes and the broadcast is the name field
    // plus 6.
    lobby->HandleMessage(kLanChatEntered, reinterpret_cast<uintptr_t>(typed), sizeof typed);
    ASSERT_EQ(Listening()->broadcasts.size(), 1u);
    const NetMessage& sent = *Listening()->broadcasts[0];
    EXPECT_EQ(sent.type, kLanLobbyChat);
    EXPECT_EQ(sent.payload.Size(), kLanNameField + 6);
    EXPECT_EQ(FieldText(sent.payload.Data(), kLanNameField), "Host");
    EXPECT_STREQ(reinterpret_cast<const char*>(sent.payload.Data() + kLanNameField), "hello");
}

TEST_F(LanLobbyTest, TheLansMessagesReachTheGameList) {
    Net(kSessionLanGameInfo, Advert("a"), Loopback(2));
    EXPECT_TRUE(Logged("Ignoring invalid game info broadcast msg")) << "no game list yet";
    GameListScreen* list = AddGameList();
    ASSERT_NE(list, nullptr);
    std::vector<uint8_t> shorter = Advert("a");
    // One byte short of a full advertisement is enough for it to be dropped without a row.
    shorter.pop_back();
    Net(kSessionLanGameInfo, shorter, Loopback(2));
    EXPECT_EQ(list->GameCount(), 0);
    Net(kSessionLanGameInfo, Advert("a"), Loopback(2));
    ASSERT_EQ(list->GameCount(), 1);
    // The answer carries a time stamp and the ping is the time elapsed since it. A stamp 30 ms in
    // the past gives a ping of 30.
    Net(kSessionServerPingResponse, Words({plat::timeGetTime() - 30}), Loopback(2));
    EXPECT_EQ(list->GameAt(0).ping, 30);
    Net(kSessionServerPingResponse, {1, 2, 3}, Loopback(2));
    EXPECT_TRUE(Logged("Ignoring invalid server ping response msg"));
    // This message has no payload, so the sender's address alone decides which game is removed.
    Net(kSessionLanGameClosed, {}, Loopback(3));
    EXPECT_EQ(list->GameCount(), 1) << "another host's game closed";
    Net(kSessionLanGameClosed, {}, Loopback(2));
    EXPECT_EQ(list->GameCount(), 0);
}

TEST_F(LanLobbyTest, AFullInfoAnswerOpensTheInfoScreenOnlyWhenItReads) {
    AddGameList();
    SelectedGame(2);
    lobby->HandleMessage(kLanGameInfo, 0, 0);
    ASSERT_EQ(links.Count(kMsgServerPingRequest), 1u) << "the information button asks the selected game's host";
    EXPECT_EQ(links.sent.back().address, Loopback(2));
    std::vector<uint8_t> answer(kFullInfoResponseHead, 0);
    // The player count is the last word of the head. With 5 there and nothing behind it, the
    // answer claims players it does not hold and must not open the screen. Setting it to 0 makes
    // the same bytes a complete answer.
    PutU32(answer.data() + kFullInfoResponseHead - 4, 5); // five players, none sent
    Net(kSessionFullGameInfoResponse, answer, Loopback(2));
    EXPECT_TRUE(lobbyServices.lines.empty()) << "its counts run past its end";
    PutU32(answer.data() + kFullInfoResponseHead - 4, 0);
    Net(kSessionFullGameInfoResponse, answer, Loopback(3));
    EXPECT_TRUE(lobbyServices.lines.empty()) << "from a host that is not listed";
    Net(kSessionFullGameInfoResponse, answer, Loopback(2));
    EXPECT_EQ(lobbyServices.lines, std::vector<std::string>{"run gameinfo.con"});
}

TEST_F(LanLobbyTest, AFailedJoinDropsTheGameACancelledOneKeepsItAndBothReopen) {
    AddGameList();
    SelectedGame(2);
    const size_t made = gMade.size();
    // The outcome is sent without a join under way, since only its effect on the list and the
    // transports matters. Cancelling adds one transport and keeps the game, and failing adds a
    // second and removes the selected game.
    lobby->HandleMessage(kJoinCancelled, 0, 0);
    EXPECT_EQ(lobby->GameList()->GameCount(), 1);
    EXPECT_EQ(gMade.size(), made + 1) << "a new listening transport";
    lobby->HandleMessage(kJoinFailed, 0, 0);
    EXPECT_EQ(lobby->GameList()->GameCount(), 0);
    EXPECT_EQ(gMade.size(), made + 2);
    EXPECT_EQ(lobby->Listening(), gMade.back().get());
}

TEST_F(LanLobbyTest, JoiningAsksForAPasswordAndRefusesAGameThatDoesNotMatch) {
    AddGameList();
    ListedGame* game = SelectedGame(2, true);
    lobby->HandleMessage(kLanJoin, 0, 0);
    EXPECT_EQ(lobbyServices.lines, std::vector<std::string>{"run lanpassword.con"});
    lobbyServices.lines.clear();
    // The match is checked both when joining and when the password comes back, so a game that
    // changes while the question is open is still refused. Both messages must therefore run no
    // script.
    game->setup->contentMismatch = 1;
    lobby->HandleMessage(kLanJoin, 0, 0);
    lobby->HandleMessage(kLanPasswordEntered, 0, 0);
    EXPECT_TRUE(lobbyServices.lines.empty()) << "a game that does not match is not joined";
    game->setup->contentMismatch = 0;
    lobby->HandleMessage(kLanPasswordEntered, 0, 0);
    EXPECT_EQ(lobbyServices.lines, std::vector<std::string>{"run lanconnect.con"}) << "no second question";
}

TEST_F(LanLobbyTest, AJoinThatSucceedsHandsBothTransportsToTheSession) {
    AddGameList();
    SelectedGame(2);
    auto* status = new LANJoinStatus(nullptr, GameSize{64, 64}, 0);
    std::unique_ptr<LANJoinStatus> owned(status);
    // Registered before the join, because the lobby looks for the status screen on top once it has
    // run this script.
    lobbyServices.opens["run lanconnect.con"] = status;
    lobby->HandleMessage(kLanJoin, 0, 0);
    ASSERT_NE(lobby->HostLink(), nullptr);
    // Both pointers are noted before the success message, since afterwards the lobby holds neither
    // and they can only be compared with the start record.
    NetTransport* listening = lobby->Listening();
    NetTransport* link = Link();
    lobby->HandleMessage(kJoinSucceeded, 0, 0);
    ASSERT_EQ(lobbyServices.events, (std::vector<uint32_t>{kEventPopPrompt, kEventSessionStart}));
    // Record 0 belongs to the second event, as popping the prompt posts no record of its own.
    auto* params = Record<SessionStartParams>(0);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->host, 0u);
    EXPECT_EQ(params->lan, 1u);
    EXPECT_EQ(params->firstLink.get(), listening);
    EXPECT_EQ(params->hostLink.get(), link);
    EXPECT_FALSE(params->secondLink);
    EXPECT_STREQ(params->gameName, "joinable");
    EXPECT_EQ(params->maxPlayers, 4u);
    EXPECT_STREQ(params->mapName, "") << "a joined machine takes the host's map";
    EXPECT_EQ(lobby->Listening(), nullptr);
    EXPECT_EQ(lobby->HostLink(), nullptr) << "the lobby keeps neither";
}

TEST_F(LanLobbyTest, HostingStartsTheSessionOnTheListeningTransport) {
    NetTransport* listening = lobby->Listening();
    uint8_t settings[kCreateGameRecordSize];
    WriteCreateGameRecord(settings, "Mine", "pw", "demo", kGameCoop, 5);
    // The create-game record travels as its address and size. The listening transport then becomes
    // firstLink, and hostLink stays empty because this machine is the host.
    lobby->HandleMessage(kLanHost, reinterpret_cast<uintptr_t>(settings), sizeof settings);
    ASSERT_EQ(lobbyServices.events, (std::vector<uint32_t>{kEventPopPrompt, kEventSessionStart}));
    auto* params = Record<SessionStartParams>(0);
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->host, 1u);
    EXPECT_EQ(params->lan, 1u);
    EXPECT_EQ(params->firstLink.get(), listening);
    EXPECT_FALSE(params->hostLink);
    EXPECT_STREQ(params->gameName, "Mine");
    EXPECT_STREQ(params->password, "pw");
    EXPECT_STREQ(params->mapName, "demo");
    EXPECT_EQ(params->maxPlayers, 5u);
    EXPECT_FALSE(careers.custom);
}

TEST_F(LanLobbyTest, ACareerThatCannotBeLoadedStopsTheHosting) {
    FakeSaves saves;
    // The list takes its rows while the control is being built, so the saves need to be installed
    // only around this call.
    SetFixedPromptGame(&saves);
    SpriteControl* control = Add(lobby.get(), "container 6 0 0 ((ListSavegames 100 100 300 200 0 0 0 0 1 1 0 1)"
                                              "savegamelist(Hel_11pt_gray_general_text:0 0 255:255 0 0))");
    SetFixedPromptGame(nullptr);
    auto* list = dynamic_cast<SavedCareerItemList*>(dynamic_cast<ContainerControl*>(control)->Element());
    ASSERT_NE(list, nullptr);
    const plat::Point first{list->X() + 5, list->Y() + 2};
    list->OnLButtonDown(&first);
    ASSERT_EQ(list->GetSelectedItemText(), "broken");
    // Choosing the saves list and confirming the row makes "broken" the career to host, in place
    // of the map in the settings.
    lobby->HandleMessage(kLanSavesClicked, 0, 0);
    lobby->HandleMessage(kLanConfirmCareer, 0, 0);
    careers.loads = false;
    uint8_t settings[kCreateGameRecordSize];
    WriteCreateGameRecord(settings, "Mine", "", "demo", kGameCoop, 5);
    lobby->HandleMessage(kLanHost, reinterpret_cast<uintptr_t>(settings), sizeof settings);
    EXPECT_TRUE(lobbyServices.events.empty());
    EXPECT_EQ(lobbyServices.prompts, std::vector<std::string>{LookupString("prompt_LoadCareerError")});
    careers.loads = true;
    // The failed attempt did not drop the confirmed career. Hosting again with the same settings
    // loads it, and its first mission replaces "demo".
    lobby->HandleMessage(kLanHost, reinterpret_cast<uintptr_t>(settings), sizeof settings);
    ASSERT_EQ(lobbyServices.events.size(), 2u);
    EXPECT_STREQ(Record<SessionStartParams>(0)->mapName, "careermap") << "the career's first mission";
    EXPECT_TRUE(careers.custom);
    lobby->HandleMessage(kLanCareersClicked, 0, 0);
    EXPECT_EQ(list->SelectedRow(), -1) << "choosing the other list clears this one";
    EXPECT_EQ(lobby->Mode(), LanLobby::CareerMode::kCareers);
}

TEST_F(LanLobbyTest, ThrowSocketsParksTheListeningTransportAndTheLink) {
    AddGameList();
    SelectedGame(2);
    // The join opens the link to the host, so there are two transports to park.
    lobby->HandleMessage(kLanJoin, 0, 0);
    NetTransport* listening = lobby->Listening();
    NetTransport* link = Link();
    ASSERT_NE(link, nullptr);
    PostPromptNotify(lobby.get(), kNotifyPromptCommand, "(throwsockets)");
    Deliver();
    EXPECT_EQ(lobby->Listening(), nullptr);
    ASSERT_TRUE(HasPendingTransports());
    // Parked transports come back in a different place than after a successful join: the link to
    // the host is in secondLink here, not in hostLink. Taking them also empties the store, so they
    // can be taken once.
    SessionStartParams record;
    TakePendingTransports(record);
    EXPECT_EQ(record.firstLink.get(), listening);
    EXPECT_EQ(record.secondLink.get(), link);
    EXPECT_FALSE(record.hostLink) << "the third is empty";
    EXPECT_FALSE(HasPendingTransports());
}

TEST_F(LanLobbyTest, EscapeGoesBackToTheMenus) {
    lobbyServices.setup.multiplayer = 1;
    // A result of 1 means the key was used. Leaving also clears the multiplayer setting and opens
    // the menu screen once.
    EXPECT_EQ(lobby->OnKeyDown(plat::VK_ESCAPE, 0), 1);
    EXPECT_EQ(lobbyServices.events, std::vector<uint32_t>{kEventPopPrompt});
    EXPECT_EQ(lobbyServices.setup.multiplayer, 0);
    EXPECT_EQ(careers.menus, 1);
}

} // namespace

// The online games screen on the program's lobby client with the loopback
// service running: the buttons that follow the selection, joining a listed
// game (refused, with a password, through the join-game status screen),
// hosting by the reachability test's state, and the session records of a
// hosted and a joined game, which go to the hub as owned records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OnlineScreensSupport.h"
#include "game/entity/NetSetup.h"
#include "net/lobby/GameListScreen.h"
#include "net/lobby/GameStatusScreens.h"
#include "net/lobby/QenCareerLobby.h"
#include "net/lobby/QenGamesScreen.h"
#include "net/lobby/QenSocket.h"
#include "ui/prompts/CreateGamePrompt.h"
#include "ui/prompts/GameInfoPrompt.h"
#include "ui/prompts/PasswordPrompt.h"
#include "ui/prompts/TextControl.h"

namespace {

using namespace online_screens;

// The game list's description in Open() uses this name three times, and SetUp hands the same name
// to UseGeneratedFont before a list is built. Keep both uses on this constant, or the list would
// ask for a font the fixture did not set up.
constexpr const char* kFont = "Hel_11pt_gray_general_text";
constexpr const char* kJoinButton =
    "button 6 0 0 ((btnQenCallupJoin 100 484 220 520 255 0 255 btn_lan_join 1 3 0 1)16301 0 0 (0) (0) (0) (Click) "
    "(Rollover))";
constexpr const char* kInfoButton =
    "button 6 0 0 ((btnQenCallupInfo 230 484 350 520 255 0 255 btn_lan_info 1 3 0 1)16303 0 0 (0) (0) (0) (Click) "
    "(Rollover))";
constexpr const char* kPingButton =
    "button 6 0 0 ((btnQenCallupPing 360 484 480 520 255 0 255 btn_qen_ping 1 3 0 1)16304 0 0 (0) (0) (0) (Click) "
    "(Rollover))";

// Each test opens the screen with Open(), fills its list through List(), and drives it either by
// calling HandleMessage directly or by posting to it. What is posted takes effect only in
// Deliver(), so checks on the hub or on posted commands come after that call.
class GamesScreen : public OnlineScreens {
protected:
    void SetUp() override {
        OnlineScreens::SetUp();
        UseGeneratedFont(kFont);
        // The makers are looked up by the whole command line, so the key must match the text the
        // screen runs, character for character. Each one builds the real screen class, because the
        // tests find pushed screens again by type through screens.Pushed.
        screens.makers["run qenjoingamestatus.con"] = [] {
            return new lobby::QenJoinGameStatus(nullptr, GameSize{64, 64}, 0);
        };
        screens.makers["run lanpassword.con"] = [] { return new PasswordPrompt(nullptr, GameSize{64, 64}, 0); };
        screens.makers["run gameinfo.con"] = [] { return new GameInfoPrompt(nullptr, GameSize{64, 64}, 0); };
        screens.makers["run qencreategame.con"] = [] { return new QenCreateGame(nullptr, GameSize{64, 64}, 0); };
        screens.makers["run qencareer.con"] = [] {
            return new lobby::QenLobbyCareerPrompt(nullptr, GameSize{64, 64}, 0);
        };
    }
    lobby::QenLobbyGamesPrompt* Open() {
        const std::string list = std::string("container 6 0 0 ((ctrQenCallupLst 100 100 676 300 0 0 0 0 1 1 0 1)"
                                             "qengamelist(") +
                                 kFont + " " + kFont + " " + kFont + ":40 64 112:152 200 248:4:2:name,160;scene,96))";
        auto* games = Push<lobby::QenLobbyGamesPrompt>({list.c_str(), kJoinButton, kInfoButton, kPingButton});
        // This routes the screen's session record to the hub under kHubStartSession, the code
        // Prepared() waits for.
        games->SetHubOwner(hub, lobby::kHubStartSession);
        return games;
    }
    // A listed game from the host at 127.0.0.N, ready to join unless told otherwise.
    ListedGame* List(GameListScreen& list, uint32_t n, const char* name, const char* map = "demo") {
        GameSetup host;
        host.gameName.Assign(name);
        host.mapName.Assign(map);
        host.gameType = kGameCoop;
        host.maxPlayers = 6;
        std::vector<uint8_t> record(kShortGameInfoSize);
        host.BuildGameInfo(record.data());
        list.OnShortGameInfo(record.data(), kShortGameInfoSize, Loopback(n), 0, 0);
        ListedGame* game = list.FindByAddress(Loopback(n));
        if (!game) return nullptr;
        std::vector<uint8_t> mods(kModInfoHeaderSize, 0);
        // The answer carries the entry's own modRequestId at offset 0, which ties it to the
        // request made for this game.
        PutU32(mods.data(), static_cast<uint32_t>(game->setup->modRequestId));
        PutU32(mods.data() + 16, 1);
        list.OnModInfoResponse(mods.data(), static_cast<uint32_t>(mods.size()), Loopback(n));
        // Set by hand so that a listed game starts out joinable whatever the mod comparison gave.
        // A test that wants a mismatch must set it after List() returns.
        game->setup->contentMismatch = 0;
        return game;
    }
    // Selects by a real click, two pixels inside the row: row 1 is hit one line height plus 2
    // below the list's top. The assertion ends only this helper, not the calling test, though the
    // test is still marked as failed.
    void Select(GameListScreen& list, int32_t row) {
        const plat::Point at{list.X() + 2, list.Y() + row * list.LineHeight() + 2};
        list.OnLButtonDown(&at);
        ASSERT_EQ(list.SelectedIndex(), row);
    }
    size_t Joins() const { return screens.Pushed<lobby::QenJoinGameStatus>().size(); }
    // The record of the hub's only 16007, taken as the hub takes it.
    std::unique_ptr<SessionStartParams> Prepared() {
        std::unique_ptr<SessionStartParams> taken;
        hub->onMessage = [&](uint32_t code, uintptr_t a, uintptr_t b) {
            if (code == lobby::kHubStartSession) taken = lobby::TakeSessionRecord(a, b);
        };
        Deliver();
        // The handler refers to the local variable above, so it must be gone before this function
        // returns.
        hub->onMessage = nullptr;
        return taken;
    }
};

TEST_F(GamesScreen, JoinAndInfoFollowTheSelectionWithinAFrame) {
    lobby::QenLobbyGamesPrompt* games = Open();
    ASSERT_NE(games->GameList(), nullptr);
    // The buttons are brought in line with the selection in Update(), so the test runs it by hand
    // before reading their state, here and again after the click.
    games->Update();
    EXPECT_FALSE(games->JoinButton()->IsEnabled());
    EXPECT_FALSE(games->InfoButton()->IsEnabled());
    EXPECT_TRUE(games->PingButton()->IsEnabled()) << "ping is left alone";
    ASSERT_NE(List(*games->GameList(), 5, "Night shift"), nullptr);
    Select(*games->GameList(), 0);
    games->Update();
    EXPECT_TRUE(games->JoinButton()->IsEnabled());
    EXPECT_TRUE(games->InfoButton()->IsEnabled());
}

TEST_F(GamesScreen, JoiningRefusesWhatCannotBePlayedAndAsksForAPassword) {
    const struct {
        const char* name;
        int32_t mismatch, inProgress, password;
        size_t joins;
        bool asksPassword;
    } cases[] = {
        {"open", 0, 0, 0, 1, false},
        {"other mods", 1, 0, 0, 0, false},
        {"running", 0, 1, 0, 0, false},
        {"locked", 0, 0, 1, 0, true},
    };
    // Each pass opens a new screen and clears the recorded screens and lines first, so the
    // expected join counts are per case and not running totals.
    for (const auto& c : cases) {
        screens.pushed.clear();
        screens.lines.clear();
        lobby::QenLobbyGamesPrompt* games = Open();
        ListedGame* game = List(*games->GameList(), 7, c.name);
        ASSERT_NE(game, nullptr);
        Select(*games->GameList(), 0);
        // The flags are written to the listed entry itself after the click, so the refusal has to
        // come from what the entry says when the join message arrives, not from what it said when
        // it was selected.
        game->setup->contentMismatch = c.mismatch;
        game->setup->inProgress = c.inProgress;
        game->setup->passwordRequired = c.password;
        games->HandleMessage(lobby::kGamesJoin, 0, 0);
        EXPECT_EQ(Joins(), c.joins) << c.name;
        // A refused join may run no line at all, so emptiness is tested before the last line is
        // read. For "open" the last line is the join status screen's, which makes the left side
        // false as expected.
        EXPECT_EQ(!screens.lines.empty() && screens.lines.back() == "run lanpassword.con", c.asksPassword) << c.name;
        if (c.joins) {
            EXPECT_EQ(screens.lines.back(), "run qenjoingamestatus.con");
            EXPECT_STREQ(client->TheGameRoom()->Password(), "") << "no password";
        }
        fake->stack.Pop(false);
    }
}

TEST_F(GamesScreen, APasswordGameJoinsWithTheEnteredPasswordAndCancellingChangesNothing) {
    lobby::QenLobbyGamesPrompt* games = Open();
    ListedGame* game = List(*games->GameList(), 9, "Vault");
    game->setup->passwordRequired = 1;
    Select(*games->GameList(), 0);
    games->HandleMessage(lobby::kGamesJoin, 0, 0);
    auto prompts = screens.Pushed<PasswordPrompt>();
    ASSERT_EQ(prompts.size(), 1u);
    // Cancel.
    prompts[0]->HandleMessage(kPasswordCancel, 0, 0);
    // Anything the cancelled prompt posted is delivered before the counts are read; without this a
    // join still waiting in the queue would go unnoticed.
    Deliver();
    EXPECT_EQ(Joins(), 0u);
    EXPECT_TRUE(hub->codes.empty());

    // The same screen and selection are used again, which shows that cancelling left them usable.
    // The first prompt stays in the record, so the new one is the second entry.
    games->HandleMessage(lobby::kGamesJoin, 0, 0);
    prompts = screens.Pushed<PasswordPrompt>();
    ASSERT_EQ(prompts.size(), 2u);
    // The maker builds the prompt without controls, so the password field is added here under the
    // name by which it is looked up below.
    ASSERT_NE(Add(prompts[1], "edittext 6 0 0 (((txtPassword 240 262 560 288 24 32 48 0 1 1 0 1)"
                              "hel_11pt_gray_general_text () 0 4 4 1)0 31)"),
              nullptr);
    auto* field = dynamic_cast<EditTextControl*>(prompts[1]->FindControl("txtPassword"));
    const std::string typed = "s3cret";
    std::copy(typed.begin(), typed.end() + 1, field->buffer.begin());
    prompts[1]->Submit();
    Deliver();
    EXPECT_EQ(Joins(), 1u);
    EXPECT_STREQ(client->TheGameRoom()->Password(), "s3cret") << "the game room joins with it";
}

// Untested gives a notice and no create screen, blocked gives both, and reachable gives the create
// screen alone.
TEST_F(GamesScreen, HostingFollowsTheReachabilityTest) {
    const struct {
        int32_t state;
        bool createScreen;
        std::vector<std::string> notices;
    } cases[] = {
        {lobby::kFirewallUntested, false, {LookupString("FirewallCheckPending")}},
        {lobby::kFirewallBlocked, true, {LookupString("FirewallWarning")}},
        {lobby::kFirewallReachable, true, {}},
    };
    for (const auto& c : cases) {
        gNotices.clear();
        screens.lines.clear();
        screens.pushed.clear();
        // The top screen is examined below, so the one left from the previous pass must not be
        // mistaken for this pass's warning.
        screens.top = nullptr;
        // The state is set through a free function, not on the screen, so each case sets it before
        // opening and posting the request.
        lobby::SetQenFirewallState(c.state);
        lobby::QenLobbyGamesPrompt* games = Open();
        PostPromptNotify(games, lobby::kGamesCreate, "run qencreategame.con");
        Deliver();
        const auto created = screens.Pushed<QenCreateGame>();
        EXPECT_EQ(created.size(), c.createScreen ? 1u : 0u) << c.state;
        std::vector<std::string> notices;
        for (const ShownNotice& n : gNotices) {
            notices.push_back(n.text);
            EXPECT_EQ(n.font, "Hel_12pt_blue");
            EXPECT_EQ(n.owner, nullptr);
            EXPECT_EQ(n.code, kPromptOkayCode);
        }
        EXPECT_EQ(notices, c.notices) << c.state;
        // Only the blocked case has both a create screen and a notice, so only there does the
        // order of the two matter.
        if (c.createScreen && !c.notices.empty()) {
            EXPECT_NE(dynamic_cast<OkayPrompt*>(screens.top), nullptr) << "the warning lies over the create screen";
        }
        fake->stack.Pop(false);
    }
}

TEST_F(GamesScreen, AHostedGameStartsWithOneGroupSocketAndTheBlocksTextsCut) {
    // Both flags start at 1 so that the zeros checked later prove that hosting clears them.
    screens.setup.singlePlayerMode = 1;
    screens.setup.careerGame = 1;
    lobby::QenLobbyGamesPrompt* games = Open();
    uint8_t block[kCreateGameRecordSize];
    // Filling the block with a letter leaves no text in it terminated, so the reader has to cut
    // each one by its own limit. The expected lengths 63, 31 and 31, each with a terminator, add
    // up to 64 + 32 + 32 = 128, the offset where the game type is written. The two numbers go in
    // after the fill, which would otherwise overwrite them.
    std::memset(block, 'x', sizeof block);
    PutU32(block + 128, kGameFreeForAll);
    PutU32(block + 132, 8);
    games->HandleMessage(lobby::kGamesHosted, reinterpret_cast<uintptr_t>(block), sizeof block);
    // Checked before Prepared() because the event is raised within the handler itself, while the
    // record for the hub still waits for delivery.
    EXPECT_EQ(screens.events, std::vector<uint32_t>{7});
    std::unique_ptr<SessionStartParams> params = Prepared();
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(screens.setup.singlePlayerMode, 0);
    EXPECT_EQ(screens.setup.careerGame, 0);
    EXPECT_EQ(params->host, 1u);
    // One sum checks three unsigned flags: it is zero when all of them are.
    EXPECT_EQ(params->lan + params->singlePlayer + params->returning, 0u);
    auto* socket = dynamic_cast<lobby::QenSocket*>(params->firstLink.get());
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->SendToId(), 0) << "to the whole group";
    EXPECT_EQ(socket->Room(), client->TheGameRoom());
    EXPECT_FALSE(params->secondLink);
    EXPECT_FALSE(params->hostLink);
    EXPECT_EQ(std::string(params->gameName), std::string(63, 'x'));
    EXPECT_EQ(std::string(params->password), std::string(31, 'x'));
    EXPECT_EQ(std::string(params->mapName), std::string(31, 'x'));
    EXPECT_EQ(params->gameType, static_cast<uint32_t>(kGameFreeForAll));
    EXPECT_EQ(params->maxPlayers, 8u);
}

TEST_F(GamesScreen, AJoinedGameTakesBothSocketsAndTheListedMap) {
    lobby::QenLobbyGamesPrompt* games = Open();
    ListedGame* game = List(*games->GameList(), 3, "Dock watch", "harbour");
    Select(*games->GameList(), 0);
    // The raw pointers are kept only for comparison. Adopt() below takes over the reference each
    // socket was created with and adds none, so the test owns nothing afterwards and must not
    // release them.
    auto* host = new lobby::QenSocket(client->TheGameRoom(), client);
    host->Open(4);
    auto* group = new lobby::QenSocket(client->TheGameRoom(), client);
    group->Open(0);
    // The status screen's success hands over one reference on each.
    auto sockets = std::make_unique<lobby::JoinedGameSockets>();
    sockets->toHost = TransportRef<lobby::QenSocket>::Adopt(host);
    sockets->toGroup = TransportRef<lobby::QenSocket>::Adopt(group);
    lobby::PostOwnedRecord(PromptOwner::Of(games), lobby::kGamesJoined, std::move(sockets),
                           sizeof(lobby::JoinedGameSockets));
    // The join message was posted, not called, so this delivery carries both steps: the sockets to
    // the screen, then the session record to the hub. That is why the event is checked after it
    // here.
    std::unique_ptr<SessionStartParams> params = Prepared();
    EXPECT_EQ(screens.events, std::vector<uint32_t>{7});
    ASSERT_NE(params, nullptr);
    EXPECT_EQ(params->host, 0u);
    EXPECT_EQ(params->hostLink.get(), host);
    EXPECT_EQ(params->firstLink.get(), group);
    EXPECT_FALSE(params->secondLink);
    EXPECT_STREQ(params->gameName, "Dock watch");
    EXPECT_STREQ(params->mapName, "harbour") << "the set-up screen picks the map's music by it";
    EXPECT_EQ(params->maxPlayers, static_cast<uint32_t>(game->setup->maxPlayers));
    // The one reference left is params->hostLink. Had the delivered sockets record kept its own,
    // the count would be 2.
    EXPECT_EQ(host->RefCount(), 1) << "the record let its references go";
    // 16310 without the sockets, or with a plain copied block of their size, is no join.
    hub->codes.clear();
    screens.events.clear();
    games->HandleMessage(lobby::kGamesJoined, 0, 0);
    const uint8_t copied[sizeof(lobby::JoinedGameSockets)] = {};
    PromptOwner::Of(games).Post(lobby::kGamesJoined, copied, sizeof copied);
    Deliver();
    EXPECT_TRUE(screens.events.empty());
    EXPECT_TRUE(hub->codes.empty());
}

TEST_F(GamesScreen, AnUndeliveredRecordReleasesItsSockets) {
    auto* group = new lobby::QenSocket(client->TheGameRoom(), client);
    auto params = std::make_unique<SessionStartParams>();
    // Unlike Adopt(), this constructor adds a reference, so the count is now 2: the test's own and
    // the record's.
    params->firstLink = TransportRef<NetTransport>(group);
    PromptOwner gone;
    {
        // The owner lives only in this block, so the handle taken from it outlives it and the
        // record is then posted to a receiver that no longer exists.
        BlockRecorder owner;
        gone = PromptOwner::Of(&owner);
    }
    lobby::PostOwnedRecord(gone, lobby::kHubStartSession, std::move(params), sizeof(SessionStartParams));
    Deliver();
    // Release() gives the count that remains. A record that was dropped without being destroyed
    // would leave 1 here.
    EXPECT_EQ(group->Release(), 0) << "only the test's reference was left";
}

TEST_F(GamesScreen, PingAndInfoActOnTheListedGames) {
    lobby::QenLobbyGamesPrompt* games = Open();
    List(*games->GameList(), 11, "Alpha");
    List(*games->GameList(), 12, "Bravo");
    games->HandleMessage(lobby::kGamesInfo, 0, 0);
    EXPECT_TRUE(screens.Pushed<GameInfoPrompt>().empty()) << "nothing selected";
    games->HandleMessage(lobby::kGamesPing, 0, 0);
    // Pinging does not depend on the selection: with nothing selected, the two listed hosts give
    // one link attempt each.
    EXPECT_EQ(screens.linkAttempts, 2) << "every host pinged";
    Select(*games->GameList(), 1);
    games->HandleMessage(lobby::kGamesInfo, 0, 0);
    EXPECT_EQ(screens.Pushed<GameInfoPrompt>().size(), 1u);
}

TEST_F(GamesScreen, CareerRunsItsLineOrTheDefaultAndAimsTheCareerScreenAtTheHub) {
    lobby::QenLobbyGamesPrompt* games = Open();
    // A text of "0" counts as no line given, just like a missing text, and both fall back to the
    // default.
    const struct {
        const char* text; // null: no text
        const char* line;
    } cases[] = {
        {nullptr, "run qencareer.con"}, {"0", "run qencareer.con"}, {"run qencareer.con", "run qencareer.con"}};
    for (const auto& c : cases) {
        // Only the lines are cleared, so each pass must run exactly one, while the career screens
        // of all passes stay recorded for the check after the loop.
        screens.lines.clear();
        if (c.text)
            PostPromptNotify(games, lobby::kGamesCareer, c.text);
        else
            PromptOwner::Of(games).Post(lobby::kGamesCareer);
        Deliver();
        EXPECT_EQ(screens.lines, std::vector<std::string>{c.line});
    }
    // The career screen's Back reaches the hub->
    auto careers = screens.Pushed<lobby::QenLobbyCareerPrompt>();
    ASSERT_FALSE(careers.empty());
    careers.back()->HandleMessage(lobby::kCareerBack, 0, 0);
    Deliver();
    // The hub's codes were never cleared in this test, so this also shows that opening the career
    // screens sent the hub nothing.
    EXPECT_EQ(hub->codes, std::vector<uint32_t>{lobby::kHubHostedGames});
}

TEST_F(GamesScreen, TheHubsGamesShowInTheListUntilTheScreenCloses) {
    lobby::QenLobbyGamesPrompt* games = Open();
    games->AttachHostedGames(*chat);
    EXPECT_EQ(chat->GameBrowser(), games->GameList());
    // The chat refers to a list that belongs to this screen, so closing the screen has to detach
    // it, or the chat would go on using a list whose screen is gone.
    fake->stack.Pop(false);
    EXPECT_EQ(chat->GameBrowser(), nullptr);
}

} // namespace

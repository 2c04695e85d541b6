// The mission set-up screen: its tags and backgrounds, readiness and sync, leaving, the loadout pages and the
// team checks and start, over a session without the game.
#include "net/lobby/OpsPrompt.h"
#include "SessionTestSupport.h"
#include "game/app/GameApp.h"
#include "game/app/Prompts.h"
#include "game/data/ChatWindow.h"
#include "game/data/GameTables.h"
#include "game/data/GunDataTable.h"
#include "game/data/StringLookup.h"
#include "game/entity/NetSocketErrors.h"
#include "ui/prompts/ContainerControl.h"
#include "ui/prompts/PromptFactory.h"
#include "ui/prompts/TextControl.h"

#include <algorithm>
#include <filesystem>

namespace session_test {
namespace {

class OpsPromptTest : public SessionTest {
protected:
    // The order matters: the screen goes first, then the global table pointer is cleared, and the
    // tables are freed last, so neither the screen nor the global is left pointing at freed
    // tables.
    void TearDown() override {
        session.reset();
        SetGameTables(nullptr);
        tables.reset();
        SessionTest::TearDown();
    }
    // With 1 the machine hosts and a local player exists after the start. With 0 it has joined,
    // and the tests that need a local player seat one before calling this.
    OpsPrompt* Ops(uint32_t host) { return Start<OpsPrompt>(host); }
    // The shipped guns, models and camouflages, for the loadout setters that read them.
    void UseTables() {
        // The data files are made available before GameTables is constructed, and the tables are
        // published through the global pointer after that.
        for (const auto& entry : std::filesystem::directory_iterator(VESK_DATA_DIR))
            if (entry.path().extension() == ".dat") UseBuilt(entry.path().filename().string());
        tables = std::make_unique<GameTables>();
        SetGameTables(tables.get());
    }
    // The change mask is a 16-bit value that sits behind a four-byte head and the full game
    // record. The tests that build an update by hand write it at the same offset.
    static uint16_t MaskOf(const NetMessage& update) { return GetU16(update.payload.Data() + 4 + kFullGameInfoSize); }
    // A player on the slot; the local one (the host's own record has client id 0).
    PlayerInfo* Seat(const char* name, int32_t clientId, int32_t slot, bool local = false, bool computer = false) {
        // Adds a record to the setup, which holds it from then on, and keeps the roster and both
        // player counts in step with the list. Client id -1 is what the tests give computer
        // players that have no id yet.
        auto* player = new PlayerInfo;
        player->Set(name, clientId, slot, 0, 0, 0, 0, 0, local ? 1 : 0);
        player->computer = computer ? 1 : 0;
        services.setup.AddPlayer(player);
        // A roster entry is the record's index in the player list, not its client id. The index is
        // the size less one once the record is appended: the second player seated gets entry 1.
        services.setup.roster[slot] = services.setup.GetPlayerListSize() - 1;
        services.setup.playerCount = services.setup.GetPlayerListSize();
        services.setup.computerPlayerCount += computer ? 1 : 0;
        return player;
    }
    SpriteControl* Control(OpsPrompt* ops, const char* name, const char* kind = "button") {
        // Builds a control's script line. The last number of the inner group is the active flag,
        // set to 1 here; a control with 0 there is not touched by the tag rules.
        std::string line = std::string(kind) + " 6 0 0 ((" + name + " 0 0 10 10 255 0 255 0 1 1 0 1)";
        // What follows the inner group depends on the kind of control, so each kind gets its own
        // tail. A kind other than "pulldownmenu" or "text" gets the button's, so a new kind with
        // other fields needs a branch here.
        line += std::string(kind) == "pulldownmenu" ? "3 (x) none 1 0 a b c 0 0)"
                : std::string(kind) == "text"       ? "default_font (x) 0 0 0)"
                                                    : "0 0 0 (0) (0) (0) (Click) (Rollover))";
        return Add(ops, line.c_str());
    }
    // Finds a record by address and gives its list index, the form SelectPlayer and SetSlot take,
    // or -1 when the record is not in the list.
    int32_t Index(const PlayerInfo* player) const {
        for (int32_t i = 0; i < services.setup.GetPlayerListSize(); ++i)
            if (services.setup.PlayerAt(i) == player) return i;
        return -1;
    }
    std::unique_ptr<GameTables> tables;
};

// Tags -----------------------------------------------------------------------

TEST(OpsTags, TheFirstTagWhoseConditionHoldsDecides) {
    // Both contexts keep the default game type and differ in the host flag alone, so a result that
    // changes between two rows of the same name comes from that flag. The "HOSTONLY" row shows
    // that tags are matched by case: on a joined machine the lower-case tag would decide.
    OpsTagContext joined;
    joined.host = 0;
    OpsTagContext host = joined;
    host.host = 1;
    const struct {
        const char* name;
        const OpsTagContext& context;
        bool decides;
    } cases[] = {
        {"btn_hostonly_Start", joined, true},
        {"btn_hostonly_Start", host, false},
        {"btn_clientonly", host, true},
        // "cooponly" holds not in co-op, so the search goes on to "hostonly".
        {"cooponly_hostonly", joined, true},
        {"cooponly_hostonly", host, false},
        {"btnPlain", joined, false},
        {"HOSTONLY", joined, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpsTagDecides(c.name, c.context), c.decides) << c.name << " host " << c.context.host;
}

// Scenario index -2 gives kind 0, -1 gives 1, and an ordinary index such as 5 gives 2. The
// background comes from the page name and the game type together. Type 7 falls back to the co-op
// picture on "LanOpsMap", and the page's prefix is accepted as "MC" or "mc".
TEST(OpsTags, ScenarioKindsAndBackgrounds) {
    EXPECT_EQ(OpsScenarioKind(-2), 0);
    EXPECT_EQ(OpsScenarioKind(-1), 1);
    EXPECT_EQ(OpsScenarioKind(5), 2);
    const struct {
        const char* prompt;
        int32_t type;
        const char* background;
    } cases[] = {
        {"LanOpsOps", 2, "V2_Ops-TDM_background"}, {"MCOpsGear2", 3, "MC_Weap_DM_background"},
        {"MCOpsGear", 1, "MC_Gear_DM_background"}, {"LanOpsGear", -1, "Gear-COOP_background"},
        {"LanOpsMap", 7, "Map-COOP_background"},   {"mcOpsOps", 7, "MC_Element_DM_back"},
    };
    for (const auto& c : cases) EXPECT_STREQ(OpsPageBackground(c.prompt, c.type), c.background) << c.prompt;
    EXPECT_EQ(OpsPageBackground("LanOpschat", 0), nullptr) << "any other name keeps its own";
}

TEST_F(OpsPromptTest, OnAJoinedMachineHostOnlyControlsHideOrOnlyDisable) {
    // The local player is seated on slot 1 before the start, which is why the tag context reports
    // element 1 at the end.
    Seat("me", 1, 1, true);
    auto* ops = Ops(0);
    // A plain "hostonly" tag both hides and disables the control on a joined machine. With
    // "disable" in the name it stays visible and merely stops responding.
    SpriteControl* hidden = Control(ops, "btn_hostonly_Go");
    SpriteControl* disabled = Control(ops, "btn_hostonly_disable_Go");
    SpriteControl* clientDisabled = Control(ops, "btn_clientdisable");
    SpriteControl* inactive = Add(ops, "button 6 0 0 ((btn_hostonly_x 0 0 10 10 255 0 255 0 1 1 0 0)0 0 0 (0) (0) "
                                       "(0) (Click) (Rollover))");
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_FALSE(hidden->IsEnabled());
    EXPECT_TRUE(disabled->IsVisible());
    EXPECT_FALSE(disabled->IsEnabled());
    EXPECT_TRUE(clientDisabled->IsVisible());
    EXPECT_FALSE(clientDisabled->IsEnabled());
    EXPECT_TRUE(inactive->IsVisible()) << "a control with its active flag clear is untouched";
    EXPECT_EQ(ops->TagContext().localElement, 1);
}

TEST_F(OpsPromptTest, TheSaveButtonFollowsTheCustomCareer) {
    auto* ops = Ops(1);
    SpriteControl* save = Control(ops, "SaveCareerButton");
    EXPECT_FALSE(save->IsVisible()) << "outside a custom career";
    services.customCampaign = true;
    services.campaignPastFirst = false;
    // The second control is added while the career is still on its first mission, and the refresh
    // then applies the rules again to the controls already on the page.
    SpriteControl* subtype = Control(ops, "pull_Subtype");
    ops->RefreshControls(nullptr);
    EXPECT_FALSE(save->IsEnabled());
    EXPECT_FALSE(subtype->IsEnabled());
    // The button was disabled by the refresh before, so this one has to bring it back. A refresh
    // that could only switch controls off would fail here.
    services.campaignPastFirst = true;
    ops->RefreshControls(nullptr);
    EXPECT_TRUE(save->IsEnabled()) << "left as it is past the first mission";
}

// Create and the screen script ---------------------------------------------------

TEST_F(OpsPromptTest, ASecondCreateKeepsTheSessionAndClearsTheControls) {
    auto* ops = Ops(1);
    Control(ops, "btnOld");
    // Adds a chat container of the given kind and returns it, or null when the result is not a
    // container.
    const auto chat = [&](const char* kind) {
        const std::string line = std::string("container 6 0 0 ((c 0 0 200 100 0 0 0 0 1 1 0 1)") + kind + "(15 2 2))";
        return dynamic_cast<ContainerControl*>(Add(ops, line.c_str()));
    };
    ContainerControl* sessionView = chat("gamechatlog");
    ContainerControl* lobbyView = chat("roomchatlog");
    ASSERT_TRUE(sessionView && lobbyView);
    ChatWindow* sessionChat = ChatWindow::FindShared(false);
    ChatWindow* lobbyChat = ChatWindow::FindShared(true);
    ASSERT_TRUE(sessionChat && lobbyChat);
    // One line goes into each conversation before the page changes, and a further one into the
    // session's afterwards. The counts of 2 and 1 show that the old lines survive and that the two
    // conversations stay apart.
    sessionChat->AddLine("a", "before", 0, 0);
    lobbyChat->AddLine("b", "before", 0, 0);

    // The return value is the same object: a Create while a session screen exists reuses it, swaps
    // the background and empties the controls, so pointers to the old controls are dead after this
    // line.
    EXPECT_EQ(OpsPrompt::Create("Gear-COOP_background", GameSize{64, 64}, 0), ops);
    EXPECT_EQ(ops->ControlCount(), 0);
    EXPECT_TRUE(ops->Started());
    EXPECT_EQ(ops->FirstLink(), firstLink) << "the session is intact";
    EXPECT_STREQ(ops->backgroundName.Text(), "Gear-COOP_background");
    // Both conversations outlived their containers and wait for the next page's.
    EXPECT_EQ(ChatWindow::FindShared(false), sessionChat);
    EXPECT_EQ(ChatWindow::FindShared(true), lobbyChat);
    sessionChat->AddLine("a", "between", 0, 0);
    EXPECT_EQ(sessionChat->LineCount(), 2);
    EXPECT_EQ(lobbyChat->LineCount(), 1);
    // New containers on the next page pick up the waiting windows instead of making their own.
    EXPECT_EQ(chat("gamechatlog")->Element(), sessionChat);
    EXPECT_EQ(chat("roomchatlog")->Element(), lobbyChat);
    // The shared windows outlive their containers, so they have to be freed by hand. The screen
    // and its containers go first, since the containers still refer to them.
    session.reset();
    ChatWindow::DeleteShared();
}

// Timeframes 0 and 2 play the night track, while 1 and a map without an entry play the day track.
// The music entry is keyed by the screen's address, the same address that the destructor posts
// when the entry is to be dropped.
TEST_F(OpsPromptTest, TheStartingSessionPlaysDayOrNightMusic) {
    struct Case {
        int32_t timeframe; // -1: the map has no entry
        const char* track;
    } cases[] = {{2, "BriefingNight"}, {0, "BriefingNight"}, {1, "BriefingDay"}, {-1, "BriefingDay"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timeframe);
        services.timeframes.clear();
        if (c.timeframe != -1) services.timeframes["demo"] = c.timeframe;
        services.music.clear();
        auto* ops = Ops(1);
        ASSERT_FALSE(services.music.empty());
        EXPECT_EQ(services.music.back().track, c.track);
        EXPECT_EQ(services.music.back().key, ops);
        session.reset();
    }
}

// Goes through the choice of script one setting at a time: a LAN game, an online game whose rooms
// are not registered, and a single-player host. Single-player mode outweighs the LAN flag, which
// is still 0 in the last run.
TEST_F(OpsPromptTest, TheScriptFollowsTheKindOfGameAndASinglePlayerHostFillsItsElement) {
    SessionStartParams params;
    params.host = 1;
    params.lan = 1;
    SetSessionStartParams(&params);
    RunOpsScreenScript();
    EXPECT_EQ(services.lines.back(), "run LanOpsOps.con");
    params.lan = 0;
    SetSessionStartParams(&params);
    RunOpsScreenScript();
    EXPECT_EQ(services.lines.back(), "run LanOpsOps.con") << "online without registered rooms";

    GameSetup& setup = services.setup;
    setup.singlePlayerMode = 1;
    setup.gameType = kGameTeamDeathmatch;
    Seat("me", 0, 0, true);
    // Runs after the host is seated and starts at slot 1, so the host's own entry on slot 0 is
    // kept.
    for (int32_t slot = 1; slot < kRosterSlots; ++slot) setup.roster[slot] = kSlotOpen;
    setup.roster[3] = kSlotClosed;
    // Slots 3 and 5 are both closed but end differently. Slot 5 is the leading slot of element 2,
    // and in team deathmatch it is given a computer player all the same, while slot 3 stays
    // closed.
    setup.roster[5] = kSlotClosed;
    SetSessionStartParams(&params);
    RunOpsScreenScript();
    EXPECT_EQ(services.lines.back(), "run MCOpsOps.con");
    // The slot must hold a real record, not just the mark for a computer player, for this to be
    // true.
    auto computerOn = [&](int32_t slot) {
        const PlayerInfo* player = setup.FindPlayerBySlot(slot);
        return player && player->computer;
    };
    EXPECT_TRUE(computerOn(1));
    EXPECT_EQ(setup.roster[3], kSlotClosed) << "only open slots outside a custom career";
    EXPECT_TRUE(computerOn(5)) << "the closed slot 5 in team deathmatch";
}

// Slots 1 to 3 are empty in three different ways: open, closed, and marked for a computer player
// without a record. A fresh visit fills all three; a returning one leaves them alone, so the
// career's own choices are not overwritten.
TEST_F(OpsPromptTest, InACustomCareerTheSinglePlayerHostFillsEveryEmptySlotOfItsElement) {
    for (int32_t returning : {0, 1}) {
        SCOPED_TRACE(returning);
        GameSetup& setup = services.setup;
        // The second pass needs a clean roster, because the first one leaves three extra computer
        // players behind.
        setup.Reset();
        services.customCampaign = true;
        setup.singlePlayerMode = 1;
        setup.gameType = kGameTeamDeathmatch;
        Seat("me", 0, 0, true);
        PlayerInfo* mate = Seat("mate", -1, 4, false, true);
        setup.roster[1] = kSlotOpen;
        setup.roster[2] = kSlotClosed;
        setup.roster[3] = kSlotComputer; // marked for a computer player that is not made yet
        setup.roster[5] = kSlotClosed;
        SessionStartParams params;
        params.host = 1;
        params.returning = returning;
        SetSessionStartParams(&params);
        RunOpsScreenScript();
        for (int32_t slot = 1; slot <= 3; ++slot) {
            const PlayerInfo* player = setup.FindPlayerBySlot(slot);
            EXPECT_EQ(player && player->computer, returning == 0) << "slot " << slot;
        }
        EXPECT_EQ(setup.FindPlayerBySlot(4), mate) << "a slot that holds a player keeps it";
        EXPECT_EQ(setup.FindPlayerBySlot(5), nullptr) << "slot 5 stays as the career has it";
        // The host and the mate make 2. Filling slots 1, 2 and 3 on a fresh visit makes 5.
        EXPECT_EQ(setup.GetPlayerListSize(), returning ? 2 : 5);
    }
}

// Readiness and sync --------------------------------------------------------------

TEST_F(OpsPromptTest, AJoinedMachineSendsItsLoadoutBeforeItsReadiness) {
    // The host's address is set before the start; the messages checked below are read from the
    // link to that address.
    services.setup.hostAddress = Loopback(20);
    Seat("me", 2, 0, true);
    auto* ops = Ops(0);
    SpriteControl* ready = Control(ops, "txtReady", "text");
    // Both messages leave within this call, with no Update between. The loadout goes first, so the
    // host has the final settings by the time it counts this player as ready.
    ops->HandleMessage(kOpsToggleReady, 0, 0);
    ASSERT_EQ(hostLink->Types(), (std::vector<int32_t>{kSessionGameInfoUpdate, kSessionClientReady}));
    const NetMessage* update = hostLink->Last(kSessionGameInfoUpdate);
    EXPECT_EQ(GetU16(update->payload.Data() + 4 + kFullGameInfoSize), kChangeLoadouts | kChangeSide0)
        << "the leader of element 1 sends its element's settings";
    // A ready message is two 32-bit words, the player's client id and then the flag, so the flag
    // is read at offset 4.
    EXPECT_EQ(GetU32(hostLink->Last(kSessionClientReady)->payload.Data() + 4), 1u);
    EXPECT_STREQ(static_cast<TextControl*>(ready)->fontName.Text(), "Baz_15pt_gold_lbuttons");
}

// The host is ready while one or two others are not. If the single waiting player drops, everybody
// left is ready, which is the state that starts a game, so the host's ready is taken back. With
// two waiting, one is still not ready and the host's flag stays.
TEST_F(OpsPromptTest, ADropClearsTheReadyHostOnlyWhenItWasTheLastOneWaiting) {
    for (int32_t waiting : {1, 2}) {
        auto* ops = Ops(1);
        PlayerInfo* me = services.setup.GetLocalPlayer();
        me->ready = 1;
        PlayerInfo* dropped = Seat("a", 1, 1);
        if (waiting == 2) Seat("b", 2, 2);
        ops->OnPlayerDropped(dropped);
        EXPECT_EQ(me->ready, waiting == 1 ? 0 : 1) << waiting << " not ready";
        session.reset();
    }
}

// The same rule as for a drop, reached through the message path: the players join and cancel over
// the wire, and the cancel is matched to its player by the sender's address.
TEST_F(OpsPromptTest, ACancelClearsTheReadyHostOnlyWhenItWasTheLastOneWaiting) {
    for (int32_t waiting : {1, 2}) {
        SCOPED_TRACE(waiting);
        Ops(1);
        PlayerInfo* me = services.setup.GetLocalPlayer();
        me->ready = 1;
        Join(11, "a");
        if (waiting == 2) Join(12, "b");
        ASSERT_NE(services.setup.FindPlayerByPlayerId(static_cast<int32_t>(Loopback(11))), nullptr);
        Receive(kSessionJoinCancel, {}, Loopback(11));
        EXPECT_EQ(me->ready, waiting == 1 ? 0 : 1);
        EXPECT_EQ(services.setup.FindPlayerByPlayerId(static_cast<int32_t>(Loopback(11))), nullptr)
            << "the cancel still takes the player out";
        session.reset();
    }
}

// Time is counted from the last update, not from the change. With the update at 0 and the change
// at 500 ms, nothing goes out at 500 or at 1999, and the update leaves at 2000. A change made 5000
// ms after that finds the wait long over and goes out at the next Update.
TEST_F(OpsPromptTest, AChangeWaitsTwoSecondsAfterTheLastUpdate) {
    services.setup.hostAddress = Loopback(20);
    Seat("me", 2, 1, true);
    auto* ops = Ops(0);
    ops->SendGameInfoUpdate(false);
    // Counted after the first update, so what the start itself sent does not matter.
    const size_t sent = hostLink->Count(kSessionGameInfoUpdate);
    Advance(500);
    ops->MarkChanged();
    ops->Update();
    EXPECT_EQ(hostLink->Count(kSessionGameInfoUpdate), sent);
    Advance(1499);
    ops->Update();
    EXPECT_EQ(hostLink->Count(kSessionGameInfoUpdate), sent);
    Advance(1);
    ops->Update();
    EXPECT_EQ(hostLink->Count(kSessionGameInfoUpdate), sent + 1);
    Advance(5000);
    ops->MarkChanged();
    ops->Update();
    EXPECT_EQ(hostLink->Count(kSessionGameInfoUpdate), sent + 2) << "after a quiet spell at the next frame";
}

TEST_F(OpsPromptTest, TheHostIgnoresAnUpdateWithoutAPlayerRecord) {
    auto* ops = Ops(1);
    uint8_t update[kGameInfoUpdateSize];
    services.setup.FillGameInfoUpdate(kChangeSide1, update);
    // The mask is written by hand, low byte first, directly behind the game record. Client id 1,
    // given as the sender below, has no player in the setup, and the host logs the message and
    // drops it.
    update[4 + kFullGameInfoSize] = kChangeSide1;
    update[5 + kFullGameInfoSize] = 0;
    ops->OnGameInfoUpdate(update, sizeof update, 1);
    EXPECT_TRUE(Logged("Ignoring invalid GameInfoUpdateMsg received by host"));
}

// The host accepts settings for an element from that element's leader alone, and just for that
// element. Each row changes one thing: the right sender and mask, the wrong sender, then the wrong
// mask.
TEST_F(OpsPromptTest, AnElementLeadersUpdateChangesOnlyItsElementsEntry) {
    auto* ops = Ops(1);
    GameSetup& setup = services.setup;
    Seat("lead2", 2, 5);
    Seat("other2", 3, 6);
    const struct {
        int32_t sender;
        uint16_t mask;
        bool secondChanges;
    } cases[] = {
        {2, kChangeLoadouts | kChangeSide1, true},
        {3, kChangeLoadouts | kChangeSide1, false}, // element 2, not its leader
        {2, kChangeLoadouts | kChangeSide0, false}, // another element's settings
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sender);
        SCOPED_TRACE(c.mask);
        // The sender's side of the record: both elements' entry settings differ from the host's.
        setup.stealth[0] = setup.stealth[1] = 0;
        // One setup plays both parts. It first takes the sender's values, stealth 0 and entries 3
        // and 4, which are packed into the update, and is then reset to the host's, stealth 1 and
        // entries 0. An accepted update shows as stealth 0 and entry 4 on element 2; element 1 has
        // to keep 1 and 0 in all three rows.
        setup.entryPointIndex[0] = 3;
        setup.entryPointIndex[1] = 4;
        uint8_t update[kGameInfoUpdateSize];
        setup.FillGameInfoUpdate(c.mask, update);
        // The mask field is written separately after the record is filled, since the receiver
        // reads from it which parts of the record to apply.
        PutU16(update + 4 + kFullGameInfoSize, c.mask);
        setup.stealth[0] = setup.stealth[1] = 1;
        setup.entryPointIndex[0] = setup.entryPointIndex[1] = 0;
        ops->OnGameInfoUpdate(update, sizeof update, c.sender);
        EXPECT_EQ(setup.stealth[0], 1);
        EXPECT_EQ(setup.entryPointIndex[0], 0);
        EXPECT_EQ(setup.stealth[1], c.secondChanges ? 0 : 1);
        EXPECT_EQ(setup.entryPointIndex[1], c.secondChanges ? 4 : 0);
    }
}

// The host's update moves the local player from slot 3 in element 1 to slot 7 in element 2. In
// team deathmatch that changes what the page has to show, so its script is run again; in
// free-for-all the move has no such effect.
TEST_F(OpsPromptTest, AMoveToTheOtherElementRerunsThePageInTeamGamesOnly) {
    for (int32_t type : {kGameTeamDeathmatch, kGameFreeForAll}) {
        services.setup.Reset();
        services.setup.host = 0;
        services.lines.clear();
        Seat("me", 3, 3, true);
        auto* ops = Ops(0);
        // The script to run again is found from the page's name, so the name has to be set for
        // "run LanOpsOps.con" to come out.
        ops->name.Assign("LanOpsOps");
        services.setup.gameType = type;
        // A second setup stands for the host's view. It has a single record with the same client
        // id 3, so roster entry 7 is index 0 and the other slots are open.
        GameSetup hostSide;
        hostSide.gameType = type;
        auto* moved = new PlayerInfo;
        moved->Set("me", 3, 7, 0, 0, 0, 0, 0, 0);
        hostSide.AddPlayer(moved);
        hostSide.roster[7] = 0;
        for (int32_t s = 0; s < kRosterSlots; ++s)
            if (s != 7) hostSide.roster[s] = kSlotOpen;
        uint8_t update[kGameInfoUpdateSize];
        hostSide.FillGameInfoUpdate(kChangeEverything, update);
        ops->OnGameInfoUpdate(update, sizeof update, kSessionHostId);
        // The update rebuilds the records: the local one is found again.
        ASSERT_NE(services.setup.GetLocalPlayer(), nullptr);
        ASSERT_EQ(services.setup.GetLocalPlayer()->slot, 7);
        EXPECT_EQ(services.lines, type == kGameTeamDeathmatch ? std::vector<std::string>{"run LanOpsOps.con"}
                                                              : std::vector<std::string>{});
        session.reset();
    }
}

// The local player sits on slot 5 and so leads element 2. Of the three codes just the one for the
// second side is its to change; the slot code belongs to the host and the first side to the other
// element's leader.
TEST_F(OpsPromptTest, OnlyTheHostOrTheElementsLeaderMarksItsSettingsChanged) {
    services.setup.hostAddress = Loopback(20);
    Seat("me", 2, 5, true);
    auto* ops = Ops(0);
    const struct {
        uint32_t code;
        bool marks;
    } cases[] = {{kOpsSlotChanged, false}, {kOpsFirstSideChanged, false}, {kOpsSecondSideChanged, true}};
    for (const auto& c : cases) {
        // Sending an update clears the changed mark, so each code is tried from a clean state.
        ops->SendGameInfoUpdate(false);
        ops->HandleMessage(c.code, 0, 0);
        EXPECT_EQ(ops->Changed(), c.marks) << c.code;
    }
    // A host-only setting on a joined machine sends nothing later either.
    ops->SendGameInfoUpdate(false);
    const size_t sent = hostLink->Count(kSessionGameInfoUpdate);
    ops->HandleMessage(kOpsSlotChanged, 0, 0);
    // Five seconds is well past the two-second wait, so a change that had been marked by mistake
    // would be sent by the Update that follows.
    Advance(5000);
    ops->Update();
    EXPECT_EQ(hostLink->Count(kSessionGameInfoUpdate), sent);
    session.reset();

    auto* host = Ops(1);
    for (const auto& c : cases) {
        host->SendGameInfoUpdate(false);
        host->HandleMessage(c.code, 0, 0);
        EXPECT_TRUE(host->Changed()) << "the host marks " << c.code;
    }
}

// A scenario choice does not wait for the two-second limit. The message passes the new value by
// address and size. The scenario's text travels behind the fixed-size part of the update as a
// null-terminated string, which is why the payload must be longer than kGameInfoUpdateSize.
TEST_F(OpsPromptTest, AChosenScenarioGoesOutAtOnceWithItsTexts) {
    auto* ops = Ops(1);
    Join(11, "a");
    RecordingLink& link = *services.LinkTo(Loopback(11));
    services.setup.scenarioIndex = 0;
    services.setup.scenarioName = Str("Night raid");
    const size_t before = link.Count(kSessionGameInfoUpdate);
    const int32_t value = 1;
    ops->HandleMessage(kOpsOptionChanged, reinterpret_cast<uintptr_t>(&value), sizeof value);
    ASSERT_EQ(link.Count(kSessionGameInfoUpdate), before + 1);
    const NetMessage* update = link.Last(kSessionGameInfoUpdate);
    ASSERT_GT(update->payload.Size(), kGameInfoUpdateSize);
    EXPECT_STREQ(reinterpret_cast<const char*>(update->payload.Data() + kGameInfoUpdateSize), "Night raid");
    EXPECT_EQ(update->target, 1);
    // With no value behind the message the change is merely marked, and goes out later with an
    // ordinary update.
    ops->HandleMessage(kOpsOptionChanged, 0, 0);
    EXPECT_EQ(link.Count(kSessionGameInfoUpdate), before + 1) << "without a value only marked";
    EXPECT_TRUE(ops->Changed());
}

// Leaving and chat --------------------------------------------------------------

TEST_F(OpsPromptTest, EscapeIsBackToTheLanLobbyAndTheHostClosesItsGame) {
    auto* ops = Ops(1);
    // The key press queues its message rather than handling it on the spot, so the events appear
    // once Deliver has run.
    ops->OnKeyDown(plat::VK_ESCAPE, 0);
    Deliver();
    EXPECT_EQ(services.events, (std::vector<uint32_t>{kEventPopPrompt, kEventLanLobby}));
    // The host tells the LAN that its game has closed, in one broadcast, so that other machines
    // can drop it from their lists.
    ASSERT_EQ(firstLink->broadcasts.size(), 1u);
    EXPECT_EQ(firstLink->broadcasts[0]->type, kSessionLanGameClosed);
}

// The first Okay puts the screen into a closing state. After that the event list must stay at two
// entries and no ready message may reach the host, whichever way the player tries to act.
TEST_F(OpsPromptTest, OkayAfterTheHostsEndLeavesToTheLanLobbyOnce) {
    services.setup.hostAddress = Loopback(20);
    Seat("me", 2, 1, true);
    auto* ops = Ops(0);
    ops->HandleMessage(kOpsOkay, 0, 0);
    EXPECT_EQ(services.events, (std::vector<uint32_t>{kEventPopPrompt, kEventLanLobby}));
    // The screen is closing: a second Okay, Escape or Ready does nothing more.
    ops->HandleMessage(kOpsOkay, 0, 0);
    ops->OnKeyDown(plat::VK_ESCAPE, 0);
    Deliver();
    ops->HandleMessage(kOpsToggleReady, 0, 0);
    EXPECT_EQ(services.events.size(), 2u);
    EXPECT_EQ(hostLink->Count(kSessionClientReady), 0u);
}

// After the reset the pointer is compared as an address and never followed. The event carries that
// address because the music entry was stored under the screen as its key.
TEST_F(OpsPromptTest, TheDestructorPostsTheMusicDrop) {
    auto* ops = Ops(1);
    session.reset();
    ASSERT_FALSE(services.pointers.empty());
    EXPECT_EQ(services.pointers.back(), ops);
    EXPECT_EQ(services.events.back(), 34u);
}

// The message starts with the speaker's client id, 0 for the host, and the text follows at offset
// 4 as a null-terminated string. The host also shows its own line locally, as "Host|hi".
TEST_F(OpsPromptTest, SessionChatGoesOutWithTheSpeakersIdAndShowsOnTheHost) {
    auto* ops = Ops(1);
    Join(11, "a");
    ops->SendChat("hi", 0, true);
    EXPECT_EQ(services.chat.back(), "Host|hi");
    const NetMessage* chat = services.LinkTo(Loopback(11))->Last(kSessionChat);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(GetU32(chat->payload.Data()), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(chat->payload.Data() + 4), "hi");
}

// Loadouts ----------------------------------------------------------------------

TEST_F(OpsPromptTest, AmmunitionCommandsFollowThePageAndTheAid) {
    auto* ops = Ops(1);
    PlayerInfo* me = services.setup.GetLocalPlayer();
    // The commands work on the selected player's loadout, so a selection comes before any of them.
    ops->SelectPlayer(Index(me));
    me->SetC2Count(3);
    ops->RunControlCommand("selecttacaids()");
    EXPECT_EQ(ops->GearPage(), kGearTacAids);
    ops->SelectTacticalAid(kTacAidC2);
    // On the tactical aids page the first ammunition command acts on the chosen aid: 3 charges
    // become 4, and the change to the local player's loadout is saved once. From 10, the upper
    // limit, the same command leaves the count at 10.
    ops->RunControlCommand("incammo1()");
    EXPECT_EQ(me->loadout[kC2Charges], 4);
    EXPECT_EQ(services.preferenceSaves, 1) << "the local player's change is saved";
    me->SetC2Count(10);
    ops->RunControlCommand("incammo1()");
    EXPECT_EQ(me->loadout[kC2Charges], 10);
    const std::vector<uint16_t> before(me->loadout, me->loadout + kLoadoutWords);
    // Clears the changed mark first. The second ammunition command has nothing to count on this
    // page, so the loadout is the same word for word, yet the change is still marked. The blanks
    // around the name show that spacing does not stop a command from being found.
    ops->SendGameInfoUpdate(false);
    ops->RunControlCommand(" incammo2 ()");
    EXPECT_EQ(std::vector<uint16_t>(me->loadout, me->loadout + kLoadoutWords), before);
    EXPECT_TRUE(ops->Changed());
}

// The line holds two known commands, but the page change runs and the ammunition command after it
// does not, so the flashbangs stay at 5. A line with no known command leaves the page as it is.
TEST_F(OpsPromptTest, OnlyTheFirstKnownItemRunsAndUnknownTextGoesToThePrompt) {
    auto* ops = Ops(1);
    PlayerInfo* me = services.setup.GetLocalPlayer();
    ops->SelectPlayer(Index(me));
    me->SetFlashbangs(5);
    ops->RunControlCommand("selecttacaids() incammo1()");
    EXPECT_EQ(ops->GearPage(), kGearTacAids);
    EXPECT_EQ(me->loadout[kFlashbangs], 5);
    ops->RunControlCommand("nothing() else()");
    EXPECT_EQ(ops->GearPage(), kGearTacAids);
}

// The local player is first the leader on slot 0 and may edit the computer player in its element.
// It is then moved to slot 2 and another human takes slot 0, so it loses the list even for its own
// record.
TEST_F(OpsPromptTest, InCoopOnlyTheLeaderMayUseTheCamouflageList) {
    auto* ops = Ops(1);
    PlayerInfo* leader = services.setup.GetLocalPlayer();
    PlayerInfo* ai = Seat("ai", -1, 1, false, true);
    SpriteControl* camos = Control(ops, "listCamos", "pulldownmenu");
    ops->SelectPlayer(Index(ai));
    EXPECT_TRUE(camos->IsEnabled()) << "the leader edits its element's";
    services.setup.SetSlot(2, Index(leader));
    Seat("other", 1, 0);
    ops->SelectPlayer(Index(leader));
    // The selection alone is not relied on here: the controls are refreshed explicitly before the
    // list is checked.
    ops->UpdateGearControls(nullptr, true);
    EXPECT_FALSE(camos->IsEnabled()) << "a non-leader, even for its own record";
}

// List index 0 is the player on slot 0 in element 1, while the local player is on slot 5 in
// element 2. Choosing a mate in its own element works; choosing across the line is ignored and the
// earlier selection stays.
TEST_F(OpsPromptTest, OnTheWeaponsPageOfTeamDeathmatchAPlayerKeepsItsSide) {
    services.setup.gameType = kGameTeamDeathmatch;
    Seat("host", 0, 0);
    PlayerInfo* me = Seat("me", 1, 5, true);
    PlayerInfo* mate = Seat("mate", 2, 6);
    auto* ops = Ops(0);
    // The rule depends on the page, so the screen is given the weapons page's name before anyone
    // is selected.
    ops->name.Assign("LanOpsGear2");
    ops->SelectPlayer(Index(mate));
    ops->SelectPlayer(0);
    EXPECT_EQ(ops->SelectedPlayer(), Index(mate)) << "element 1 is not its to choose";
    (void)me;
}

TEST_F(OpsPromptTest, TheLoadoutCopySetsEachGunBeforeItsCounts) {
    UseTables();
    const int32_t shotgun = GetGunIndex("sg12"), rifle = GetGunIndex("r556");
    const int32_t pistol = GetGunIndex("p9"), colt = GetGunIndex("1911");
    // The names are looked up in the loaded tables. A gun that is not found stops the test here
    // rather than leaving it to compare meaningless indices.
    ASSERT_TRUE(shotgun > 0 && rifle > 0 && colt > 0 && pistol >= 0);
    auto* ops = Ops(1);
    PlayerInfo* me = services.setup.GetLocalPlayer();
    PlayerInfo* ai = Seat("ai", -1, 1, false, true);
    ops->SelectPlayer(Index(me));
    // Counts that are not the guns' full ones: a refill after them would show.
    me->SetPrimaryGun(shotgun);
    // Just the first count of each gun is set by hand. The 3 and the 0 in the second places,
    // checked below, are what the setters leave beside them.
    me->SetPrimaryAmmo1(2);
    me->SetSecondaryGun(pistol);
    me->SetSecondaryAmmo1(1);
    me->SetC2Count(7);
    // The computer player starts with two different guns, so the copy has to change both. Setting
    // a gun refills its counts, so a copy that wrote the counts before the gun would end with full
    // ones instead of 2, 3, 1 and 0.
    ai->SetPrimaryGun(rifle);
    ai->SetSecondaryGun(colt);
    const std::vector<uint16_t> counts = {me->loadout[kPrimaryAmmo1], me->loadout[kPrimaryAmmo2],
                                          me->loadout[kSecondaryAmmo1], me->loadout[kSecondaryAmmo2]};
    ASSERT_EQ(counts, (std::vector<uint16_t>{2, 3, 1, 0}));
    ops->RunControlCommand("applytoall()");
    EXPECT_EQ(ai->loadout[kPrimaryGun], shotgun);
    EXPECT_EQ(ai->loadout[kSecondaryGun], pistol);
    EXPECT_EQ((std::vector<uint16_t>{ai->loadout[kPrimaryAmmo1], ai->loadout[kPrimaryAmmo2],
                                     ai->loadout[kSecondaryAmmo1], ai->loadout[kSecondaryAmmo2]}),
              counts);
    EXPECT_EQ(ai->loadout[kC2Charges], 7);
}

// In co-op and team deathmatch each element copies one source. Element 1 takes the host's 5.
// Element 2 takes the human's 4 when one sits on slot 7, and otherwise the 2 of slot 6, its lowest
// seated player. In free-for-all and last man standing everybody keeps their own.
TEST_F(OpsPromptTest, EachElementTakesTheCamouflageOfItsSource) {
    const struct {
        int32_t type;
        bool humanOnSeven; // a human leads element 2 from slot 7; else element 2 has only computer players
        uint16_t one, six, seven, eight;
    } cases[] = {
        {kGameCoop, false, 5, 2, 2, 2},           {kGameCoop, true, 5, 4, 4, 4},
        {kGameTeamDeathmatch, false, 5, 2, 2, 2}, {kGameTeamDeathmatch, true, 5, 4, 4, 4},
        {kGameFreeForAll, true, 1, 2, 4, 3},      {kGameLastManStanding, false, 1, 2, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        SCOPED_TRACE(c.humanOnSeven);
        auto* ops = Ops(1);
        services.setup.gameType = c.type;
        services.setup.GetLocalPlayer()->SetCamo(5);
        PlayerInfo* one = Seat("one", -1, 1, false, true);
        PlayerInfo* six = Seat("six", -1, 6, false, true);
        PlayerInfo* seven = c.humanOnSeven ? Seat("seven", 3, 7) : Seat("seven", -1, 7, false, true);
        PlayerInfo* eight = Seat("eight", -1, 8, false, true);
        one->SetCamo(1);
        six->SetCamo(2);
        // The human on slot 7 gets 4 and a computer player there gets 3, so the results tell which
        // of the two was the source.
        seven->SetCamo(c.humanOnSeven ? 4 : 3);
        eight->SetCamo(3);
        // Clears the changed mark so that the check at the end proves the copy itself sets it.
        ops->SendGameInfoUpdate(false);
        ops->HandleMessage(kOpsPlayerChanged, 0, 0);
        EXPECT_EQ(services.setup.GetLocalPlayer()->loadout[kCamo], 5);
        EXPECT_EQ(one->loadout[kCamo], c.one);
        EXPECT_EQ(six->loadout[kCamo], c.six);
        EXPECT_EQ(seven->loadout[kCamo], c.seven);
        EXPECT_EQ(eight->loadout[kCamo], c.eight);
        EXPECT_TRUE(ops->Changed());
        session.reset();
    }
}

TEST_F(OpsPromptTest, TheModelCopyStaysInTheSourcesElement) {
    auto* ops = Ops(1);
    services.setup.gameType = kGameTeamDeathmatch;
    PlayerInfo* me = services.setup.GetLocalPlayer();
    PlayerInfo* own = Seat("own", -1, 1, false, true);
    PlayerInfo* other = Seat("other", -1, 6, false, true);
    ops->SelectPlayer(Index(me));
    const uint16_t otherModel = other->loadout[kModel];
    // One above the value the own-element player has, so the copy has to change that record to
    // pass.
    me->SetModel(own->loadout[kModel] + 1);
    // The source is on slot 0. Slot 1 is in its element and takes the model; slot 6 is in the
    // other one and must keep the value remembered above.
    ops->RunControlCommand("applyskintoall()");
    EXPECT_EQ(own->loadout[kModel], me->loadout[kModel]);
    EXPECT_EQ(other->loadout[kModel], otherModel) << "led because its element has no human, still untouched";
}

// Team checks and start ----------------------------------------------------------

TEST(OpsTeamChecks, EveryEdgeGivesItsKey) {
    // Slots 0 and 5 lead the two elements, so {0, 6} lacks a leader in element 2 while {0, 5}
    // passes. Zero suspects means there is nobody to fight, but the negative values -1 and -3
    // count as having some. An open slot changes the message for players who are all in element 2.
    const struct {
        int32_t type;
        std::vector<int32_t> slots;
        int32_t suspects;
        int32_t scenario;
        int32_t open;
        const char* key;
    } cases[] = {
        {kGameCoop, {0}, -1, kScenarioRandom, 0, nullptr},
        {kGameCoop, {0}, 0, kScenarioRandom, 0, "NO_NME_COOP"},
        {kGameCoop, {1, 2}, 3, kScenarioStandard, 0, "COOP_MISSING_LEADER"},
        {kGameCoop, {0, 6}, 3, kScenarioStandard, 0, "COOP_MISSING_LEADERS"},
        {kGameCoop, {5}, 3, kScenarioStandard, 0, "COOP_NEED_EL1"},
        {kGameFreeForAll, {0}, 0, kScenarioStandard, 0, "NO_NME_DM"},
        {kGameFreeForAll, {0}, -3, kScenarioStandard, 0, nullptr},
        {kGameLastManStanding, {3}, -3, kScenarioStandard, 0, "DM_NEED_EL1"},
        {kGameTeamDeathmatch, {6}, 0, kScenarioStandard, 0, "NO_NME_TEAMDM_TANGO_ALONE"},
        {kGameTeamDeathmatch, {6, 7}, 0, kScenarioStandard, 0, "NO_NME_TEAMDM_TANGO_ALL"},
        {kGameTeamDeathmatch, {6, 7}, 0, kScenarioStandard, 1, "NO_NME_TEAMDM_TANGO_MULTI"},
        {kGameTeamDeathmatch, {0, 6}, 0, kScenarioStandard, 0, "TDM_MISSING_LEADERS"},
        {kGameTeamDeathmatch, {0}, 0, kScenarioStandard, 0, "NO_NME_DM"},
        {kGameTeamDeathmatch, {0, 5}, 0, kScenarioStandard, 0, nullptr},
    };
    for (const auto& c : cases) {
        GameSetup setup;
        setup.gameType = c.type;
        setup.suspects = c.suspects;
        setup.scenarioIndex = c.scenario;
        // The first slots are opened according to the row and the others closed. Seated players
        // then overwrite their entries, so with one open slot and players on 6 and 7, slot 0 is
        // the open one.
        for (int32_t s = 0; s < kRosterSlots; ++s) setup.roster[s] = s < c.open ? kSlotOpen : kSlotClosed;
        for (size_t i = 0; i < c.slots.size(); ++i) {
            auto* player = new PlayerInfo;
            player->Set("p", static_cast<int32_t>(i), c.slots[i], 0, 0, 0, 0, 0, 0);
            setup.AddPlayer(player);
            setup.roster[c.slots[i]] = static_cast<int32_t>(i);
        }
        setup.playerCount = setup.GetPlayerListSize();
        // 7 is neither of the two sides, so a 0 or 1 found later was written by the check.
        for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i)
            setup.PlayerAt(i)->firstSide = 7;
        const char* key = CheckOpsTeams(setup);
        // A null key means that the teams pass. It is turned into the word "pass" on both sides so
        // the two can be compared as text.
        EXPECT_STREQ(key ? key : "pass", c.key ? c.key : "pass") << c.type << " with " << c.slots.size();
        if (c.type != kGameTeamDeathmatch) continue;
        // The sides are written whether the check passes or refuses.
        for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i) {
            const PlayerInfo* player = setup.PlayerAt(i);
            // Slots 0 to 4 are given side 1 and the slots from 5 on side 0.
            EXPECT_EQ(player->firstSide, player->slot <= 4 ? 1 : 0) << "slot " << player->slot;
        }
    }
}

// A refused start has to clear the host's ready and tell the joined players. If it stayed set,
// each Update would find everybody ready and run the check and its notice again.
TEST_F(OpsPromptTest, ARefusalUnreadiesTheHostUntilItIsReadyAgain) {
    auto* ops = Ops(1);
    // Co-op on a random scenario without suspects: refused however many play.
    services.setup.gameType = kGameCoop;
    services.setup.scenarioIndex = kScenarioRandom;
    services.setup.suspects = 0;
    PlayerInfo* me = services.setup.GetLocalPlayer();
    // A joined player, ready, on its own link.
    PlayerInfo* other = Seat("other", 2, 1);
    other->ready = 1;
    // Adopt takes over the new link's first reference, and the player's transport is a second one
    // made from the bare pointer. The test can therefore still read the link if the player lets go
    // of it.
    auto otherLink = TransportRef<RecordingLink>::Adopt(new RecordingLink);
    other->transports[2] = TransportRef<NetTransport>(otherLink.get());
    // The maker is a lambda without captures, so it can reach these only because they are static.
    // They outlive a run, which is why they are emptied before use.
    static std::string noticeFont, noticeText;
    noticeFont.clear();
    noticeText.clear();
    SetMessagePromptMakers(
        [](const RegisteredObject*, const char* text, int32_t, uint32_t, const char* font) -> PromptBase* {
            noticeFont = font ? font : "";
            noticeText = text ? text : "";
            return nullptr;
        },
        nullptr);
    ops->HandleMessage(kOpsToggleReady, 0, 0);
    ops->Update();
    // The maker is removed before the first check, so an assertion that ends the test early cannot
    // leave it installed for the next one.
    SetMessagePromptMakers(nullptr, nullptr);
    EXPECT_EQ(me->ready, 0);
    EXPECT_EQ(noticeFont, "hel_11pt_blue_general_text");
    EXPECT_EQ(noticeText, LookupString("NO_NME_COOP"));
    // The joined player sees the host's ready taken back.
    const NetMessage* relayed = otherLink->Last(kSessionClientReady);
    ASSERT_NE(relayed, nullptr);
    EXPECT_EQ(GetU32(relayed->payload.Data()), static_cast<uint32_t>(me->clientId));
    EXPECT_EQ(GetU32(relayed->payload.Data() + 4), 0u);
    // An Update without a new ready must add no event. The count below also shows that the refused
    // attempt never posted the start.
    const size_t events = services.events.size();
    ops->Update();
    EXPECT_EQ(services.events.size(), events) << "no new check runs";
    EXPECT_EQ(std::count(services.events.begin(), services.events.end(), kEventHostStart), 0);
}

// The computer players are seated in the opposite order to their slots: the first one made is on
// slot 2 and the second on slot 1. Ids are handed out by slot, so the second gets 1 and the first
// gets 2, after the host's 0.
TEST_F(OpsPromptTest, TheHostStartsWithIdsForItsComputerPlayersAndHandsOverItsLinks) {
    auto* ops = Ops(1);
    PlayerInfo* me = services.setup.GetLocalPlayer();
    PlayerInfo* first = Seat("ai1", -1, 2, false, true);
    PlayerInfo* second = Seat("ai2", -1, 1, false, true);
    // The count is the same after the start because the event's record takes over the screen's
    // reference. An extra copy would raise it, and a screen that still released its own would
    // lower it.
    const int32_t references = firstLink->RefCount();
    ops->HandleMessage(kOpsToggleReady, 0, 0);
    ops->Update();
    EXPECT_EQ(firstLink->RefCount(), references) << "moved to the event, not copied";
    EXPECT_EQ(second->clientId, 1) << "slot order";
    EXPECT_EQ(first->clientId, 2);
    EXPECT_EQ(me->ready, 0);
    ASSERT_FALSE(firstLink->broadcasts.empty());
    EXPECT_EQ(firstLink->broadcasts.back()->type, kSessionLanGameClosed);
    EXPECT_EQ(services.events, (std::vector<uint32_t>{kEventPopPrompt, kEventHostStart}));
    const auto* record = dynamic_cast<GameStartRecord*>(services.records.back().get());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->transports[0].get(), firstLink);
    EXPECT_EQ(ops->FirstLink(), nullptr) << "the references went with the event";
    // Handing over the music stores an empty track under a null key, the application's entry,
    // instead of one tied to the screen that is about to close.
    EXPECT_EQ(services.music.back().track, "");
    EXPECT_EQ(services.music.back().key, nullptr) << "the application's own entry";
}

TEST_F(OpsPromptTest, TheHostsFinalUpdateImposesTheLoadoutsBeforeTheStart) {
    auto* ops = Ops(1);
    Join(11, "a");
    RecordingLink& link = *services.LinkTo(Loopback(11));
    // Two words, client id 1 and ready 1: the joined player is now ready, so the host's own toggle
    // is the last one the start waits for.
    Receive(kSessionClientReady, Words({1, 1}), Loopback(11), 1);
    // Sent before anyone asks for the start, to show that an ordinary full update does not carry
    // the impose flag. The flag appears on the final update alone.
    ops->SendGameInfoUpdate(false);
    ASSERT_NE(link.Last(kSessionGameInfoUpdate), nullptr);
    EXPECT_EQ(MaskOf(*link.Last(kSessionGameInfoUpdate)), kChangeEverything) << "an update before the start";
    ops->HandleMessage(kOpsToggleReady, 0, 0);
    ops->Update();
    ASSERT_EQ(std::count(services.events.begin(), services.events.end(), kEventHostStart), 1);
    const std::vector<int32_t> types = link.Types();
    const auto start = std::find(types.begin(), types.end(), kSessionStartGame);
    // The iterator must point at a real entry with another before it, or stepping back one place
    // below would leave the vector.
    ASSERT_NE(start, types.end());
    ASSERT_GE(start - types.begin(), 1);
    EXPECT_EQ(*(start - 1), kSessionGameInfoUpdate) << "the final update comes just before the start";
    EXPECT_EQ(MaskOf(*link.Last(kSessionGameInfoUpdate)), kChangeEverything | kImposeLoadout);
}

TEST_F(OpsPromptTest, AJoinedMachineStartsOnTheHostsWord) {
    services.setup.hostAddress = Loopback(20);
    PlayerInfo* local = Seat("me", 2, 2, true);
    // A value the machine's real address is not expected to have. The check further down confirms
    // that they differ; otherwise the test would pass without the ids being rewritten.
    local->playerId = local->secondAddress = 12345;
    Start<OpsPrompt>(0);
    Receive(kSessionStartGame, {}, Loopback(20), kSessionHostId, 2);
    EXPECT_EQ(services.events, (std::vector<uint32_t>{kEventPopPrompt, kEventJoin}));
    // The joined machine's links end up in its own player record: the host's link in place 0 and
    // its own first link in place 2.
    EXPECT_EQ(local->transports[2].get(), firstLink);
    EXPECT_EQ(local->transports[0].get(), hostLink);
    // Its own ids become this machine's first address.
    char name[256] = {};
    ASSERT_EQ(GetLocalHostName(name, sizeof name), 1);
    // The host name can resolve to two addresses, and both of the player's ids have to take the
    // first one.
    uint32_t address = 0, second = 0;
    ASSERT_EQ(ResolveHostName(name, &address, &second), 1);
    ASSERT_NE(address, 12345u);
    EXPECT_EQ(local->playerId, static_cast<int32_t>(address));
    EXPECT_EQ(local->secondAddress, static_cast<int32_t>(address));
}

} // namespace
} // namespace session_test

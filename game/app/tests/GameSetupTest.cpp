// The setup record: reset and copy, the changes between missions, the option
// steppers, the game type and map, and the player list behind the roster.
#include <gtest/gtest.h>

#include <functional>

#include "AppTestSupport.h"
#include "game/data/MapDataTable.h"

using namespace apptest;

namespace {

// Each test brings one setup record into a known state, calls its operations and compares the
// fields that must change with those that must not. The record keeps three views of its players
// that have to agree: the list, the roster, whose taken slots hold indexes into that list, and the
// counts. Adding, removing, copying or preparing a mission brings them back in step. What the
// record tells the rest of the application lands in links, whose counters add up within a test, so
// the order of calls matters to the expected numbers.
class GameSetupTest : public AppTest {
protected:
    GameSetup& setup = state.setup;
};

} // namespace

// The record is dirtied first, so a field that Reset skipped would keep its odd value; host, seed
// and checksum are the three expected to do just that.
TEST_F(GameSetupTest, ResetGivesTheDefaultsAndKeepsTheHostAndWhatTheHostSent) {
    setup.host = 1;
    setup.seed = 77;
    setup.hostDataChecksum = 5;
    setup.multiplayer = setup.lan = setup.paintball = 1;
    setup.suspects = 12;
    setup.scenarioIndex = 3;
    setup.roster[7] = kSlotComputer;
    setup.mapName.Assign("lobby");
    AddPlayer("Ann", 1, 0);
    setup.Reset();
    // Slots 0 to 4 open and the rest close. Slot 0 held Ann's list index and slot 7 a computer
    // player, so both must be overwritten, or the roster would point into a list that is now
    // empty.
    for (int32_t slot = 0; slot < kRosterSlots; ++slot)
        EXPECT_EQ(setup.roster[slot], slot < 5 ? kSlotOpen : kSlotClosed);
    EXPECT_EQ(setup.GetPlayerListSize(), 0);
    EXPECT_EQ(setup.maxPlayers, 10);
    // A negative count means random with the magnitude kept, so -5 can turn back into 5. For the
    // respawn limit -1 means unlimited instead.
    EXPECT_EQ(setup.suspects, -5);
    EXPECT_EQ(setup.civilians, -2);
    EXPECT_EQ(setup.respawnLimit, -1);
    EXPECT_EQ(setup.scenarioIndex, kScenarioStandard);
    EXPECT_EQ(setup.assumeAI, 1);
    EXPECT_EQ(setup.respawnAI, 1);
    EXPECT_EQ(setup.multiplayer + setup.lan + setup.paintball, 0);
    EXPECT_STREQ(setup.mapName.Text(), "");
    EXPECT_EQ(setup.host, 1) << "a host that resets is still the host";
    EXPECT_EQ(setup.seed, 77);
    EXPECT_EQ(setup.hostDataChecksum, 5u);
}

TEST_F(GameSetupTest, ANewRecordTakesTheDifficultyPreference) {
    state.prefs.difficulty = 2;
    GameSetup fresh;
    EXPECT_EQ(fresh.difficulty, 2);
    EXPECT_EQ(fresh.seed, -1);
    EXPECT_EQ(fresh.contentMismatch, 1);
}

TEST_F(GameSetupTest, OptionSteppers) {
    // Suspects and civilians share a limit of 60 when both are positive. A step takes the excess
    // from the other side: 58 suspects stepped to 59 cut 5 civilians to 1. Turning a random count
    // positive cuts that count itself: -58 becomes 58, and since 58 + 5 is 63 it ends at 55. A
    // random partner is not cut, so 60 stays beside -2.
    struct Case {
        const char* what;
        int32_t suspects, civilians;
        void (GameSetup::*step)();
        int32_t wantSuspects, wantCivilians;
    };
    const Case cases[] = {
        {"random suspects become their magnitude, no step", -5, -2, &GameSetup::IncSuspects, 5, -2},
        {"a step past the shared limit takes from the civilians", 58, 5, &GameSetup::IncSuspects, 59, 1},
        {"down stops at 0", 0, 3, &GameSetup::DecSuspects, 0, 3},
        {"up stops at 60", 60, -2, &GameSetup::IncSuspects, 60, -2},
        {"made positive, the suspects give way", -58, 5, &GameSetup::DecSuspects, 55, 5},
        {"the toggle makes 0 random", 0, 4, &GameSetup::ToggleRandomSuspects, -1, 4},
        {"the toggle back gives way as well", -59, 5, &GameSetup::ToggleRandomSuspects, 55, 5},
        {"civilians follow the same rules", 5, -3, &GameSetup::IncCivilians, 5, 3},
        {"civilians take from the suspects", 10, 50, &GameSetup::IncCivilians, 9, 51},
        {"random civilians toggle", 5, 7, &GameSetup::ToggleRandomCivilians, 5, -7},
    };
    for (const Case& c : cases) {
        setup.suspects = c.suspects;
        setup.civilians = c.civilians;
        std::invoke(c.step, setup);
        EXPECT_EQ(setup.suspects, c.wantSuspects) << c.what;
        EXPECT_EQ(setup.civilians, c.wantCivilians) << c.what;
    }
}

TEST_F(GameSetupTest, TimeKillAndRespawnLimits) {
    struct Case {
        const char* what;
        int32_t type;
        int32_t GameSetup::*field;
        int32_t before;
        void (GameSetup::*step)();
        int32_t after;
    };
    // Respawn steps skip 0: up from -1 lands on 1, and down from 1 lands on -1, except in last man
    // standing, which stops at 1. Toggling a random time back clamps after the sign change, so
    // -300 becomes 300 and then 120.
    const Case cases[] = {
        {"time up", kGameCoop, &GameSetup::timeLimit, 0, &GameSetup::IncTimeLimit, 1},
        {"random time only turns positive", kGameCoop, &GameSetup::timeLimit, -7, &GameSetup::IncTimeLimit, 7},
        {"time stops at 120", kGameCoop, &GameSetup::timeLimit, 120, &GameSetup::IncTimeLimit, 120},
        {"time toggle of 0", kGameCoop, &GameSetup::timeLimit, 0, &GameSetup::ToggleRandomTime, -1},
        {"time toggle back is clamped", kGameCoop, &GameSetup::timeLimit, -300, &GameSetup::ToggleRandomTime, 120},
        {"kills stop at 0", kGameFreeForAll, &GameSetup::killLimit, 0, &GameSetup::DecKillLimit, 0},
        {"kills stop at 100", kGameFreeForAll, &GameSetup::killLimit, 100, &GameSetup::IncKillLimit, 100},
        {"unlimited respawns step to 1", kGameFreeForAll, &GameSetup::respawnLimit, -1, &GameSetup::IncRespawnLimit, 1},
        {"respawns stop at 100", kGameFreeForAll, &GameSetup::respawnLimit, 100, &GameSetup::IncRespawnLimit, 100},
        {"1 down is unlimited", kGameFreeForAll, &GameSetup::respawnLimit, 1, &GameSetup::DecRespawnLimit, -1},
        {"last man standing never unlimited", kGameLastManStanding, &GameSetup::respawnLimit, 1,
         &GameSetup::DecRespawnLimit, 1},
        {"unlimited stays", kGameFreeForAll, &GameSetup::respawnLimit, -1, &GameSetup::DecRespawnLimit, -1},
    };
    for (const Case& c : cases) {
        setup.gameType = c.type;
        setup.*c.field = c.before;
        std::invoke(c.step, setup);
        EXPECT_EQ(setup.*c.field, c.after) << c.what;
    }
}

// The calls build on each other: last man standing leaves 1, so the -1 after team deathmatch shows
// the limit being set again, and the random scenario left behind shows co-op choosing the standard
// one.
TEST_F(GameSetupTest, TheGameTypeChoosesScenarioAndRespawnLimit) {
    setup.SetGameType(kGameLastManStanding);
    EXPECT_EQ(setup.respawnLimit, 1);
    EXPECT_EQ(setup.scenarioIndex, kScenarioRandom);
    setup.SetGameType(kGameTeamDeathmatch);
    EXPECT_EQ(setup.respawnLimit, -1);
    setup.SetGameType(kGameCoop);
    EXPECT_EQ(setup.scenarioIndex, kScenarioStandard);
    setup.scenarioIndex = 4;
    state.customCampaign = true;
    setup.SetGameType(kGameCoop);
    EXPECT_EQ(setup.scenarioIndex, 4) << "a custom career keeps its scenario";
}

TEST_F(GameSetupTest, TheMapLabelComesFromTheMapRowOrTheStandardText) {
    files->Put("strings.dat", "Strings\n{\nplaceholder held\nOPS_GAMESUBTYPE_STANDARD Standard\n"
                              "OPS_GAMESUBTYPE_SCENARIO Scenario\n}\n");
    setup.SetMap("lobby");
    EXPECT_STREQ(setup.subTypeLabel.Text(), GetMapData("lobby")->description.Text());
    setup.SetMap("nowhere");
    EXPECT_STREQ(setup.subTypeLabel.Text(), "Standard");
    // The scenario index is part of the choice: the same map gave its row's description before,
    // and with index 0 asking for a custom scenario it gives the scenario text.
    setup.scenarioIndex = 0;
    setup.SetMap("lobby");
    EXPECT_STREQ(setup.subTypeLabel.Text(), "Scenario") << "no such custom scenario";
}

TEST_F(GameSetupTest, PreparingTheSameMapKeepsScenarioAndEntryPoints) {
    setup.SetMap("lobby");
    setup.scenarioIndex = 2;
    setup.entryPointIndex[0] = 1;
    setup.entryPointIndex[1] = 3;
    setup.inProgress = 1;
    PlayerInfo* ann = AddPlayer("Ann", 1, 0);
    ann->missionCounters[0] = 4;
    ann->ready = 1;
    setup.PrepareMission("lobby");
    EXPECT_EQ(setup.scenarioIndex, 2);
    EXPECT_EQ(setup.entryPointIndex[0], 1);
    EXPECT_EQ(setup.entryPointIndex[1], 3);
    // An empty log means no mission, entry point or scenario change was announced; the per-mission
    // state below is cleared even so.
    EXPECT_TRUE(links.told.empty());
    EXPECT_EQ(setup.inProgress, 0);
    EXPECT_EQ(ann->missionCounters[0], 0);
    EXPECT_EQ(ann->ready, 0);
}

TEST_F(GameSetupTest, PreparingANewMapStartsItsScenarioAndDropsThoseWhoLeft) {
    setup.SetMap("lobby");
    setup.gameType = kGameFreeForAll;
    setup.entryPointIndex[0] = 2;
    AddPlayer("Ann", 1, 0);
    PlayerInfo* bob = AddPlayer("Bob", 2, 1);
    PlayerInfo* cid = AddPlayer("Cid", 3, 2);
    bob->left = 1;
    setup.PrepareMission("Lobby");
    EXPECT_STREQ(setup.mapName.Text(), "Lobby") << "map names compare case-sensitively here";
    EXPECT_EQ(setup.scenarioIndex, kScenarioRandom);
    EXPECT_EQ(setup.entryPointIndex[0], 0);
    EXPECT_STREQ(setup.entryPointNames[0].Text(), "side0-entry0");
    EXPECT_EQ(links.told, (std::vector<std::string>{"mission Lobby", "entry points 0", "scenario map Lobby"}));
    // Bob is marked as left, so he goes and Cid moves from index 2 to 1. Roster slot 2 must then
    // read 1, because a slot keeps a list index and not a client id.
    ASSERT_EQ(setup.GetPlayerListSize(), 2);
    EXPECT_EQ(setup.playerCount, 2);
    EXPECT_EQ(setup.roster[1], kSlotOpen);
    EXPECT_EQ(setup.roster[2], 1) << "the roster follows the list";
    EXPECT_EQ(setup.PlayerAt(1), cid);
}

TEST_F(GameSetupTest, ACareerGameKeepsItsScenarioOnANewMap) {
    setup.careerGame = 1;
    setup.scenarioIndex = 3;
    setup.PrepareMission("lobby");
    EXPECT_EQ(setup.scenarioIndex, 3);
}

TEST_F(GameSetupTest, FinishingAMissionReadiesEveryoneAndRepublishesOnlineOnly) {
    PlayerInfo* ann = AddPlayer("Ann", 1, 0);
    setup.host = setup.multiplayer = 1;
    links.room = true;
    setup.lan = 1;
    setup.FinishMission();
    EXPECT_EQ(ann->ready, 1);
    EXPECT_EQ(links.published, 0) << "a LAN game has no lobby room";
    setup.lan = 0;
    setup.FinishMission();
    EXPECT_EQ(links.published, 1);
}

TEST_F(GameSetupTest, PlayersFillTheRosterAndLeaveItRenumbered) {
    PlayerInfo* ann = AddPlayer("Ann", 1, 0, true);
    PlayerInfo* bob = AddPlayer("Bob", 2, 3);
    PlayerInfo* cid = AddPlayer("Cid", 3, 5);
    EXPECT_EQ(setup.roster[0], 0);
    EXPECT_EQ(setup.roster[3], 1);
    EXPECT_EQ(setup.roster[5], 2);
    EXPECT_EQ(setup.playerCount, 3);
    EXPECT_EQ(setup.maxPlayers, 6) << "four open first-side slots, two held, Cid's closed side counted by its player";
    EXPECT_EQ(setup.GetLocalPlayer(), ann);
    EXPECT_EQ(setup.FindPlayerByClientId(2), bob);
    EXPECT_EQ(setup.FindPlayerByPlayerId(105), cid);
    EXPECT_EQ(setup.FindPlayerByClientId(9), nullptr);
    EXPECT_EQ(setup.FindPlayerByPlayerId(0), nullptr);

    // 1 is Bob's index in the list, so the player on show is the one about to go; 0 is Ann's.
    links.shown = 1;
    // RemovePlayer unlinks the player without freeing him, so the caller deletes him. Cid's index
    // drops from 2 to 1, and his slot 5 must follow.
    setup.RemovePlayer(bob);
    delete bob;
    EXPECT_EQ(setup.roster[3], kSlotOpen);
    EXPECT_EQ(setup.roster[5], 1);
    EXPECT_EQ(setup.playerCount, 2);
    EXPECT_EQ(links.shown, 0) << "the set-up screen shows the local player instead";
    setup.RemovePlayer(bob); // no longer in the list: nothing happens
    EXPECT_EQ(setup.playerCount, 2);
}

TEST_F(GameSetupTest, CopyingTakesTheGameAndCopiesOfThePlayers) {
    GameSetup source;
    source.mapName.Assign("lobby");
    source.gameType = kGameTeamDeathmatch;
    source.host = 1;
    source.stealth[1] = 0;
    source.modListComplete = 1;
    auto* computer = new PlayerInfo();
    computer->Set("Bot", -1, 6, 2, 0, 0, 0, 0, 0);
    // From here the source record owns the player, which is why nothing below deletes it.
    source.AddPlayer(computer);
    computer->SetTransportA(nullptr);
    setup.suspects = 9;
    setup.CopyFrom(source);
    EXPECT_STREQ(setup.mapName.Text(), "lobby");
    EXPECT_EQ(setup.gameType, kGameTeamDeathmatch);
    EXPECT_EQ(setup.host, 1);
    EXPECT_EQ(setup.stealth[1], 0);
    EXPECT_EQ(setup.suspects, -5) << "options not copied are reset";
    EXPECT_EQ(setup.modListComplete, 0);
    ASSERT_EQ(setup.GetPlayerListSize(), 1);
    const PlayerInfo* copy = setup.PlayerAt(0);
    EXPECT_NE(copy, computer);
    EXPECT_STREQ(copy->name.Text(), "Bot");
    EXPECT_EQ(copy->slot, 6);
    EXPECT_EQ(copy->computer, 1);
    EXPECT_EQ(setup.computerPlayerCount, 1);
    EXPECT_EQ(setup.roster[6], 0);
}

TEST_F(GameSetupTest, TheRosterListShowsThePlayersBySlotLeavingOutThoseWhoLeft) {
    AddPlayer("Cid", 3, 7);
    AddPlayer("Ann", 1, 1);
    PlayerInfo* bob = AddPlayer("Bob", 2, 2);
    bob->left = 1;
    // The roster interface sorts by slot and passes over those who left, though Bob is still in
    // the list: slots 7, 1 and 2 give Ann, then Cid. Index 2 is therefore past the end and yields
    // an empty name, as -1 does.
    const RosterSource& roster = setup;
    ASSERT_EQ(roster.GetPlayerCount(), 2);
    EXPECT_STREQ(roster.GetPlayer(0).name, "Ann");
    EXPECT_STREQ(roster.GetPlayer(1).name, "Cid");
    EXPECT_STREQ(roster.GetPlayer(2).name, "");
    EXPECT_STREQ(roster.GetPlayer(-1).name, "");
}

TEST_F(GameSetupTest, AnOnlineHostRepublishesWhenTheOpenSlotsChange) {
    setup.host = setup.multiplayer = 1;
    links.room = true;
    AddPlayer("Ann", 1, 0);
    EXPECT_EQ(setup.maxPlayers, 5) << "the reset's 10 counted down to the first side's slots";
    EXPECT_EQ(links.published, 1);
    AddPlayer("Cid", 2, 2);
    EXPECT_EQ(links.published, 1) << "a human on an open slot leaves the count at 5";
    // A computer player uses up a place a human could take, so the count drops from 5 to 4, and
    // that change is what publishes.
    PlayerInfo* bot = AddPlayer("Bot", -1, 1);
    EXPECT_EQ(setup.maxPlayers, 4);
    EXPECT_EQ(links.published, 2);
    // Set before the removal, so that the change of slots happens in a LAN game, where it must
    // stay unpublished.
    setup.lan = 1;
    setup.RemovePlayer(bot);
    delete bot;
    EXPECT_EQ(links.published, 2) << "LAN games publish nothing";
}

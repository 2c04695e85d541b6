// Slot changes of the set-up screens, computer players and the per-slot
// answers the server reads when it creates the players' characters.
#include <gtest/gtest.h>

#include <string>

#include "AppTestSupport.h"

using namespace apptest;

namespace {

// Positions in the gun, model and camouflage tables, as they are stored in a player's loadout.
constexpr int32_t kRifle = 1;
constexpr int32_t kRed = 0, kBlue = 1;
constexpr int32_t kTrack = 0, kUrban = 2;

// Officer records 19-66 named "Officer<n>", of race n % 6.
class OfficerLinks : public RecordingLinks {
public:
    // The caller gets a bare pointer, so the text is kept in the names array, which lives as long
    // as this object. Asking for the same index again rewrites its text. An index outside 0-66
    // gives null, which also guards the array.
    const char* GetOfficerFirstName(int32_t index) override {
        if (index < 0 || index > 66) return nullptr;
        names[index] = sameName ? "Twin" : "Officer" + std::to_string(index);
        return names[index].c_str();
    }
    int32_t GetOfficerRace(int32_t index) override { return index % 6; }
    std::string names[67];
    // When set, every officer has the same name, so a search for an unused one cannot succeed
    // after the first.
    bool sameName = false;
};

// Replaces the links of the base fixture with the officers above, so names and races of computer
// players are predictable. A roster word of 0 or more is an index into the player list; the
// negative words mark open (-1), closed (-2) and computer (-3) slots. Slots 0-4 form the first
// side and 5-9 the second.
class GameSetupSlotsTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        SetSetupLinks(&officers);
    }
    // The roster words of slots first..first+count-1.
    std::vector<int32_t> Words(int32_t first, int32_t count) const {
        return std::vector<int32_t>(setup.roster + first, setup.roster + first + count);
    }
    GameSetup& setup = state.setup;
    OfficerLinks officers;
};

} // namespace

// Ann is player 0, so the computer player becomes index 1, and that index is what its slot holds.
// A client id of -1 says that no client stands behind it.
TEST_F(GameSetupSlotsTest, AComputerPlayerSplitsItsMagazinesAndTakesAnUnusedOfficersName) {
    setup.gameType = kGameFreeForAll;
    AddPlayer("Ann", 1, 0);
    PlayerInfo* bot = setup.AddAIPlayer(3);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(bot->computer, 1);
    EXPECT_EQ(bot->clientId, -1);
    EXPECT_EQ(bot->slot, 3);
    EXPECT_EQ(setup.roster[3], 1);
    EXPECT_EQ(setup.computerPlayerCount, 1);
    EXPECT_EQ(setup.playerCount, 2);
    EXPECT_EQ(bot->loadout[kPrimaryGun], kRifle) << "the only primary gun that takes part in the draw";
    EXPECT_EQ(bot->loadout[kPrimaryAmmo1], 3);
    EXPECT_EQ(bot->loadout[kPrimaryAmmo2], 3);
    const std::string name = bot->name.Text();
    ASSERT_EQ(name.rfind("Officer", 0), 0u);
    // Cuts off the seven letters of "Officer" to get the record number back. Officer 20, for
    // example, must have race 20 % 6 = 2.
    const int32_t officer = std::stoi(name.substr(7));
    EXPECT_GE(officer, 19);
    EXPECT_LE(officer, 66);
    EXPECT_EQ(bot->race, officer % 6);
    for (int i = 0; i < 6; ++i)
        setup.AddAIPlayer(4);
    // Compares each pair once. The names were drawn from 48 records, enough for all the computer
    // players to differ.
    for (int32_t i = 0; i < setup.GetPlayerListSize(); ++i)
        for (int32_t j = i + 1; j < setup.GetPlayerListSize(); ++j)
            EXPECT_STRNE(setup.PlayerAt(i)->name.Text(), setup.PlayerAt(j)->name.Text());
}

// The first computer player uses up the one name there is. The second search must still come to an
// end and accept the duplicate.
TEST_F(GameSetupSlotsTest, ACareerWithoutFreeNamesStillGivesAComputerPlayer) {
    officers.sameName = true;
    setup.AddAIPlayer(1);
    PlayerInfo* second = setup.AddAIPlayer(2);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second->name.Text(), "Twin");
}

TEST_F(GameSetupSlotsTest, AComputerPlayerOfASideWearsTheSidesCamouflage) {
    setup.gameType = kGameTeamDeathmatch;
    PlayerInfo* ann = AddPlayer("Ann", 1, 0);
    ann->SetCamo(kUrban);
    const PlayerInfo* bot = setup.AddAIPlayer(1);
    EXPECT_EQ(bot->loadout[kCamo], kUrban);
    EXPECT_NE(bot->loadout[kModel], kRed) << "first-side models only";
}

TEST_F(GameSetupSlotsTest, OpenAndClosedSlots) {
    setup.SetSlot(1, kSlotClosed);
    EXPECT_EQ(setup.roster[1], kSlotClosed);
    setup.SetSlot(1, kSlotClosed);
    EXPECT_EQ(setup.roster[1], kSlotClosed);
    setup.SetSlot(1, kSlotOpen);
    EXPECT_EQ(setup.roster[1], kSlotOpen);
    // Slots outside 0-9 are ignored. The comparison covers the whole roster, which also shows its
    // starting state: first side open, second side closed.
    for (int32_t slot : {-1, 10, 12}) {
        setup.SetSlot(slot, kSlotClosed);
        EXPECT_EQ(Words(0, 10), (std::vector<int32_t>{-1, -1, -1, -1, -1, -2, -2, -2, -2, -2})) << slot;
    }
    setup.SetSlot(2, kSlotComputer);
    // The list was empty, so the new computer player is index 0 and the slot holds that index.
    EXPECT_EQ(setup.roster[2], 0);
    EXPECT_EQ(setup.PlayerAt(0)->computer, 1);
}

TEST_F(GameSetupSlotsTest, MovingAPlayerLeavesItsSlotAsTheTargetWas) {
    PlayerInfo* ann = AddPlayer("Ann", 1, 0);
    setup.SetSlot(1, kSlotClosed);
    // A second argument of 0 or more is a player index, so this moves Ann from slot 0 to slot 1.
    // The two slots trade their state, which is why slot 0 ends up closed.
    setup.SetSlot(1, 0);
    EXPECT_EQ(ann->slot, 1);
    EXPECT_EQ(setup.roster[1], 0);
    EXPECT_EQ(setup.roster[0], kSlotClosed) << "moving onto a closed slot closes the one left";
    setup.SetSlot(3, 0);
    EXPECT_EQ(setup.roster[1], kSlotOpen);
    EXPECT_EQ(setup.roster[3], 0);
    setup.SetSlot(4, 7); // no player 7: nothing moves
    EXPECT_EQ(ann->slot, 3);
    EXPECT_EQ(setup.roster[4], kSlotOpen);
}

TEST_F(GameSetupSlotsTest, AnOccupiedSlotHandsItsPlayerOnOrSwaps) {
    PlayerInfo* ann = AddPlayer("Ann", 1, 0);
    PlayerInfo* bob = AddPlayer("Bob", 2, 1);
    setup.SetSlot(0, kSlotClosed);
    EXPECT_EQ(ann->slot, 2) << "the first other open slot of the side";
    EXPECT_EQ(setup.roster[0], kSlotClosed);
    EXPECT_EQ(setup.roster[2], 0);
    // Slot 2 holds Ann, so putting Bob there swaps the two rather than sending Ann to look for an
    // open slot.
    setup.SetSlot(2, 1);
    EXPECT_EQ(ann->slot, 1);
    EXPECT_EQ(bob->slot, 2);
    EXPECT_EQ(Words(0, 3), (std::vector<int32_t>{kSlotClosed, 0, 1}));
    // Ann has to make room first. Slot 0 is closed and slot 2 is Bob's, so she lands on 3. The
    // slot then keeps the computer mark, and the new player at index 2 is tied to it by its own
    // slot field.
    setup.SetSlot(1, kSlotComputer);
    EXPECT_EQ(ann->slot, 3);
    EXPECT_EQ(setup.roster[1], kSlotComputer);
    ASSERT_EQ(setup.GetPlayerListSize(), 3);
    EXPECT_EQ(setup.PlayerAt(2)->slot, 1);
    EXPECT_EQ(setup.PlayerAt(2)->computer, 1);
}

TEST_F(GameSetupSlotsTest, AComputerPlayerOnAFullSide) {
    PlayerInfo* humans[5];
    for (int32_t s = 0; s < 5; ++s)
        humans[s] = AddPlayer(("P" + std::to_string(s)).c_str(), s + 1, s);
    // With five humans on five slots there is neither an open slot to move to nor a computer
    // player to swap with, so the request is dropped.
    setup.SetSlot(2, kSlotComputer);
    EXPECT_EQ(Words(0, 5), (std::vector<int32_t>{0, 1, 2, 3, 4})) << "only humans: nothing changes";
    EXPECT_EQ(setup.GetPlayerListSize(), 5);
    setup.SetSlot(0, kSlotClosed);
    EXPECT_EQ(humans[0]->slot, 0) << "no open slot to move to";

    // A computer player on a slot marked -3 swaps with the human.
    setup.RemovePlayer(humans[4]);
    // RemovePlayer takes the player out of the list without freeing it, so the test has to. Slot 4
    // is now the one open place on the side.
    delete humans[4];
    setup.SetSlot(3, kSlotComputer);
    EXPECT_EQ(setup.roster[3], kSlotComputer);
    const PlayerInfo* bot = setup.FindPlayerBySlot(3);
    ASSERT_NE(bot, nullptr);
    EXPECT_EQ(humans[3]->slot, 4);
    // The side is full again, but this time one of its players is a computer: the human on slot 1
    // takes slot 3 and the computer player takes slot 1.
    setup.SetSlot(1, kSlotComputer);
    EXPECT_EQ(humans[1]->slot, 3);
    EXPECT_EQ(bot->slot, 1);
}

// Slot 5 speaks for its whole side as long as slots 5-9 share one state. Once one of them differs,
// as slot 7 does in the second row, the request changes slot 5 alone.
TEST_F(GameSetupSlotsTest, TheSecondSideFollowsSlotFiveWhileItIsAllAlike) {
    struct Case {
        std::vector<int32_t> before; // slots 5-9
        int32_t request;
        std::vector<int32_t> after;
    };
    const Case cases[] = {
        {{-1, -1, -1, -1, -1}, kSlotClosed, {-2, -2, -2, -2, -2}},
        {{-1, -1, -2, -1, -1}, kSlotClosed, {-2, -1, -2, -1, -1}},
        {{-2, -2, -2, -2, -2}, kSlotOpen, {-1, -1, -1, -1, -1}},
        {{-1, -2, -2, -2, -2}, kSlotOpen, {-1, -2, -2, -2, -2}},
    };
    for (const Case& c : cases) {
        // Writes the roster directly, because going through SetSlot could trigger the very
        // spreading that is being tested.
        std::copy(c.before.begin(), c.before.end(), setup.roster + 5);
        setup.SetSlot(5, c.request);
        EXPECT_EQ(Words(5, 5), c.after) << c.request;
    }
    std::fill(setup.roster + 5, setup.roster + 10, kSlotClosed);
    // The rule holds for computer players too: five closed slots become five computer players with
    // one request.
    setup.SetSlot(5, kSlotComputer);
    EXPECT_EQ(setup.GetPlayerListSize(), 5);
    for (int32_t s = 5; s < 10; ++s)
        EXPECT_TRUE(setup.IsSlotOccupied(s)) << s;
}

TEST_F(GameSetupSlotsTest, ATeamDeathmatchMoveTakesTheOtherSidesModelAndCamouflage) {
    setup.gameType = kGameTeamDeathmatch;
    // The second side starts closed, so these slots are opened before anyone can be put on them.
    setup.roster[5] = setup.roster[6] = setup.roster[7] = kSlotOpen;
    PlayerInfo* ann = AddPlayer("Ann", 1, 2);
    PlayerInfo* cid = AddPlayer("Cid", 3, 6);
    cid->SetCamo(kTrack);
    EXPECT_EQ(ann->loadout[kModel], kBlue);
    // Crossing from slot 2 to slot 7 changes sides. Ann's blue model belongs to the first side and
    // is replaced, and her camouflage follows Cid, who is already there.
    setup.SetSlot(7, 0);
    EXPECT_EQ(ann->slot, 7);
    EXPECT_EQ(ann->loadout[kModel], kRed);
    EXPECT_EQ(ann->loadout[kCamo], kTrack);
    EXPECT_EQ(ann->firstSide, 0);
    EXPECT_EQ(setup.GetPlayerTeam(ann), 2);
    EXPECT_EQ(setup.GetModelTeam(ann), 2);
}

TEST_F(GameSetupSlotsTest, FindSlotSearchesTheSideInTheTeamTypes) {
    setup.roster[6] = kSlotOpen;
    // The search skips the slot it starts from: slot 0 is open as well, yet the answer is 1.
    EXPECT_EQ(setup.FindSlot(0, kSlotOpen), 1);
    EXPECT_EQ(setup.FindSlot(5, kSlotOpen), 6);
    EXPECT_EQ(setup.FindSlot(5, kSlotComputer), 5) << "none: the slot itself";
    setup.gameType = kGameFreeForAll;
    // With the first side closed, a search from slot 0 can succeed only by crossing to the second
    // side, which free-for-all allows.
    std::fill(setup.roster, setup.roster + 5, kSlotClosed);
    EXPECT_EQ(setup.FindSlot(0, kSlotOpen), 6);
    AddPlayer("Ann", 1, 8);
    EXPECT_EQ(setup.FindSlot(0, 0), 8) << "any player index";
}

TEST_F(GameSetupSlotsTest, SlotLabelsTeamsAndLookups) {
    files->Put("strings.dat", "Strings\n{\nplaceholder held\nOPS_SLOT_OPEN Open\nOPS_SLOT_CLOSED Closed\n}\n");
    PlayerInfo* ann = AddPlayer("Ann", 1, 0);
    ann->routingId = 77;
    PlayerInfo* bot = AddPlayer("Bot", -1, 1);
    PlayerInfo* cid = AddPlayer("Cid", 3, 6);
    Str label;
    // Slots outside the roster read as closed, the same label as a real closed slot.
    const std::pair<int32_t, const char*> labels[] = {
        {0, "Ann"}, {2, "Open"}, {5, "Closed"}, {12, "Closed"}, {-1, "Closed"}};
    for (const auto& [slot, text] : labels) {
        setup.GetSlotLabel(slot, label);
        EXPECT_STREQ(label.Text(), text) << slot;
    }
    PlayerInfo *first = nullptr, *second = nullptr;
    setup.GetTeamLeaders(first, second);
    EXPECT_EQ(first, ann);
    EXPECT_EQ(second, cid);
    // Slot 1 is taken by the computer player, so Ann passes to slot 2. She now stands behind it in
    // slot order and must still be the leader.
    setup.SetSlot(0, kSlotOpen); // Ann moves to 2, after the computer player
    setup.GetTeamLeaders(first, second);
    EXPECT_EQ(first, ann) << "computer players never lead";
    EXPECT_EQ(setup.GetPlayerTeam(nullptr), 0);
    EXPECT_EQ(setup.GetPlayerTeam(bot), 1);
    setup.gameType = kGameFreeForAll;
    EXPECT_EQ(setup.GetPlayerTeam(bot), 0);
    EXPECT_EQ(setup.FindPlayerByName("cID"), cid);
    EXPECT_EQ(setup.FindPlayerByName("Dan"), nullptr);
    EXPECT_EQ(setup.FindPlayerByRoutingId(77), ann);
}

TEST_F(GameSetupSlotsTest, PerSlotAnswersAndTheirDefaults) {
    PlayerInfo* ann = AddPlayer("Ann", 4, 1);
    ann->race = 3;
    ann->SetPrimaryGun(kRifle);
    ann->SetCamo(kUrban);
    int32_t words[9];
    // The loadout is looked up by client id, here 4, while the other answers below go by slot,
    // here 1. An unknown id gives the default loadout.
    setup.GetPlayerLoadout(4, words);
    EXPECT_EQ(std::vector<int32_t>(words, words + 9), (std::vector<int32_t>{1, 0, 4, 2, 0, 0, 10, 10, 10}));
    setup.GetPlayerLoadout(9, words);
    EXPECT_EQ(std::vector<int32_t>(words, words + 9), (std::vector<int32_t>{0, 3, 5, 5, 5, 5, 11, 11, 11}));
    EXPECT_TRUE(setup.IsSlotOccupied(1));
    EXPECT_FALSE(setup.IsSlotOccupied(2));
    EXPECT_STREQ(setup.GetSlotModelName(1), "blue");
    EXPECT_STREQ(setup.GetSlotModelName(2), "red");
    EXPECT_STREQ(setup.GetSlotCamoName(1), "urban");
    EXPECT_STREQ(setup.GetSlotCamoName(2), "track");
    EXPECT_STREQ(setup.GetSlotPlayerName(1), "Ann");
    EXPECT_STREQ(setup.GetSlotPlayerName(2), "");
    EXPECT_EQ(setup.GetSlotRace(1), 3);
    // An empty slot has no fixed race, so the answer is checked against the range -1 to 5 several
    // times.
    for (int i = 0; i < 20; ++i) {
        const int32_t race = setup.GetSlotRace(2);
        EXPECT_GE(race, -1);
        EXPECT_LE(race, 5);
    }
    EXPECT_EQ(setup.GetSlotClientId(1), 4);
    EXPECT_EQ(setup.GetSlotClientId(2), -1);
    ann->loadout[kModel] = 40;
    EXPECT_STREQ(setup.GetSlotModelName(1), "red") << "a model outside the table reads as the first";
}

TEST_F(GameSetupSlotsTest, DeletingAComputerPlayerLowersItsCount) {
    PlayerInfo* bot = setup.AddAIPlayer(2);
    EXPECT_EQ(setup.computerPlayerCount, 1);
    // Deleting must undo all that adding did: the count, the list entry and the roster word, which
    // goes back to open.
    setup.DeletePlayer(bot);
    EXPECT_EQ(setup.computerPlayerCount, 0);
    EXPECT_EQ(setup.GetPlayerListSize(), 0);
    EXPECT_EQ(setup.roster[2], kSlotOpen);
}

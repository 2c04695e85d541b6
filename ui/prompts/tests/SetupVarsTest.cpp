// The mission set-up variables over a stand-in set-up screen: two humans and two computer officers.
#include <cstring>

#include "FakeOpsScreen.h"
#include "OptionScreensSupport.h"
#include "ui/prompts/PulldownMenuControl.h"

using namespace prompt_test;

namespace {

// Drives the set-up variables the way the screen's controls do and checks what they show, change
// and post. A test sets fields of the game set-up or a player, then exchanges a variable by name
// through Out, In or Choices. The fake set-up screen holds the selected player and records posted
// codes, values and boots, so a test can tell a real change from a repeated one. The roster and
// the players' own slots describe the same seating twice and have to agree.
class SetupVarsTest : public OptionScreensTest {
protected:
    void SetUp() override {
        // A model's value in the tests is its row here: officer 0, mask 1, gunman 2. The number
        // after the name separates the police models, 1, from the others, 0, so reordering or
        // changing rows changes the expected lists.
        files["mpmodels.dat"] = "MPModels\n{\nofficer 1 Officer\nmask 1 Masked\ngunman 0 Gunman\n}\n"
                                "MPModelArmor\n{\nofficer vest 0.7\nmask vest 0.7\ngunman vest 0.7\n}\n";
        files["camo.dat"] = "Camos\n{\nnavy 1 nv Navy\nurban 1 ur Urban\nrags 0 rg Rags\n}\nCamoTexOverrides\n{\n}\n";
        OptionScreensTest::SetUp();
        UseBuilt("guns.dat");
        UseBuilt("ammodefs.dat");
        fake->strings["OPS_RANDOM_INITIAL"] = "Random";
        fake->strings["EntryObscured"] = "Hidden";
        fake->strings["OPS_SLOT_OPEN_PICK"] = "Open";
        fake->strings["OPS_SLOT_CLOSED_PICK"] = "Closed";
        fake->strings["OPS_SLOT_AI_PICK"] = "AI";
        fake->strings["BOOT"] = "Boot";
        setup->host = 1;
        // All ten slots start open, and the players then take 0, 1, 3 and 4. Slot 2 stays open
        // between them, so a player's index and slot differ from the third player on.
        for (int32_t slot = 0; slot < 10; ++slot)
            setup->roster[slot] = kSlotOpen;
        // Player 0 is this machine's, 1 another human, 2 and 3 computer officers.
        const struct {
            const char* name;
            int32_t slot;
            uint8_t computer;
        } players[] = {{"Local", 0, 0}, {"Other", 1, 0}, {"Bot one", 3, 1}, {"Bot two", 4, 1}};
        for (int32_t i = 0; i < 4; ++i) {
            auto* p = new PlayerInfo;
            p->name.Assign(players[i].name);
            p->slot = players[i].slot;
            p->computer = players[i].computer;
            p->local = i == 0 ? 1 : 0;
            p->setup = setup.get();
            setup->players.Add(p);
            // The roster holds the player's index and the player holds the slot; both directions
            // are filled in.
            setup->roster[players[i].slot] = i;
        }
        setup->playerCount = 4;
        setup->computerPlayerCount = 2;
        ops = new FakeOpsScreen;
        fake->PushPrompt(ops);
    }
    PlayerInfo& Player(int32_t i) { return *setup->PlayerAt(i); }
    // The name is a parameter because the roster lists depend on it: the menu called
    // opsprompt_pick_b2 is the one for slot 4.
    PulldownMenuControl* Menu(const char* name) {
        const std::string line = std::string("pulldownmenu 6 0 0 ((") + name +
                                 " 0 0 100 20 0 0 0 0 1 1 0 1)3 (x) none 1 0 a b c 0 0)";
        return dynamic_cast<PulldownMenuControl*>(Add(ops, line.c_str()));
    }
    // Returns the choice text that the variable has put in the menu; the menu's value may have
    // changed as well.
    std::string Choices(PulldownMenuControl* menu, const char* variable) {
        ExchangePromptVar(variable, PromptVarSlot::Choice(menu));
        return menu->choiceText.Text();
    }
    // Returns what the variable left in the slot, which may not be the value sent. Posted messages
    // are delivered first, so ops->codes is up to date when the caller looks at it.
    int32_t In(const char* name, int32_t value) {
        ExchangePromptVar(name, PromptVarSlot::Integer(&value));
        Deliver();
        return value;
    }
    FakeOpsScreen* ops = nullptr;
};

TEST_F(SetupVarsTest, LimitsShowRandomAndDashes) {
    const struct {
        const char* name;
        int32_t GameSetup::*field;
        int32_t value;
        const char* shown;
    } cases[] = {
        {"gameinfo.numsuspects", &GameSetup::suspects, -5, "Random"},
        {"gameinfo.numsuspects", &GameSetup::suspects, 0, "0"},
        {"gameinfo.timelimit", &GameSetup::timeLimit, 0, "-"},
        {"gameinfo.timelimit", &GameSetup::timeLimit, 15, "15"},
        {"gameinfo.killlimit", &GameSetup::killLimit, 0, "-"},
        {"gameinfo.respawnlimit", &GameSetup::respawnLimit, -1, "-"},
    };
    for (const auto& c : cases) {
        setup.get()->*c.field = c.value;
        EXPECT_EQ(Out(c.name), c.shown) << c.name << " " << c.value;
    }
}

TEST_F(SetupVarsTest, TogglesReadStatesTwoAndFiveAsOnAndPostOnlyChanges) {
    const struct {
        int32_t state;
        int32_t flag;
    } cases[] = {{2, 1}, {5, 1}, {4, 0}, {3, 0}, {0, 0}};
    for (const auto& c : cases) {
        // Starts from the opposite of the expected flag, so each state makes a change and has to
        // post one code.
        setup->paintball = 1 - c.flag;
        ops->codes.clear();
        In("gameinfo.paintballin", c.state);
        EXPECT_EQ(setup->paintball, c.flag) << c.state;
        EXPECT_EQ(ops->codes, (std::vector<uint32_t>{kOpsOptionChanged})) << c.state;
    }
    ops->codes.clear();
    // The last case left the option off, so sending an off state again changes nothing.
    In("gameinfo.paintballin", 0);
    EXPECT_TRUE(ops->codes.empty()) << "an unchanged option posts nothing";
    // On the way out, off is shown as toggle state 3.
    EXPECT_EQ(In("gameinfo.clpaintballout", 0), 3);
}

TEST_F(SetupVarsTest, AnotherHumansListsAreDisabledAndFollowThatPlayer) {
    ops->selectedPlayer = 1;
    PulldownMenuControl* guns = Menu("guns");
    const std::string text = Choices(guns, "gameinfo.gun1list");
    ASSERT_FALSE(text.empty());
    // The list is still filled for another human, but no entry can be picked.
    EXPECT_EQ(text.find(",enable"), std::string::npos) << text;
    Player(1).loadout[kPrimaryGun] = 3;
    Choices(guns, "gameinfo.gun1list");
    EXPECT_EQ(guns->value, 3) << "the list follows the other player's choice";
    // Sent as if the disabled list had been used anyway; the player's gun stays at 3 and not 5.
    In("clientinfo.gun1indexin", 5);
    EXPECT_EQ(Player(1).loadout[kPrimaryGun], 3) << "and the choice cannot be made for them";

    ops->selectedPlayer = 2;
    EXPECT_NE(Choices(guns, "gameinfo.gun1list").find(",enable"), std::string::npos)
        << "the leader may equip a computer officer of the side";
}

TEST_F(SetupVarsTest, TeamTwoOfTeamDeathmatchIsOfferedOnlyNonPoliceModels) {
    setup->gameType = kGameTeamDeathmatch;
    // Slot 6 puts this player on the second team, while player 0 stays on the first.
    Player(3).slot = 6;
    ops->selectedPlayer = 3;
    // The entry keeps its row number 2 even though it is alone in the list, since the number is
    // what goes into the loadout.
    EXPECT_EQ(Choices(Menu("skins"), "clientinfo.skinlist"), "((Gunman)=2,disable)");
    ops->selectedPlayer = 0;
    EXPECT_EQ(Choices(Menu("skins2"), "clientinfo.skinlist"), "((Officer)=0)((Masked)=1)");
}

TEST_F(SetupVarsTest, TheCamouflageOfTheLeadersComputerOfficerIsTheLeadersToo) {
    ops->selectedPlayer = 2;
    In("clientinfo.camoin", 1);
    EXPECT_EQ(Player(2).loadout[kCamo], 1);
    // One choice writes both loadouts, yet only a single change is posted.
    EXPECT_EQ(Player(0).loadout[kCamo], 1);
    EXPECT_EQ(ops->codes, (std::vector<uint32_t>{kOpsPlayerChanged}));
}

TEST_F(SetupVarsTest, RosterSlotChoices) {
    PulldownMenuControl* b2 = Menu("opsprompt_pick_b2");
    const std::string text = Choices(b2, "opsprompt.playerpulldown");
    // The text is split after \x01 because a hex escape takes every hex digit that follows, and
    // the B of "Bot" is one. The value 3 is the player's index, not slot 4. rfind from position 0
    // tests only the start of the text.
    EXPECT_EQ(text.rfind("\x01\x01" "Bot two\x02=3\x02", 0), 0u) << "slot 4's player leads the list";
    EXPECT_NE(text.find("\x01\x01" "Boot\x02=-4\x02"), std::string::npos);
    EXPECT_EQ(text.find(":"), std::string::npos) << "a computer officer is not a human to boot";

    setup->roster[7] = kSlotClosed;
    PulldownMenuControl* o2 = Menu("opsprompt_pick_O2");
    // The slot's present state leads the list here too: "Closed" comes before "Open" once slot 7
    // is closed.
    EXPECT_EQ(Choices(o2, "opsprompt.playerpulldown").rfind("\x01\x01" "Closed\x02=-2\x02\x01\x01Open", 0), 0u);

    setup->host = 0;
    // On a client, -4 does not boot. The slot returns 3, the player still seated there, and the
    // change code is posted.
    EXPECT_EQ(In("opsprompt.blue2pick", -4), 3) << "a client's boot puts the slot back";
    EXPECT_TRUE(ops->boots.empty());
    EXPECT_EQ(ops->codes, (std::vector<uint32_t>{kOpsSlotChanged}));
    ops->codes.clear();
    EXPECT_EQ(In("opsprompt.blue2pick", 3), 3);
    EXPECT_TRUE(ops->codes.empty()) << "the slot's own state posts nothing";
    setup->host = 1;
    In("opsprompt.blue2pick", -4);
    // The host's boot names the slot, 4, and not the player's index, 3.
    EXPECT_EQ(ops->boots, (std::vector<int32_t>{4}));
}

TEST_F(SetupVarsTest, TheGearListLinesPlayersUpWithTheirSlots) {
    // Moves the players to slots 0, 3, 4 and 6. Each move changes the roster entry and the
    // player's slot together.
    setup->roster[1] = kSlotOpen;
    setup->roster[2] = kSlotOpen;
    setup->roster[3] = 1;
    Player(1).slot = 3;
    setup->roster[4] = 2;
    Player(2).slot = 4;
    setup->roster[6] = 3;
    Player(3).slot = 6;
    const std::string text = Choices(Menu("gear"), "opsprompt.gearplayerlist");
    // A skipped slot counts 20: slots 1 and 2 are empty, so "Other" has a gap of 40. "Bot one"
    // follows directly, and its &0 is needed because a gap stays in force for later items. "Bot
    // two" skips slot 5, which gives 20, and has 5 more on the way from slot 4 to slot 6.
    const std::string expected = "\x01\x01Local\x02=0\x02"
                                 "\x01&40\x02\x01\x01Other\x02=1\x02"
                                 "\x01&0\x02\x01\x01" "Bot one\x02=2\x02"
                                 "\x01&25\x02\x01\x01" "Bot two\x02=3\x02";
    EXPECT_EQ(text, expected);
}

TEST_F(SetupVarsTest, ARandomTeamGameHidesTheEntriesFromEveryone) {
    setup->gameType = kGameTeamDeathmatch;
    setup->scenarioIndex = kScenarioRandom;
    EXPECT_EQ(Out("opsprompt.entry"), "Hidden");
    EXPECT_EQ(Out("opsprompt.entry2"), "Hidden");
    // With the entry hidden, a press must not reveal or change it, so no code may be posted.
    In("opsprompt.incentry", 1);
    EXPECT_TRUE(ops->codes.empty()) << "the entry buttons do nothing";
}

TEST_F(SetupVarsTest, SidesModelsAndSubTypes) {
    fake->strings["StealthObscured"] = "Unknown";
    setup->gameType = kGameTeamDeathmatch;
    EXPECT_EQ(Out("opsprompt.mode2"), "Unknown") << "the other side's mode is hidden";
    EXPECT_NE(Out("opsprompt.mode"), "Unknown");

    setup->gameType = kGameFreeForAll; // team deathmatch keeps a side's models on its side
    Player(0).loadout[kModel] = 0;    // a police model
    In("gameinfo.teamvesk", 1);
    EXPECT_TRUE(ops->codes.empty()) << "already police: nothing";
    In("gameinfo.teamtango", 1);
    // Model 2 is the gunman, the only row that is not a police model.
    EXPECT_EQ(Player(0).loadout[kModel], 2);
    EXPECT_EQ(ops->codes, (std::vector<uint32_t>{kOpsPlayerChanged}));

    ops->codes.clear();
    ops->values.clear();
    // Starts from another sub-type, so that choosing the random one counts as a change. As the
    // list below shows, its value is -1.
    setup->scenarioIndex = kScenarioStandard;
    In("gameinfo.gamesubtypein", kScenarioRandom);
    EXPECT_EQ(setup->scenarioIndex, kScenarioRandom);
    EXPECT_EQ(ops->codes, (std::vector<uint32_t>{kOpsOptionChanged}));
    EXPECT_EQ(ops->values, (std::vector<int32_t>{1})) << "the sub-type's change carries 1";
    EXPECT_EQ(Out("gameinfo.gamesubtypeout"), "$OPS_GAMESUBTYPE_RANDOM");
    EXPECT_EQ(Choices(Menu("subtypes"), "gameinfo.gamesubtypelist"), "(($OPS_GAMESUBTYPE_RANDOM)=-1)");
}

TEST_F(SetupVarsTest, ReadyLightsAndTacticalAids) {
    Player(0).ready = 1;
    const struct {
        const char* name;
        int32_t light;
    } lights[] = {{"opsprompt.slready", 1}, {"opsprompt.r1ready", 0}, {"opsprompt.r2ready", 2},
                  {"opsprompt.b1ready", 3}};
    // Sends -1, which is none of the lights, so the result must come from the variable. The four
    // slots in order hold the ready local player, 1; a human who is not ready, 0; nobody, 2; and a
    // computer officer, 3.
    for (const auto& c : lights)
        EXPECT_EQ(In(c.name, -1), c.light) << c.name;
    Player(0).loadout[kC2Charges] = 4;
    // The count shown next belongs to the selected aid: aid 1 reads the 4 charges set in the
    // loadout above.
    In("opsprompt.selecttacaid", 1);
    EXPECT_EQ(ops->tacticalAid, 1);
    EXPECT_EQ(Out("opsprompt.tacaidcount"), "4");
}

} // namespace

// The menu handler: dispatch by screen, the refresh after every record, the main menu
// and the mission, element and loadout screens.
#include <memory>

#include "MenuTestSupport.h"

namespace menu_test {
namespace {

// Puts a recorder in the place of the menu layer, so what the handler sends to the screens can be
// read back through Replies(). Replies add up over several commands; tests clear them before a
// command whose first reply matters.
class MenuHandlerTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        layer = std::make_unique<Recorder>();
        handler = std::make_unique<MenuHandler>();
        services.menuLayer = MenuHandle(layer.get());
    }
    // Hands the handler a record from the screen as a posted message would, then delivers the replies.
    void Command(const char* screen, const char* command, int32_t code = 0) {
        // On the heap because the record is posted and read later, during Deliver(), rather than
        // handed over in a direct call.
        auto* record = new MenuCommand(screen, command, 1, MenuHandle(layer.get()), 1);
        PostMenuCommand(handler.get(), code, record);
        Deliver();
    }
    std::vector<Recorder::Entry>& Replies() { return layer->entries; }
    int32_t Officer() { return TheMenuVariables().currentOfficer; }

    std::unique_ptr<Recorder> layer;
    std::unique_ptr<MenuHandler> handler;
};

TEST_F(MenuHandlerTest, EveryHandledRecordGetsOneRefreshAfterItsReplies) {
    // Run on a known and an unknown screen, so even a command that nothing handles must end in a
    // refresh for the screen it came from.
    for (const char* command : {"ResetCurrent", "SaveGame", "Anything"}) {
        for (const char* screen : {"Main_Main", "NoSuchScreen"}) {
            SCOPED_TRACE(std::string(screen) + " " + command);
            Replies().clear();
            Command(screen, command);
            ASSERT_FALSE(Replies().empty());
            const Recorder::Entry& last = Replies().back();
            EXPECT_EQ(last.action, 5);
            EXPECT_EQ(last.sender, "None");
            EXPECT_EQ(last.command, screen);
            EXPECT_EQ(last.deleteAfter, 1);
        }
    }
    // Anything ran after SaveGame, so the save question still being last also shows that an
    // unknown word asks nothing.
    EXPECT_EQ(services.prompts.back(), "Save 3 4");
}

TEST_F(MenuHandlerTest, ResetCurrentGoesBackToTheRememberedScreen) {
    Command("Main_Main", "ResetCurrent");
    // With nothing remembered, the reply carries an empty screen name instead of being left out.
    EXPECT_EQ(Replies()[0].command, ""); // before any SetCurrent
    // Sent from the page Main_Main, but what is remembered is its screen, MainMenu. The later
    // command comes from another page and still leads back there.
    Command("Main_Main", "SetCurrent");
    Replies().clear();
    Command("Mission_Main", "ResetCurrent");
    EXPECT_EQ(Replies()[0].action, 1);
    EXPECT_EQ(Replies()[0].command, "MainMenu");
}

TEST_F(MenuHandlerTest, GoMainAsksFirstAndYesShowsTheMainMenu) {
    services.strings["QuitCareer"] = "Leave?";
    Command("ElementMain", "GoMain");
    // The refresh is held back while the question is open; this is the exception to the rule that
    // a command ends in one.
    EXPECT_TRUE(Replies().empty()); // no refresh
    ASSERT_EQ(services.prompts.size(), 1u);
    // 7 and 8 are the codes with which the answer comes back to the handler: 7 for yes, 8 for no.
    EXPECT_EQ(services.prompts[0], "YesNo Leave? 7 8");
    EXPECT_EQ(services.promptOwner, handler.get());
    // Answers carry no record, so the handler has to accept a null one for these codes.
    PostMenuCommand(handler.get(), 8, nullptr);
    Deliver();
    EXPECT_TRUE(Replies().empty());
    handler->HandleMessage(7, 0, 0);
    Deliver();
    // Exactly one reply: the change to the main menu isn't followed by a refresh.
    ASSERT_EQ(Replies().size(), 1u);
    EXPECT_EQ(Replies()[0].sender, "Debrief");
    EXPECT_EQ(Replies()[0].command, "MainMenu");
}

TEST_F(MenuHandlerTest, ScreensAreRoutedByTheirNames) {
    Command("AdvantageMenu2", "IncPortal");
    Command("Advantage", "IncPortal");
    // One call for two commands: the shorter name Advantage isn't enough to reach the entry port
    // code.
    EXPECT_EQ(services.career.calls, std::vector<std::string>{"NextEntryPort"});
    // A typed name is stored even when it reads like a command word.
    Command("LastName", "GoMain");
    EXPECT_EQ(services.career.O(12).last, "GoMain");
    EXPECT_TRUE(services.prompts.empty());
}

TEST_F(MenuHandlerTest, TheMainMenuStartsEachMode) {
    // Starts from another officer, so the return to 68, the leader, is seen to come from
    // InitMission.
    TheMenuVariables().currentOfficer = 71;
    Command("Main_Main", "InitMission");
    EXPECT_EQ(Officer(), 68);
    // The order counts here: the campaign is cleared before the reset.
    EXPECT_EQ(services.setupCalls, (std::vector<std::string>{"ClearCampaign", "Reset"}));
    Command("Main_Main", "InitCustomMission");
    EXPECT_EQ(services.scripts.back(), "MCLogin.con");
    Command("Main_Career", "InitCareer");
    EXPECT_EQ(services.scripts.back(), "newcareer.con");
    Command("Main_Main", "MP_Gotoweb");
    EXPECT_EQ(services.addresses.back(), "https://studio.example/");
    // Cleared so that the first reply is the one Show gives, the request to play a sound.
    Replies().clear();
    Command("Main_Main", "Show");
    EXPECT_EQ(Replies()[0].action, 10);
    EXPECT_EQ(Replies()[0].command, "Heat_Cue");
    Command("Main_Main", "OverAndOut");
    EXPECT_EQ(services.quits, 1);
}

TEST_F(MenuHandlerTest, StartGamePostsTheMissionWithItsZero) {
    // A command that is a map's name chooses that map; StartGame then sends the chosen one.
    Command("Mission_Main", "demo");
    Command("Mission_Main", "StartGame");
    ASSERT_EQ(services.events.size(), 1u);
    EXPECT_EQ(services.events[0].first, 4u);
    // Five bytes for a four-letter name: the closing zero is part of the event's data, so a length
    // of 4 would be wrong.
    EXPECT_EQ(services.events[0].second, std::string("demo", 5));
}

TEST_F(MenuHandlerTest, ShowingTheMissionScreenActivatesTheCurrentMissionsButton) {
    Sprite("b", 30, 10);
    MenuFile("{\nMission\n{\nMission_Main\n{\nButtons\n{\nX b 3 0 0 None None None\nMissionA b 3 0 0 None None None\n"
             "MissionB b 3 0 0 None None None\n}\n}\n}\n}\n");
    files["M3nu.dat"] = files["m3nu.dat"]; // the name the menu layer uses
    services.maps = {{"demo", 1}, {"MissionW", 5}};
    struct Case {
        const char* mission;
        int32_t slot;
    };
    // demo has map number 1 and the button X stands before the missions, so its slot is 1 + 1 = 2.
    // MissionW doesn't follow that sum: its number is 5, but slot 4 is expected.
    for (const Case& k : {Case{"demo", 2}, Case{"MissionW", 4}}) {
        services.career.mission = k.mission;
        Replies().clear();
        Command("Mission_Main", "Show");
        // Fatal, because the lines below index the first two replies.
        ASSERT_GE(Replies().size(), 2u);
        EXPECT_EQ(Replies()[0].action, 4);
        EXPECT_EQ(Replies()[0].state, 2);
        EXPECT_EQ(Replies()[0].code, k.slot) << k.mission;
        EXPECT_EQ(Replies()[1].command, "Heat_Cue");
    }
}

// The buttons follow the map table: a career-only map (not offered for choice) keeps its button
// hidden, and the others stay.
TEST_F(MenuHandlerTest, TheMissionScreenHidesTheButtonsOfMapsNotOffered) {
    Sprite("b", 30, 10);
    MenuFile("{\nMission\n{\nMission_Main\n{\nButtons\n{\nX b 3 0 0 None None None\nMissionA b 3 0 0 None None None\n"
             "MissionB b 3 0 0 None None None\nMissionC b 3 0 0 None None None\n}\n}\n}\n}\n");
    files["M3nu.dat"] = files["m3nu.dat"];
    services.maps = {{"MissionA", 0}, {"demo", 1}, {"other", 2}};
    // Map numbers, not slots. With X in slot 0, maps 0 and 2 have the buttons 1 and 3, and demo in
    // slot 2 stays visible.
    services.notOffered = {0, 2};
    services.career.mission = "demo";
    Command("Mission_Main", "Show");
    std::vector<int32_t> hidden;
    // Action 7 hides a button, and the code tells which slot; the other replies of the screen are
    // passed over.
    for (const auto& reply : Replies())
        if (reply.action == 7) hidden.push_back(reply.code);
    EXPECT_EQ(hidden, (std::vector<int32_t>{1, 3}));
}

TEST_F(MenuHandlerTest, TheElementScreenPicksOfficersAndPositions) {
    // No officer was chosen yet, so the leader is current.
    Command("ElementMain", "Position3");
    EXPECT_TRUE(services.career.calls.empty()); // the leader takes no position
    Command("ElementMain", "Red2");
    EXPECT_EQ(Officer(), 70);
    Command("ElementMain", "Position3");
    // Officer 70 is Red2, picked just before; Position3 reaches the career as 80.
    EXPECT_EQ(services.career.calls, std::vector<std::string>{"Assign 70 80"});
    Replies().clear();
    Command("ElementMain", "Show");
    EXPECT_EQ(Replies()[0].command, "BioText");
}

// Goes through the loadout pages in one run. The handler remembers both the current officer and
// the kind of page that is up, so each step depends on the ones before it, and reordering them
// changes the results.
TEST_F(MenuHandlerTest, TheLoadoutScreens) {
    FakeCareer& c = services.career;
    Command("WeaponMain", "Primary");
    // Gun numbers follow the pages: 0 is M4, 1 MP5, 2 Benelli and 3 MP5S.
    c.primary[70] = 1;
    Replies().clear();
    Command("WeaponMain", "Red2"); // the primary page is up: Red2's gun page follows
    EXPECT_EQ(Replies()[0].command, "MP5");
    Command("WeaponMain", "Secondary");
    Replies().clear();
    Command("WeaponMain", "Red1");
    // On the secondary page a change of officer doesn't open a gun page.
    EXPECT_EQ(Replies().size(), 1u); // only the refresh
    Command("WeaponMain", "Red2");
    // 3 is the last gun, so one step up wraps to 0 and the page changes to M4.
    c.primary[70] = 3;
    Replies().clear();
    Command("MP5S", "IncPrimary");
    EXPECT_EQ(c.primary[70], 0);
    EXPECT_EQ(Replies()[0].command, "M4");
    c.calls.clear();
    c.primary[70] = 2;
    Command("Benelli", "IncPrimaryLoad");
    c.primary[70] = 1;
    Command("MP5", "IncPrimaryLoad");
    // The same command raises a different load depending on the officer's gun: 11 with the
    // Benelli, 13 with the MP5.
    EXPECT_EQ(c.calls, (std::vector<std::string>{"Inc 70 11", "Inc 70 13"}));
    Replies().clear();
    Command("Toolkit", "DecTactical");
    EXPECT_EQ(Replies()[0].command, "Optiwand");
    // Outside the five loadouts loadout commands change nothing.
    TheMenuVariables().currentOfficer = 12;
    c.calls.clear();
    Command("M4", "IncPrimaryLoad");
    Command("CS", "IncCS");
    EXPECT_TRUE(c.calls.empty());
}

} // namespace
} // namespace menu_test

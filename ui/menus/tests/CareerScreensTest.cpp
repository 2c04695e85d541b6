// The career chain's screens and the debrief screens.
#include <memory>

#include "MenuTestSupport.h"

namespace menu_test {
namespace {

// Sends named commands through a real MenuHandler and checks what they leave behind: replies
// recorded by the layer, calls and fields of the fake career, session starts and posted events.
// Command clears the replies before posting and delivers at once, so a test reads the replies of
// the last command alone. The fake services are not cleared between commands, so loops that check
// them reset what they need. Officers and medal state are read from the shared menu variables,
// which the handlers change directly.
class CareerScreensTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        layer = std::make_unique<Recorder>();
        handler = std::make_unique<MenuHandler>();
        services.menuLayer = MenuHandle(layer.get());
    }
    void Command(const char* screen, const char* command) {
        Replies().clear();
        PostMenuCommand(handler.get(), 0, new MenuCommand(screen, command, 1, MenuHandle(layer.get()), 1));
        Deliver();
    }
    std::vector<Recorder::Entry>& Replies() { return layer->entries; }
    // The replies of one action, the refresh left out.
    std::vector<Recorder::Entry> RepliesOf(int32_t action) {
        // A copy, so the result stays valid after the next Command clears the recorded entries.
        std::vector<Recorder::Entry> out;
        for (const Recorder::Entry& e : Replies())
            if (e.action == action) out.push_back(e);
        return out;
    }

    // Declared before the handler, so the layer is destroyed after it.
    std::unique_ptr<Recorder> layer;
    std::unique_ptr<MenuHandler> handler;
};

TEST_F(CareerScreensTest, TheBoardHidesTheMissionsNotPlayedAndShowsTheLastOnesPage) {
    struct Case {
        std::vector<std::string> history;
        size_t hidden;
        const char* page;
    };
    // With 16 missions on the board, two played leave 14 hidden. The last two cases hold the same
    // missions in opposite order, which shows that the page follows the last entry and not the
    // board's order.
    const Case cases[] = {
        {{}, 16, "CareerInfoNone"},
        {{"MissionA", "MissionC"}, 14, "CareerInfoCa"},
        {{"MissionC", "MissionA"}, 14, "CareerInfoAa"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        // A fixed base makes a reply's code easy to turn back into an index: 103 is mission 3.
        missionPageBase = 100;
        services.career.history = c.history;
        Command("CareerMission_Main", "Show");
        const auto hides = RepliesOf(7);
        ASSERT_EQ(hides.size(), c.hidden);
        for (const auto& hide : hides) {
            const int32_t i = hide.code - 100;
            // The bounds are asserted before the index is used on the screen table, so a wrong
            // code stops the test instead of reading past the table.
            ASSERT_GE(i, 0);
            ASSERT_LT(i, 16);
            EXPECT_FALSE(services.career.HasMissionRecord(CareerMissionScreens[i])) << i;
        }
        const auto pages = RepliesOf(1);
        ASSERT_EQ(pages.size(), 1u);
        EXPECT_EQ(pages[0].command, c.page);
        EXPECT_EQ(RepliesOf(10)[0].command, "Heat_Cue");
    }
}

TEST_F(CareerScreensTest, SetPlayerTakesTheMedalsOfThePersonalitysText) {
    struct Case {
        int32_t personality;
        const char* key;
        const char* text;
        int32_t medals[4];
    };
    // Each digit of the text sets one medal, so "0102" gives 0, 1, 0, 2. A personality of 7 uses
    // the key of 4, and -3 the key of 0.
    const Case cases[] = {
        {2, "MedalPersonality2", "0102", {0, 1, 0, 2}},
        {7, "MedalPersonality4", "0102", {0, 1, 0, 2}}, // out of range reads as 4
        {-3, "MedalPersonality0", "3210", {3, 2, 1, 0}},
        {1, "MedalPersonality1", "012", {9, 9, 9, 9}}, // too short: nothing changes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        services.strings.clear();
        // Just this case's key exists, so a handler that built a different key would not find the
        // text.
        services.strings[c.key] = c.text;
        FakeOfficer& player = services.career.O(12);
        player.personality = c.personality;
        // No text contains a 9, so a medal left alone can be told from one that was written, even
        // with 0.
        for (int32_t& m : player.medals)
            m = 9;
        Command("ConfirmMain", "SetPlayer");
        for (int32_t m = 0; m < 4; ++m)
            EXPECT_EQ(player.medals[m], c.medals[m]) << m;
    }
}

// Follows currentOfficer from screen to screen: 12 for the personal file, 4 for the chosen
// sergeant, 85 for the eighth position.
TEST_F(CareerScreensTest, ThePersonalFileAndTheSquadPickTheirOfficers) {
    Command("PIMain", "Show");
    EXPECT_EQ(TheMenuVariables().currentOfficer, 12);
    ASSERT_EQ(RepliesOf(14).size(), 1u);
    EXPECT_EQ(RepliesOf(14)[0].code, 52); // the first name entry takes the focus
    // 40 is the upper limit, so "IncYears" must leave it there.
    services.career.O(12).years = 40;
    Command("PIMain", "IncYears");
    EXPECT_EQ(services.career.O(12).years, 40);
    Command("PIMain", "SetNames");
    Command("SquadMain", "Show");
    Command("SquadMainCustomCareer", "Sergeant4");
    Command("SquadMain", "Sergeant7"); // no such sergeant
    EXPECT_EQ(TheMenuVariables().currentOfficer, 4);
    // The career calls in order. "Sergeant7" adds none and leaves the officer chosen before it in
    // place.
    const std::vector<std::string> calls = {"FillDefaultNames 12", "SetElement 1", "SetElement 4"};
    EXPECT_EQ(services.career.calls, calls);
    Command("CareerElementMain", "Position8");
    EXPECT_EQ(TheMenuVariables().currentOfficer, 85);
}

TEST_F(CareerScreensTest, TheVanOfACustomCareerStartsItsMissionOnlyWhileTheMenusShow) {
    services.customCareer = true;
    // The same command runs twice. With the menus hidden it must start no session and set no
    // profile, so the later counts come from the second run alone.
    services.menuVisible = false;
    services.career.mission = "MissionA";
    services.career.O(12) = {"Ann", "Lee", "Al"};
    Command("VanMain", "Show");
    EXPECT_TRUE(services.sessions.empty());
    EXPECT_TRUE(services.setupCalls.empty());

    services.menuVisible = true;
    Command("VanMain", "Show");
    // Asserted before the first session is dereferenced below.
    ASSERT_EQ(services.sessions.size(), 1u);
    const SessionStartParams& record = *services.sessions[0];
    EXPECT_STREQ(record.gameName, "CUSTOMCAREER");
    EXPECT_STREQ(record.mapName, "MissionA");
    EXPECT_EQ(record.gameType, 0u);
    EXPECT_EQ(record.maxPlayers, 1u);
    // The profile carries the first name and the nickname; the last name "Lee" is not part of it.
    EXPECT_EQ(services.setupCalls, std::vector<std::string>{"Profile Ann Al 20"});
    // Starting the mission hides the menus, which puts a further "Show" back in the first case.
    EXPECT_FALSE(services.menuVisible);
}

TEST_F(CareerScreensTest, TheVanOutsideACustomCareerPlaysTheBriefingOfTheTimeOfDay) {
    // Day 0 plays the night briefing, 1 the day briefing, and 2 sends no music reply.
    for (int32_t day : {0, 1, 2}) {
        services.career.day = day;
        Command("VanMain", "Show");
        const auto music = RepliesOf(10);
        if (day == 2) {
            EXPECT_TRUE(music.empty());
        } else {
            ASSERT_EQ(music.size(), 1u);
            EXPECT_EQ(music[0].command, day == 0 ? "BriefingNight" : "BriefingDay");
        }
    }
}

TEST_F(CareerScreensTest, TheCrimeBriefingShowsTheMissionsPageAndStartsIt) {
    services.career.mission = "MissionC";
    Command("PreBriefMain", "Show");
    // The page name is "CrimeMenu" followed by the mission's name.
    EXPECT_EQ(RepliesOf(1)[0].command, "CrimeMenuMissionC");
    EXPECT_EQ(TheMenuVariables().currentOfficer, 68);
    Command("PreBriefMain", "StartGame");
    ASSERT_EQ(services.events.size(), 1u);
    EXPECT_EQ(services.events[0].first, 4u);
    // The length of 9 takes in the terminating zero after the eight letters, so the event's data
    // must include it.
    EXPECT_EQ(services.events[0].second, std::string("MissionC", 9));
}

TEST_F(CareerScreensTest, DebriefsRestartTheMedalMoviesAndPlayTheOutcomesMusic) {
    for (const char* screen : {"Debrief", "CoopDebriefMain", "CareerLoseDebrief"}) {
        for (int32_t success : {0, 1}) {
            SCOPED_TRACE(screen);
            services.career.stats[21] = success;
            // Starts away from 0 so that the reset by "Show" can be seen.
            TheMenuVariables().medalMovieState = 3;
            Command(screen, "Show");
            EXPECT_EQ(TheMenuVariables().medalMovieState, 0);
            EXPECT_EQ(RepliesOf(10)[0].command, success ? "MedalMusic" : "Heat_Cue");
        }
    }
}

TEST_F(CareerScreensTest, SavingTheMissionAtTheCareersEndShowsTheEndAndWritesNothing) {
    struct Case {
        const char* next;
        const char* page;
        std::vector<std::string> calls;
    };
    // "victory" and "defeat" stand in place of a next mission and end the career: the end page is
    // shown without FinishMission or Save. With a real next mission both calls are made, in that
    // order.
    const Case cases[] = {
        {"victory", "CareerWon", {}},
        {"defeat", "CareerLost", {}},
        {"MissionD", "CareerMission", {"FinishMission", "Save"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.next);
        services.career.next = c.next;
        // The fake adds to this list on each call, so it is emptied before each case.
        services.career.calls.clear();
        Command("CareerDebriefMain", "SaveMission");
        EXPECT_EQ(RepliesOf(1)[0].command, c.page);
        EXPECT_EQ(services.career.calls, c.calls);
    }
}

TEST_F(CareerScreensTest, ACoopRestartDeletesTheMenusThenGoesToItsLobby) {
    for (int32_t lan : {1, 0}) {
        // Events pile up across commands, so the count of two holds only from an empty list.
        services.events.clear();
        services.lan = lan;
        Command("QenCoopDebrief", "Restart");
        ASSERT_EQ(services.events.size(), 2u);
        // Event 31 must come first; the lobby event follows, 29 for a LAN game and 30 otherwise.
        EXPECT_EQ(services.events[0].first, 31u);
        EXPECT_EQ(services.events[1].first, lan ? 29u : 30u);
    }
}

} // namespace
} // namespace menu_test

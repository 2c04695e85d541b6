// The mission status element: game events, the announcement of a decided
// mission, the deathmatch end and the briefing it opens.
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "ui/hud/UIMissionStatus.h"
#include "ui/hud/UIViewElement.h"

namespace hudtest {
namespace {

// Steps the mission status element through time and checks what it asks of the game. At sets the
// fake clock and runs one Update, so a state change happens at a moment the test names. A decided
// mission goes from idle to waiting, then announcing while the closing line plays, then done. The
// fake game records lines, sounds, prompts, scripts and score broadcasts, and the tests read those
// records. Several tests call Build again for a fresh element while the fake game keeps its
// values, so leftovers matter.
constexpr int32_t kMissionStatusButton = 6;
constexpr int32_t kQuitPromptButton = 50;

class MissionStatusTest : public HudTest {
protected:
    // Fetched from root on each call, because a test may build again and an old reference would
    // point at the earlier element.
    UIMissionStatus& Status() { return *dynamic_cast<UIMissionStatus*>(root->FindHudElement(12)); }
    UIViewElement& View() { return *dynamic_cast<UIViewElement*>(root->FindHudElement(0)); }
    std::vector<int32_t> EffectKinds() {
        std::vector<int32_t> kinds;
        for (const auto& effect : View().Effects())
            kinds.push_back(effect->kind);
        return kinds;
    }
    // Takes absolute times, and the tests give them in rising order within one build.
    void At(float t) {
        game.now = t;
        Status().Update();
    }
};

TEST_F(MissionStatusTest, ACoopSuccessWaitsTheDelayPlaysTheClosingLineAndThenSendsTheScores) {
    game.config["BriefingPromptDelay"] = 3.0f;
    Build();
    game.missionResult = 1;
    // Waiting starts when the result is noticed: 101.5 + 3 = 104.5, the deadline checked below.
    At(101.5f);
    EXPECT_EQ(Status().StatusState(), UIMissionStatus::kWaiting);
    EXPECT_FLOAT_EQ(Status().Deadline(), 104.5f);
    At(104.5f);
    EXPECT_TRUE(game.dialogs.empty()) << "the deadline must be passed, not reached";
    At(104.6f);
    ASSERT_EQ(game.dialogs.size(), 1u);
    EXPECT_EQ(game.dialogs[0].speaker + "." + game.dialogs[0].event + "." + game.dialogs[0].variant,
              "TRIGGER.COMPLETE.SUCCESS_1");
    EXPECT_EQ(Status().StatusState(), UIMissionStatus::kAnnouncing);
    // The fake's line ends 2 s after it starts.
    At(106.6f);
    EXPECT_EQ(game.scoreBroadcasts, 0);
    // The line started at 104.6 and ends at 106.6; as with the deadline, that moment must be
    // passed before the scores go out.
    At(106.7f);
    EXPECT_EQ(game.scoreBroadcasts, 1);
    EXPECT_TRUE(Status().ResultShown());
    EXPECT_EQ(Status().StatusState(), UIMissionStatus::kDone);
    At(110.0f);
    EXPECT_EQ(game.scoreBroadcasts, 1) << "the scores go out once";
    EXPECT_TRUE(game.appEvents.empty()) << "a co-op mission ends from the result prompt";
}

TEST_F(MissionStatusTest, AFailureTurnedSuccessAnnouncesAgainAndTheDefaultDelayIsFifteenSeconds) {
    Build();
    game.missionResult = 2;
    At(101.5f);
    EXPECT_FLOAT_EQ(Status().Deadline(), 116.5f);
    // Past 116.5, so the failure line starts here and ends at 119. The call at 120 finds it over
    // and finishes the announcement.
    At(117.0f);
    At(120.0f);
    EXPECT_EQ(game.dialogs.back().variant, "FAILURE_1");
    game.missionResult = 1;
    // More than a second after the call at 120, so the result is looked at again. The change from
    // 2 to 1 starts a new wait.
    At(121.5f);
    EXPECT_EQ(Status().StatusState(), UIMissionStatus::kWaiting);
    EXPECT_EQ(Status().LastMissionStatus(), 1);
}

TEST_F(MissionStatusTest, NothingIsAnnouncedInTheTutorialNorOnAClient) {
    for (bool tutorial : {true, false}) {
        game.tutorial = tutorial;
        // Tied to the tutorial flag so that each round has one reason for silence: a tutorial on
        // the host, then a normal game on a client.
        game.host = tutorial;
        Build();
        game.missionResult = 1;
        At(101.5f);
        // Well past 116.5, where the default delay would have ended.
        At(130.0f);
        EXPECT_EQ(Status().StatusState(), UIMissionStatus::kIdle) << (tutorial ? "tutorial" : "client");
        EXPECT_TRUE(game.dialogs.empty());
    }
}

TEST_F(MissionStatusTest, TheStatusCheckWaitsASecondUnlessAnEventOrTheCheatAsks) {
    Build();
    At(100.5f);
    game.missionResult = 1;
    // Exactly 1.0 s after the call at 100.5, which is not yet more than a second.
    At(101.5f);
    EXPECT_EQ(Status().StatusState(), UIMissionStatus::kIdle) << "a second has not passed since the last check";
    game.events = {0x00FF0305};
    At(101.6f);
    EXPECT_EQ(Status().StatusState(), UIMissionStatus::kWaiting) << "a killed threat runs the check at once";

    Build();
    // A new element on an earlier time; missionResult is still 1 from the first half.
    At(100.5f);
    game.cheats = 0x1000;
    // Just 0.1 s after the last call, so the cheat and not the clock brings the check on.
    At(100.6f);
    EXPECT_EQ(Status().StatusState(), UIMissionStatus::kWaiting);
}

TEST_F(MissionStatusTest, FlashbangsAndBombsFlashTheViewOfALivingPlayer) {
    struct Case {
        const char* name;
        uint32_t event;
        float flashbangLevel;
        int32_t state;
        int32_t gameType;
        bool host;
        std::vector<int32_t> kinds;
        std::vector<uint32_t> appEvents;
    };
    const Case cases[] = {
        {"flashbang", 11, 3.0f, 0, 0, true, {1, 1, 1}, {}},
        {"weak flashbang", 11, 1.0f, 0, 0, true, {}, {}},
        {"flashbang while down", 11, 3.0f, 3, 0, true, {}, {}},
        {"bomb on the host", 19, 0, 0, 0, true, {3}, {1}},
        {"bomb on a client", 19, 0, 0, 0, false, {3}, {}},
        {"blown up while dead", 20, 0, 4, 0, true, {}, {1}},
        {"bomb in deathmatch", 19, 0, 0, 1, true, {}, {}},
        {"other event", 12, 0, 0, 0, true, {}, {}},
    };
    for (const Case& c : cases) {
        game.gameType = c.gameType;
        game.host = c.host;
        // The fake game outlives each Build, so its record must be emptied or a case would see the
        // events of the one before.
        game.appEvents.clear();
        Build();
        player->mFlashbangLevel.value = c.flashbangLevel;
        player->mState.value = c.state;
        game.events = {0x00FF0000 | c.event};
        // The status element has to handle the event first; the view is updated after it, and then
        // its effects are read.
        Status().Update();
        View().Update();
        EXPECT_EQ(EffectKinds(), c.kinds) << c.name;
        EXPECT_EQ(game.appEvents, c.appEvents) << c.name;
        // The state is set after Build in each round, so without this the next Build would start
        // with a downed or dead player.
        player->mState.value = 0;
    }
}

TEST_F(MissionStatusTest, TheDeathmatchEndPlaysItsSoundOnceAndEndsTheGameFiveSecondsLater) {
    game.gameType = 1;
    Build();
    game.matchOver = true;
    At(101.5f);
    EXPECT_FLOAT_EQ(Status().Deadline(), 103.5f) << "a kill limit leaves two seconds";
    // Past 103.5, so the sound plays here and the five seconds run from 103.6. At 108.6 they are
    // reached but not passed, and 108.7 ends the game.
    At(103.6f);
    EXPECT_EQ(game.namedSounds, (std::vector<std::string>{"endgamegoober/A5EG0B1S041"}));
    At(108.6f);
    EXPECT_TRUE(game.appEvents.empty());
    At(108.7f);
    // One more Update after the end, to show that the sound is not played again.
    At(108.8f);
    EXPECT_EQ(game.namedSounds.size(), 1u);
    EXPECT_EQ(game.appEvents.front(), 1u);

    Build();
    // matchOver is still set from above; the time limit takes away the two seconds, so the
    // deadline is the current time.
    game.matchTimeRanOut = true;
    At(110.0f);
    EXPECT_FLOAT_EQ(Status().Deadline(), 110.0f) << "a time limit ends at once";
}

TEST_F(MissionStatusTest, TheStatusButtonAsksForTheTextInCoopAndRunsTheScoreScriptInDeathmatch) {
    Build();
    root->HandleGameButton(kMissionStatusButton, 1);
    // The release must not ask again: press and release together count as one request.
    root->HandleGameButton(kMissionStatusButton, 0);
    EXPECT_EQ(game.missionTextRequests, 1);
    player->mState.value = 3;
    root->HandleGameButton(kMissionStatusButton, 1);
    EXPECT_EQ(game.missionTextRequests, 1) << "a downed player asks nothing";
    player->mState.value = 0;
    game.gameType = 2;
    Build();
    root->HandleGameButton(kMissionStatusButton, 1);
    EXPECT_EQ(game.scripts, (std::vector<std::string>{"deathmatch.con"}));
}

TEST_F(MissionStatusTest, TheQuitButtonIsRefusedToADownedDeathmatchPlayerWithRespawnsLeft) {
    struct Case {
        const char* name;
        // A limit of -1 means unlimited. Otherwise the respawns left are the limit less the
        // deaths: 3 - 2 = 1 refuses the prompt, 3 - 3 = 0 allows it.
        int32_t gameType, state, respawnLimit, timesDied;
        bool matchOver;
        int32_t prompts;
    };
    const Case cases[] = {
        {"co-op, down", 0, 3, -1, 0, false, 1},
        {"deathmatch, up", 1, 0, -1, 0, false, 1},
        {"deathmatch, down, unlimited", 1, 3, -1, 5, false, 0},
        {"deathmatch, dead, one left", 3, 4, 3, 2, false, 0},
        {"deathmatch, dead, used up", 1, 4, 3, 3, false, 1},
        {"deathmatch, match over", 1, 0, -1, 0, true, 0},
    };
    for (const Case& c : cases) {
        game.gameType = c.gameType;
        game.respawnLimit = c.respawnLimit;
        game.matchOver = c.matchOver;
        game.quitPrompts = 0;
        Build();
        player->mState.value = c.state;
        player->mTimesDied.value = c.timesDied;
        root->HandleGameButton(kQuitPromptButton, 1);
        EXPECT_EQ(game.quitPrompts, c.prompts) << c.name;
        player->mState.value = 0;
    }
}

TEST_F(MissionStatusTest, TheMissionTextOpensTheObjectivesUntilTheResultIsAnnounced) {
    game.multiplayer = true;
    Build();
    // The first byte is the result that the prompts print. missionResult is not set in this test,
    // so the 1 comes from here.
    const uint8_t header[18] = {1};
    const uint8_t summaries[16] = {};
    Status().ShowBriefing(header, summaries, 2, 0);
    // A last argument of 1 opens the result instead of the objectives, marked final; the argument
    // before it is the number of objectives.
    Status().ShowBriefing(header, summaries, 2, 1);
    game.host = false;
    Status().ShowBriefing(header, summaries, 0, 1);
    EXPECT_EQ(game.prompts, (std::vector<std::string>{"objectives: result 1 objectives 2",
                                                      "result 1 host network: result 1 objectives 2 final",
                                                      "result 1 client network: result 1 objectives 0 final"}));
}

TEST_F(MissionStatusTest, AfterTheAnnouncementTheNextMissionTextOpensTheResultOnce) {
    // Without a delay the deadline is 101.5 itself, so the line starts at 101.6, ends at 103.6 and
    // is over by 103.7.
    game.config["BriefingPromptDelay"] = 0.0f;
    Build();
    game.missionResult = 1;
    At(101.5f);
    At(101.6f);
    At(103.7f);
    ASSERT_TRUE(Status().ResultShown());
    const uint8_t header[18] = {1};
    // The last argument is 0, yet the result opens as final because the announcement is done. That
    // happens once, and the same call after it opens the objectives. No summaries are needed for a
    // count of 0.
    Status().ShowBriefing(header, nullptr, 0, 0);
    Status().ShowBriefing(header, nullptr, 0, 0);
    EXPECT_EQ(game.prompts, (std::vector<std::string>{"result 1 host: result 1 objectives 0 final",
                                                      "objectives: result 1 objectives 0"}));
}

} // namespace
} // namespace hudtest

// The manager's update: the four-frame cycle, the time slices and their
// cursors, the sides' modes and the leaders' succession.
#include <string>
#include <vector>

#include "ManagerTestSupport.h"
#include "platform/clock.h"

namespace {

// A team that notes when it was updated.
class NotingTeam : public AITeam {
public:
    using AITeam::AITeam;
    // Each team of the manager appends here, so one officers pass adds kTeamCount entries, not
    // one.
    void Update(float now) override { updates.push_back(now); }
    // Shared by every team and static, so it outlives a test. SetUp empties it before a new
    // manager's teams start to write.
    static inline std::vector<float> updates;
};

class CycleTest : public ManagerWorldTest {
protected:
    void SetUp() override {
        // The base world comes first. The factory has to be in place before a test calls
        // MakeManager, because the teams counted here are those it builds.
        ManagerWorldTest::SetUp();
        NotingTeam::updates.clear();
        SetAITeamFactory([](int32_t number) -> std::unique_ptr<AITeam> { return std::make_unique<NotingTeam>(number); });
    }
    void TearDown() override {
        SetAITeamFactory(nullptr);
        ManagerWorldTest::TearDown();
    }

    // One update at game time t; what ran: "sight", "officers" or "others".
    std::string Frame(float t, float seconds = 0.04f) {
        // The time doubles as a mark: a vision whose updateTime equals t was updated in this very
        // frame. Callers therefore pass a new t each time, or an old update would be read as a new
        // one.
        app.gameTime = t;
        // Wiping the deadline keeps one left by an earlier frame from passing for this frame's
        // others pass.
        map.searchDeadline = 0;
        const size_t teamUpdates = NotingTeam::updates.size();
        // Read before the update, since the others pass is recognised by the deadline it sets from
        // this same clock value. The comparison is exact, so the clock must stand still in
        // between.
        const uint32_t clock = plat::GetTickCount();
        manager->UpdateAI(seconds);
        std::string ran;
        if (manager->officers[0].vision.updateTime == t) ran += "sight";
        if (NotingTeam::updates.size() > teamUpdates) ran += "officers";
        // The others pass shows itself only by its deadline. With a budget of 7 and no suspects or
        // civilians it is clock + 7 - 1 + 0 / 8, or clock + 6. The team count is checked as well,
        // so that an officers pass that happened to set an equal deadline is not mistaken for it.
        if (map.searchDeadline == clock + TheAISlices().othersBudget - 1 + manager->othersCount[1] / 8 &&
            NotingTeam::updates.size() == teamUpdates)
            ran += "others";
        return ran;
    }
};

TEST_F(CycleTest, FramesRunSightOfficersSightOthers) {
    Officer(0, 0, 20, 30);
    Suspect(150, 30);
    ASSERT_NE(MakeManager(), nullptr);
    std::vector<std::string> ran;
    for (int f = 1; f <= 8; ++f) ran.push_back(Frame(float(f)));
    EXPECT_EQ(ran, (std::vector<std::string>{"sight", "officers", "sight", "others", "sight", "officers", "sight",
                                             "others"}));
    // Of the eight frames two are officers frames, the second and the sixth, and each updates
    // every team once.
    EXPECT_EQ(NotingTeam::updates.size(), 2u * kTeamCount);
}

TEST_F(CycleTest, APausedFrameOnlyRefreshesNowAndStopKeepsTheCycleWhereItWas) {
    Officer(0, 0, 20, 30);
    ASSERT_NE(MakeManager(), nullptr);
    EXPECT_EQ(Frame(1.0f), "sight");
    EXPECT_EQ(Frame(2.0f, 0.0f), "");
    EXPECT_FLOAT_EQ(manager->now, 2.0f);
    EXPECT_FALSE(TheAISlices().sightFrame) << "a paused frame leaves the parity alone";
    // The stop command takes effect on the next update, which still refreshes now but runs no
    // pass.
    manager->RunCommandText("stop", nullptr);
    EXPECT_EQ(manager->enabled, 0);
    EXPECT_EQ(Frame(3.0f), "");
    EXPECT_FLOAT_EQ(manager->now, 3.0f);
    manager->RunCommandText("start", nullptr);
    // Frame 1 ran the first sight pass, and the frames at 2 and 3 were skipped, so the second slot
    // of the cycle is due here.
    EXPECT_EQ(Frame(4.0f), "officers") << "the cycle goes on where it stopped";
    EXPECT_EQ(Frame(5.0f), "sight");
}

TEST_F(CycleTest, WithoutSuspectsOrCiviliansTheOthersDeadlineIsTheBudgetLessOne) {
    Officer(0, 0, 20, 30);
    ASSERT_NE(MakeManager(), nullptr);
    TheAISlices().othersBudget = 7;
    const uint32_t start = plat::GetTickCount();
    manager->ThinkSuspectsAndCivilians();
    EXPECT_EQ(map.searchDeadline, start + 6);
    manager->ThinkTeamsAndOfficers();
    // The officers pass replaces the deadline with one of its own, 20 past the same start, and so
    // does not inherit the 6 left of the others pass.
    EXPECT_EQ(map.searchDeadline, start + 20);
}

TEST_F(CycleTest, PassesCutAtTheirBudgetResumeWhereTheyStopped) {
    for (int id = 0; id < 3; ++id) Officer(id, id == 0 ? 0 : id, 20.0f + id * 10, 30);
    for (int i = 0; i < 3; ++i) Suspect(130.0f + i * 10, 30);
    ASSERT_NE(MakeManager(), nullptr);
    AISliceState& slices = TheAISlices();
    // With the clock moving one millisecond at each read, a budget of 2 leaves room for a single
    // officer before the deadline is reached, and a budget of 1 leaves room for none.
    slices.officerBudget = 2;
    slices.othersBudget = 3; // 3 / 8 + 3 - 1: two milliseconds as well
    // The cursor lies far beyond the three suspects. The pass must bring it back into range, and
    // round 0 expects it to start with suspect 0.
    slices.otherSightCursor = 40; // left over from a larger count
    plat::headless::SetClockReadStep(1);
    // Each pass gets one entry in before its deadline; the next resumes after it.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const float t = 10.0f + round;
        manager->now = t;
        // The passes are called directly, without the four-frame cycle, so that both run in every
        // round.
        manager->UpdateOfficerSight();
        manager->UpdateOtherSight();
        for (int i = 0; i < 3; ++i) {
            // The equality is checked for all three officers, so it also fails if a pass does more
            // than its one entry or repeats one.
            EXPECT_EQ(manager->officers[i].vision.updateTime == t, i == round) << "officer " << i;
            EXPECT_EQ(manager->suspects[i].vision.updateTime == t, i == round) << "suspect " << i;
        }
    }
    // After three rounds of one entry each, both cursors have gone past the last index and wrapped
    // to the start.
    EXPECT_EQ(slices.officerSightCursor, 0);
    EXPECT_EQ(slices.otherSightCursor, 0);
    // A spent budget runs nothing at all.
    slices.officerBudget = 1;
    // A time no officer has recorded yet, so that any update in this pass would show.
    manager->now = 20.0f;
    manager->UpdateOfficerSight();
    for (int i = 0; i < 3; ++i) EXPECT_NE(manager->officers[i].vision.updateTime, 20.0f);
}

TEST_F(CycleTest, ASearchUnderWayIsResumedAtTheCharactersNextTurn) {
    Officer(0, 0, 20, 30);
    Suspect(20, 40);
    ASSERT_NE(MakeManager(), nullptr);
    AISuspect& s = manager->suspects[0];
    // A path into the store whose search met a spent deadline at once.
    map.searchDeadline = plat::GetTickCount();
    const PathPointArray avoid(20);
    s.MoveTo(G(150, 0, 30), 1.0f, GridPoint{}, GridPoint{}, GridPoint{}, 0, 0, avoid);
    // The rest proves nothing unless the search is really unfinished, so this is asserted first.
    ASSERT_TRUE(s.mover.IsSearching()) << s.mover.path.state;
    // The new deadline gives the search room. Think has to pick it up by itself, as MoveTo is not
    // called again.
    map.searchDeadline = plat::GetTickCount() + 1000;
    s.Think(1.1f);
    EXPECT_TRUE(s.mover.HasReadyPath()) << s.mover.path.state;
}

// The mission answers with the time divisor kept.
class DivisorQueries : public FakeMissionQueries {
public:
    void SetTimeDivisor(float d) override { divisors.push_back(d); }
    std::vector<float> divisors;
};

TEST_F(CycleTest, TheTimeCheatSlowsTheGameWhileTheLeaderKnowsOfAThreat) {
    DivisorQueries q;
    // q lives on the stack of this test, so the fixture's own queries go back in at the end.
    SetMissionQueries(&q);
    Officer(0, 0, 20, 30);
    Suspect(220, 30); // in the store, out of sight
    ASSERT_NE(MakeManager(), nullptr);
    Frame(1.0f);
    EXPECT_TRUE(q.divisors.empty()) << "only while the cheat is on";
    q.cheats = 1024;
    // The suspect is out of sight, so the leader's knowledge is written by hand. The counts are
    // indexed by brain kind less one.
    manager->officers[0].vision.knownCount[kBrainSuspect - 1] = 1;
    Frame(2.0f);
    manager->officers[0].vision.knownCount[kBrainSuspect - 1] = 0;
    Frame(3.0f);
    // One entry for each change: 4 when the known threat appears in frame 2, and 1 again when it
    // is gone in frame 3. Frame 1 left no entry.
    EXPECT_EQ(q.divisors, (std::vector<float>{4.0f, 1.0f}));
    SetMissionQueries(&queries);
}

TEST_F(CycleTest, ADownedCoopLeaderHandsOverAndTheRolesSwap) {
    struct Case {
        const char* name;
        int client; // officer index that a player drives, -1 none
        int expected;
    } cases[] = {{"a player's officer first", 2, 2}, {"else any free officer", -1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOver();
        Char* leader = Officer(0, 0, 20, 30);
        Officer(1, 1, 30, 30);
        Char* two = Officer(2, 3, 40, 30);
        if (c.client == 2) two->mIsClientControlled.value = 1;
        // The manager is made while officer 0 still stands, so the new leader is the work of the
        // frame below.
        ASSERT_NE(MakeManager(), nullptr);
        leader->mState.value = kCharDowned;
        Frame(1.0f);
        EXPECT_EQ(manager->sideLeader1, c.expected);
        Char* chosen = manager->officers[c.expected].character;
        EXPECT_EQ(chosen->mCurCharRole.value, 0);
        // The old leader takes the role the chosen officer gave up. Officer 2 was placed with role
        // 3 and officer 1 with role 1, hence 3 or 1, while the chosen one gets role 0.
        EXPECT_EQ(leader->mCurCharRole.value, c.expected == 2 ? 3 : 1);
    }
}

TEST_F(CycleTest, LeadersStayInFreeForAllAndWhileTheyMayRespawn) {
    struct Case {
        const char* name;
        int gameType;
    } cases[] = {{"free-for-all", 1}, {"team deathmatch", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartOver();
        queries.gameType = c.gameType;
        Char* leader = Officer(0, 0, 20, 30);
        Officer(1, 1, 30, 30);
        ASSERT_NE(MakeManager(), nullptr);
        // The leader is dead and officer 1 is free to take over, yet in these game types neither
        // the leadership nor the role moves.
        leader->mState.value = kCharDead;
        Frame(1.0f);
        EXPECT_EQ(manager->sideLeader1, 0);
        EXPECT_EQ(leader->mCurCharRole.value, 0);
    }
}

TEST_F(CycleTest, TheSidesModesFollowTheChoiceTheGameAndTheLastDynamicEvent) {
    Officer(0, 0, 20, 30);
    ASSERT_NE(MakeManager(), nullptr);
    AISender& s = *manager->status;
    s.mDynamicMode1.value = 0;
    s.mDynamicMode2.value = 0;
    // The event is 0.5 s old in the frame at 10 and 1.5 s old in the frame at 11, so the buffer
    // ends somewhere between the two.
    manager->lastDynamicEvent[0] = 9.5f;
    Frame(10.0f);
    EXPECT_EQ(manager->sideDynamic[0], 1) << "within the buffer after a dynamic event";
    EXPECT_EQ(s.mAIDynamicMode1.value, 1);
    EXPECT_EQ(manager->sideDynamic[1], 0);
    Frame(11.0f);
    EXPECT_EQ(manager->sideDynamic[0], 0);
    EXPECT_EQ(s.mAIDynamicMode1.value, 0);
    EXPECT_FALSE(manager->TeamFlag(0));
    s.mDynamicMode2.value = 1;
    // The frames at 10 to 13 fall on sight, officers, sight and others, which shows that the modes
    // are worked out whichever pass is due.
    Frame(12.0f);
    EXPECT_EQ(manager->sideDynamic[1], 1) << "the side asked for it";
    EXPECT_TRUE(manager->TeamFlag(1));
    queries.gameType = 1;
    Frame(13.0f);
    // By now the event is 3.5 s old and side 0 has asked for nothing, so the game type alone makes
    // it dynamic.
    EXPECT_EQ(manager->sideDynamic[0], 1) << "every side is dynamic outside team games";
}

} // namespace

// The timer: when it starts, how often it fires, its commands and triggering;
// the named target point.
#include <cmath>
#include <set>

#include "LogicTestSupport.h"
#include "game/data/Random.h"
#include "game/level/Timer.h"

using namespace logictest;

namespace {

// Aims a timer at a recorder entity and tells from the recorder's log when and how often it fired.
// SetUp spawns the recorder before any timer, and SpawnTimer fills in the name, frequency and
// target that a test leaves out. FiringsIn runs the frames and takes the log, so each call counts
// only what fired since the log was last taken. The tests drive the timer by text commands, by
// Triggered or by a direct message, and the last one looks up named target points without a timer.
class TimerTest : public LogicWorld {
protected:
    void SetUp() override {
        LogicWorld::SetUp();
        SpawnRecorder("rec");
        Frame();
    }
    timer* SpawnTimer(Keys keys) {
        // Defaults go behind the test's keys because the first of two equal keys counts: a test's
        // Frequency of 2 wins over the 1 here.
        keys.insert(keys.end(), {{"TargetName", "t1"}, {"Frequency", "1"}, {"Target", "rec"}});
        return dynamic_cast<timer*>(SpawnServer("timer", std::move(keys)));
    }
    // Firings seen over the seconds.
    int FiringsIn(float seconds) {
        // Rounded, not cut: a quotient just below a whole number would otherwise lose a frame.
        Frame(static_cast<int>(std::lround(seconds / testworld::kFrame)));
        return static_cast<int>(TakeLog().size());
    }
};

} // namespace

TEST_F(TimerTest, OnlySpawnFlagsOneWaitsForAStart) {
    struct Case {
        const char* flags;
        bool starts;
    };
    for (const Case& c : {Case{"1", false}, Case{"0", true}, Case{"2", true}, Case{nullptr, true}}) {
        timer* t = c.flags ? SpawnTimer({{"spawnflags", c.flags}}) : SpawnTimer({});
        // At a frequency of 1 the 1.1 seconds have room for exactly one firing.
        EXPECT_EQ(FiringsIn(1.1f), c.starts ? 1 : 0) << (c.flags ? c.flags : "none");
        // The next case uses the same recorder, so this timer has to be gone and the log empty, or
        // its firings would be counted there.
        t->Remove();
        Frame();
        TakeLog();
    }
}

TEST_F(TimerTest, ARandomExtraDelayComesInHundredthsUpToItsBound) {
    // A fixed seed keeps the 300 draws the same from run to run.
    GameSrand(7);
    timer* t = SpawnTimer({{"Frequency", "2"}, {"RandomAddTime", "1"}});
    std::set<int> hundredths;
    for (int i = 0; i < 300; ++i) {
        ASSERT_TRUE(t->mTimer.IsRunning());
        const float delay = t->mTimer.expiry - t->mTimer.start;
        const float scaled = delay * 100.0f;
        EXPECT_NEAR(scaled, std::round(scaled), 0.05f) << delay;
        EXPECT_GE(delay, 2.0f - 1e-4f);
        // Frequency 2 plus an extra of at most 1 gives 2.00 to 3.00, that is 101 possible values
        // in hundredths.
        EXPECT_LE(delay, 3.0f + 1e-4f);
        hundredths.insert(static_cast<int>(std::lround(scaled)));
        // Stands in for the timer running out: it fires and arms the next delay at once, so 300
        // firings need no frames.
        t->HandleMessage(0, "", 1);
    }
    EXPECT_GT(hundredths.size(), 50u) << "the extra delay is drawn anew at each firing";
    EXPECT_EQ(TakeLog().size(), 300u);
}

TEST_F(TimerTest, StartFiresOnceWhileDisabledAndEnableRepeats) {
    timer* t = SpawnTimer({{"spawnflags", "1"}});
    // Start on a disabled timer arms a single firing, so 3.5 seconds bring 1 where a repeating
    // timer brings 3.
    t->RunCommandText("Start", nullptr);
    EXPECT_EQ(FiringsIn(3.5f), 1);
    t->RunCommandText("Enable", nullptr);
    EXPECT_EQ(FiringsIn(3.5f), 3);
    t->RunCommandText("Stop", nullptr);
    EXPECT_EQ(FiringsIn(2.0f), 0);
    EXPECT_EQ(t->mEnabled.value, 1) << "stopping keeps it enabled";
    // mEnabled was still 1 here, yet the timer was idle: On has to start it again and not just set
    // the field.
    t->RunCommandText("On", nullptr);
    EXPECT_EQ(FiringsIn(2.1f), 2);
    t->RunCommandText("Disable", nullptr);
    EXPECT_EQ(FiringsIn(2.0f), 0);
}

TEST_F(TimerTest, TriggeringTogglesIt) {
    timer* t = SpawnTimer({});
    EXPECT_EQ(FiringsIn(1.1f), 1);
    t->RunCommandText("trigger", nullptr);
    EXPECT_EQ(t->mEnabled.value, 0);
    EXPECT_EQ(FiringsIn(2.0f), 0);
    // The call and the text command share one toggle, so this undoes the command above.
    t->Triggered();
    EXPECT_EQ(t->mEnabled.value, 1);
    EXPECT_EQ(FiringsIn(2.1f), 2);
}

TEST_F(TimerTest, WithoutFrequencyOrTargetItNeverRuns) {
    for (const Keys& keys : {Keys{{"Frequency", "0"}}, Keys{{"Frequency", "-1"}}, Keys{{"Target", ""}}}) {
        timer* t = SpawnTimer(keys);
        // Enabled explicitly, so an idle timer here cannot be one that merely waits for its start.
        t->RunCommandText("Enable", nullptr);
        EXPECT_FALSE(t->mTimer.IsRunning()) << keys[0].first << "=" << keys[0].second;
        t->Remove();
    }
    EXPECT_EQ(FiringsIn(2.0f), 0);
}

TEST_F(TimerTest, ATargetItemWithACommandSendsThatCommand) {
    SpawnRecorder("door1");
    SpawnTimer({{"Target", "door1=open"}});
    // Slightly more than the default second, enough for one firing and too short for two.
    Frame(26);
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"door1:open"});
}

TEST_F(TimerTest, ATargetPointIsFoundByNameWithoutRegardToCase) {
    SpawnServer("Target", {{"TargetName", "Spot"}, {"Origin", "10 20 30"}, {"Target", "next"}});
    const Target* point = FindTargetPoint("spot");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->mPos.value.x, 10.0f);
    EXPECT_EQ(point->mPos.value.z, 30.0f);
    EXPECT_STREQ(point->mTarget.value.Text(), "next");
    // An entity of this name does exist, the recorder from SetUp, so the null comes from its class
    // and not from a missing name.
    EXPECT_EQ(FindTargetPoint("rec"), nullptr) << "only Target entities count";
    EXPECT_EQ(FindTargetPoint(""), nullptr);
}

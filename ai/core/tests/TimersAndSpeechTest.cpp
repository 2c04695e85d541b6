// The brains' timers, the speech throttle and the spoken lines.
#include <string>
#include <vector>

#include "MotionTestSupport.h"
#include "ai/core/AITimer.h"
#include "game/entity/EntityGames.h"

namespace {

TEST(AITimerTest, TheModesAndTheirTimes) {
    AITimer t;
    t.SetUntil(5.0f);
    EXPECT_FALSE(t.CheckUntil(5.0f, true)) << "exactly at the until-time the block still holds";
    EXPECT_FALSE(t.IsOver(5.0f));
    EXPECT_TRUE(t.IsOver(5.01f));
    EXPECT_TRUE(t.CheckUntil(5.01f, false));
    EXPECT_EQ(t.mode, AITimer::kBlocked) << "no reset: still blocked";
    EXPECT_TRUE(t.CheckUntil(6.0f, true));
    EXPECT_EQ(t.mode, AITimer::kFree);
    EXPECT_FLOAT_EQ(t.since, 6.0f);
    EXPECT_FALSE(t.CheckUntil(7.0f, true)) << "only a blocked timer passes";

    struct Case {
        const char* before;
        float time, since;
    } cases[] = {
        {"idle", 3.0f, 3.0f},
        {"blocked until 5", 3.0f, 1.0f},  // 2 x 3 - 5
        {"blocked until 2", 3.0f, 3.0f},  // the block is over
        {"waiting", 3.0f, 6.0f},          // until is 0 while waiting
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        AITimer w;
        const std::string b = c.before;
        if (b == "blocked until 5") w.SetUntil(5.0f);
        if (b == "blocked until 2") w.SetUntil(2.0f);
        if (b == "waiting") w.BeginWait(1.0f, 9);
        w.BeginWait(c.time, 42);
        EXPECT_EQ(w.mode, AITimer::kWaiting);
        EXPECT_EQ(w.message, 42u);
        EXPECT_FLOAT_EQ(w.until, 0.0f);
        EXPECT_FLOAT_EQ(w.since, c.since);
        EXPECT_FALSE(w.IsOver(100.0f));
    }
}

TEST(AITimerTest, TheThrottleChecksOnceASecondAndDrawsOnlyWhenItMust) {
    ResetAITuning();
    // A fresh timer counts the whole game time since 0: past every interval, no draw is needed.
    for (int8_t k = 0; k <= 4; ++k) {
        AISpeechTimer s;
        bool spoke = false;
        EXPECT_EQ(DrawsDuring([&] { spoke = s.MaySpeak(3840.0f, k); }), 0) << int(k);
        EXPECT_TRUE(spoke) << int(k);
    }
    // Early in the game a check draws: the second, half a second later, does not even look.
    AISpeechTimer s;
    EXPECT_EQ(DrawsDuring([&] { s.MaySpeak(10.0f, 2); }), 1);
    bool again = true;
    EXPECT_EQ(DrawsDuring([&] { again = s.MaySpeak(10.5f, 2); }), 0);
    EXPECT_FALSE(again);
    EXPECT_EQ(DrawsDuring([&] { s.MaySpeak(10.0f, 2); }), 1) << "the very same instant passes the once-a-second rule";
    // Classes outside 0..4 never speak, yet they count as a check.
    for (int8_t k : {int8_t(5), int8_t(-1)}) {
        AISpeechTimer q;
        EXPECT_FALSE(q.MaySpeak(5000.0f, k));
        EXPECT_FLOAT_EQ(q.lastCheck, 5000.0f);
        EXPECT_FALSE(q.MaySpeak(5000.5f, 4)) << "within a second of the recorded check";
    }
    // Waiting for a reply, or blocked by a line, it may not speak.
    AISpeechTimer busy;
    busy.BeginWait(1.0f, 3);
    EXPECT_FALSE(busy.MaySpeak(5000.0f, 4));
    busy.SetUntil(6000.0f);
    EXPECT_FALSE(busy.MaySpeak(6000.0f, 4));
    EXPECT_TRUE(busy.MaySpeak(6040.0f, 4)) << "past the block, the interval counts from its start";
}

// The dialog player: each line asked for, with the end time it answers.
class FakeDialog : public GameEntity {
public:
    float PlayCharacterDialog(GameEntity&, const char* verb, const char* dialogCase, GameEntity*, uint8_t interrupt,
                              uint8_t, uint8_t friendly) override {
        lines.push_back(std::string(verb) + "." + dialogCase + (interrupt ? " !" : "") + (friendly ? " f" : ""));
        return answer;
    }
    std::vector<std::string> lines;
    float answer = 0.0f;
};

class SpeechTest : public MotionWorldTest {
protected:
    void SetUp() override {
        MotionWorldTest::SetUp();
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = &dialog;
        speaker = Spawn("BG1", 3, 50, 36);
        brain.Init(speaker, kBrainSuspect, 0);
    }
    void TearDown() override {
        server.standard[static_cast<int>(StandardEntity::kDialogPlayer)] = nullptr;
        MotionWorldTest::TearDown();
    }
    FakeDialog dialog;
    Char* speaker = nullptr;
    AISuspect brain;
};

TEST_F(SpeechTest, ALineBlocksTheSpeakerUntilItEndsAndAnUrgentOneInterrupts) {
    dialog.answer = 12.0f;
    ASSERT_TRUE(SaySpeech(brain, 10.0f, "SHOT", 0));
    ASSERT_EQ(dialog.lines.size(), 1u);
    EXPECT_EQ(dialog.lines[0], "SHOT.RANDOM");
    EXPECT_EQ(brain.speechTimer.mode, AITimer::kBlocked);
    EXPECT_FLOAT_EQ(brain.speechTimer.until, 12.3f);
    EXPECT_EQ(brain.speechTimer.lineCounter, 0);

    EXPECT_FALSE(SaySpeech(brain, 11.0f, "BANG", 0)) << "still speaking";
    EXPECT_EQ(dialog.lines.size(), 1u);
    dialog.answer = 14.0f;
    ASSERT_TRUE(SaySpeech(brain, 11.0f, "GAS", 1)) << "an urgent line interrupts a plain one";
    EXPECT_EQ(dialog.lines.back(), "GAS.RANDOM !");
    EXPECT_EQ(brain.speechTimer.urgent, 1);

    // A second urgent line overrides only within 0.3 s of the last throttle check.
    brain.speechTimer.lastCheck = 11.5f;
    EXPECT_TRUE(SaySpeech(brain, 11.8f, "SHOT", 1));
    EXPECT_FALSE(SaySpeech(brain, 12.2f, "SHOT", 1));
    // After the block a plain line goes again.
    EXPECT_TRUE(SaySpeech(brain, 20.0f, "BANG", 0));
}

TEST_F(SpeechTest, AKeyWithoutALineAnswersTrueAndLeavesTheTimerFree) {
    dialog.answer = 0.0f;
    ASSERT_TRUE(SaySpeech(brain, 10.0f, "NOSUCHKEY", 1));
    EXPECT_EQ(dialog.lines.size(), 1u);
    EXPECT_EQ(brain.speechTimer.mode, AITimer::kIdle);
    EXPECT_EQ(brain.speechTimer.urgent, 1);
    // The officers' camp speaks as friendly.
    speaker->mAIFriendly.value = 1;
    SaySpeech(brain, 11.0f, "X", 0);
    EXPECT_EQ(dialog.lines.back(), "X.RANDOM f");
}

// A brain whose own Say is recorded.
class ReplyBrain : public AICivilian {
public:
    bool Say(const char* key, float now, int32_t, int32_t, int32_t, int32_t) override {
        said.emplace_back(key);
        (void)now;
        return true;
    }
    std::vector<std::string> said;
};

TEST(SpeechDoneTest, TheReplyCodesSayTheirKeysAndFreeTheTimer) {
    ReplyBrain b;
    const char* keys[] = {"STK_EXT_DOROPEN", "STK_INT_DOROPEN", "STK_EXT_DOR_LCK", "STK_INT_DOR_LCK",
                          "HOST_RELEASE_NO"};
    for (uint32_t code = 999; code <= 1005; ++code) {
        SCOPED_TRACE(code);
        b.said.clear();
        b.speechTimer.BeginWait(1.0f, 5);
        b.OnSpeechDone(3.0f, code);
        EXPECT_EQ(b.speechTimer.mode, AITimer::kFree);
        EXPECT_EQ(b.speechTimer.message, 0u);
        EXPECT_FLOAT_EQ(b.speechTimer.since, 3.0f);
        if (code >= 1000 && code <= 1004) {
            ASSERT_EQ(b.said.size(), 1u);
            EXPECT_EQ(b.said[0], keys[code - 1000]);
        } else {
            EXPECT_TRUE(b.said.empty());
        }
    }
    // The speech timer's message is the one routed to it.
    b.said.clear();
    b.speechTimer.BeginWait(4.0f, 31);
    EXPECT_TRUE(b.OnMessageDone(31, 1002, 5.0f));
    ASSERT_EQ(b.said.size(), 1u);
    EXPECT_EQ(b.said[0], "STK_EXT_DOR_LCK");
    EXPECT_FALSE(b.OnMessageDone(32, 1002, 5.0f));
}

} // namespace

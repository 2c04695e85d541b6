// The trigger: set off by touch, shot, use and toolkit, its delays and
// states, and the chains of lists that fire each other at once.
#include <cmath>

#include "DoorTestSupport.h"
#include "game/characters/Char.h"
#include "game/entity/Trace.h"

using namespace doortest;

namespace {

// Sets triggers off in the loaded door scene and checks both their state and how often their
// target list reached a probe. SetUp loads the scene, spawns the probe and moves the clock off 0,
// which has to happen before any trigger is made. SpawnTrigger supplies the name, place and
// target, after which a test touches, uses or commands the trigger and steps the time through its
// delays. The probe log is shared by all triggers of a test, so a test that measures a second one
// clears it in between. The last two tests build lists that call each other and rely on the depth
// cap to return.
class TriggerTest : public DoorWorld {
protected:
    void SetUp() override {
        DoorWorld::SetUp();
        ASSERT_TRUE(LoadScene());
        SpawnProbe("probe");
        // A timer due at game time 0 counts as idle; the game's clock never stands there.
        Step();
    }
    trigger* SpawnTrigger(Keys keys) {
        // The first of two equal keys counts: the test's own come first.
        keys.insert(keys.end(), {{"TargetName", "trig"}, {"Origin", "128 0 128"}, {"Target", "probe"}});
        return AsTrigger(SpawnServer("trigger", std::move(keys)));
    }
};

} // namespace

TEST_F(TriggerTest, AStartingStateOfOneFiresOnceAfterItsDelay) {
    // No step runs before the count below, so the firing has to happen within the spawn itself.
    trigger* now = SpawnTrigger({{"State", "1"}});
    EXPECT_EQ(ProbeCount("probe"), 1) << "at once, when the mission's entities exist";
    EXPECT_EQ(now->mState.value, kTriggerFired);
    Step(3);
    EXPECT_EQ(now->mState.value, kTriggerReady) << "no reset delay: ready one tick later";
    EXPECT_EQ(ProbeCount("probe"), 1);
    // The second trigger has the same name and target, so the first one and its log entry have to
    // go before it is measured.
    now->Remove();
    ProbeLog().clear();
    trigger* later = SpawnTrigger({{"State", "1"}, {"TriggerDelay", "0.5"}});
    // Ten steps still lie within the half second; the five after them pass it.
    Step(10);
    EXPECT_EQ(ProbeCount("probe"), 0);
    EXPECT_EQ(later->mState.value, kTriggerSetOff);
    Step(5);
    EXPECT_EQ(ProbeCount("probe"), 1);
}

TEST_F(TriggerTest, AResetDelayBelowZeroFiresOnceThenDisables) {
    trigger* t = SpawnTrigger({{"ResetDelay", "-1"}, {"TriggerDelay", "0.1"}});
    t->Triggered();
    EXPECT_EQ(t->mState.value, kTriggerSetOff);
    Step(4);
    EXPECT_EQ(t->mState.value, kTriggerDisabled);
    // Ignored while disabled, so the count stays at 1 even after the steps that would cover
    // another delay.
    t->Triggered();
    Step(4);
    EXPECT_EQ(ProbeCount("probe"), 1);
    t->RunCommandText("Enable", nullptr);
    EXPECT_EQ(t->mState.value, kTriggerReady);
}

TEST_F(TriggerTest, TheToolkitTakesTheDelayButNeverLessThanFiveSeconds) {
    struct Case {
        const char* flags;
        const char* delay;
        bool can;
        float seconds;
    };
    // Flag 32 admits the toolkit: a delay of 2 is raised to 5 and one of 8 is kept. Flag 16 is the
    // generic use, so the toolkit is refused and the seconds stay 0.
    for (const Case& c : {Case{"32", "2", true, 5.0f}, Case{"32", "8", true, 8.0f}, Case{"16", "8", false, 0.0f}}) {
        trigger* t = SpawnTrigger({{"spawnflags", c.flags}, {"TriggerDelay", c.delay}});
        float seconds = 0.0f;
        EXPECT_EQ(t->CanUseToolkit(&seconds), c.can) << c.flags << " " << c.delay;
        EXPECT_FLOAT_EQ(seconds, c.seconds) << c.flags << " " << c.delay;
        EXPECT_EQ(t->CanUseGeneric(), std::string(c.flags) == "16");
        t->Remove();
        server.EndTick();
    }
    trigger* t = SpawnTrigger({{"spawnflags", "32"}, {"TriggerDelay", "8"}});
    // No step follows, so the list has run despite the TriggerDelay of 8.
    t->RunCommandText("UseToolkit", nullptr);
    EXPECT_EQ(ProbeCount("probe"), 1) << "the toolkit fires at once";
    EXPECT_EQ(t->mState.value, kTriggerFired);
}

TEST_F(TriggerTest, ATouchCountsByWhoTouches) {
    struct Case {
        const char* body;
        bool player;
        int type;
        uint16_t flag;
    };
    // The first two cases differ only in who controls the body: the same type 1 counts as the
    // player or as an officer.
    for (const Case& c : {Case{"VSK", true, 1, kTriggerByPlayer}, Case{"VSK", false, 1, kTriggerByOfficer},
                          Case{"BG1", false, 3, kTriggerBySuspect}, Case{"FH1", false, 2, kTriggerByCivilian},
                          Case{"MH1", false, 4, kTriggerByHostage}}) {
        auto* who = dynamic_cast<Char*>(SpawnServer(c.body, {{"TargetName", "who"}, {"Origin", "64 0 64"}}));
        ASSERT_NE(who, nullptr) << c.body;
        who->mCharType.value = static_cast<uint8_t>(c.type);
        who->mIsClientControlled.value = c.player ? 1 : 0;
        // Three masks per toucher: the five toucher flags together (0x187), his own alone, and the
        // nine low flags without his. The last shows that no other flag lets him in.
        for (uint16_t flags : {uint16_t(0x1 | 0x2 | 0x4 | 0x80 | 0x100), c.flag, uint16_t(~c.flag & 0x1FF)}) {
            trigger* t = SpawnTrigger({{"spawnflags", std::to_string(flags)}});
            t->Touched(*who);
            const bool set = (flags & c.flag) != 0;
            EXPECT_EQ(t->mState.value, set ? kTriggerSetOff : kTriggerReady)
                << c.body << (c.player ? " played" : "") << " flags " << flags;
            t->Remove();
            server.EndTick();
        }
        who->Remove();
        server.EndTick();
    }
}

TEST_F(TriggerTest, ADisabledTriggerIgnoresTouchShotAndUse) {
    auto* who = dynamic_cast<Char*>(SpawnServer("VSK", {{"TargetName", "who"}, {"Origin", "64 0 64"}, {"Skin", "figure"}}));
    ASSERT_NE(who, nullptr);
    // 63 sets the six low flags, with 16 for use and 32 for the toolkit among them, so it is the
    // disabled state that refuses here and not a missing flag.
    trigger* t = SpawnTrigger({{"spawnflags", "63"}});
    t->RunCommandText("Disable", nullptr);
    t->Touched(*who);
    t->RunCommandText("Shot", nullptr);
    t->UseGeneric();
    t->UseToolkit();
    t->RunCommandText("trigger", nullptr);
    t->RunCommandText("Fire", nullptr);
    // Not even Reset leads out of the disabled state; Enable does.
    t->RunCommandText("Reset", nullptr);
    EXPECT_EQ(t->mState.value, kTriggerDisabled);
    EXPECT_FALSE(t->CanUseGeneric());
    EXPECT_FALSE(t->CanUseToolkit(nullptr));
    // Gives a delayed firing the time to show itself before the log is checked.
    Step(3);
    EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(TriggerTest, ATriggerThatFiresItselfStopsAtTheDepthCap) {
    // The call to itself stands before the probe, so each run descends into the next one first. At
    // 64 the descent stops, and on the way back each of the 64 lists goes on to the probe.
    trigger* t = SpawnTrigger({{"Target", "trig=Fire, probe"}});
    t->Triggered();
    // Runs the list at once for the trigger just set off, so the count below needs no step.
    t->Fire();
    EXPECT_EQ(t->mState.value, kTriggerFired);
    EXPECT_EQ(ProbeCount("probe"), 64) << "every list that ran reached the probe after the loop";
}

TEST_F(TriggerTest, TwoDoorsThatReopenEachOtherStopAtTheDepthCap) {
    door* a =
        AsDoor(SpawnServer("door", {{"TargetName", "a"}, {"Origin2", "0 0 64"}, {"opentarget", "b=(close, open)"}}));
    door* b =
        AsDoor(SpawnServer("door", {{"TargetName", "b"}, {"Origin2", "0 0 64"}, {"opentarget", "a=(close, open)"}}));
    // Opening a closes and opens b, whose own opening does the same to a, and so on without end.
    // The command has to return, with both doors left opening.
    a->RunCommandText("open", nullptr);
    EXPECT_EQ(a->mState.value, kDoorOpening);
    EXPECT_EQ(b->mState.value, kDoorOpening);
}

// The switch, random and device triggers and the plain trigger's second name.
#include "LogicTestSupport.h"
#include "game/data/Random.h"
#include "game/level/TriggerVariants.h"

using namespace logictest;

namespace {

using Log = std::vector<std::string>;

// Fires the switch, random and device triggers and reads from two recorders which of their two
// lists ran. Spawn gives every trigger the first list "a" and the second list "b", so a log line
// names the list directly. FireOnce sets a trigger off and runs the frames it needs to be ready
// again, and TakeLog returns the lines and empties the log for the next check. The random
// trigger's tests seed the game's random numbers first where the outcome depends on a draw. The
// group tests also depend on when PostSpawn runs, because that is where a group's choice at the
// start is made.
class TriggerVariantsTest : public LogicWorld {
protected:
    void SetUp() override {
        LogicWorld::SetUp();
        ASSERT_TRUE(LoadScene());
        SpawnRecorder("a");
        SpawnRecorder("b");
        Frame();
    }
    template <class T> T* Spawn(const char* className, Keys keys, bool postSpawn = true) {
        keys.insert(keys.end(), {{"Origin", "128 0 128"}, {"Target", "a"}, {"Target2", "b"}});
        // Without postSpawn the entity is only created, and the test has to call PostSpawn itself
        // when its whole group exists.
        GameEntity* e = postSpawn ? SpawnServer(className, std::move(keys)) : server.Spawn(className, std::move(keys));
        return dynamic_cast<T*>(e);
    }
    // Sets the trigger off and lets it fire and get ready again.
    void FireOnce(trigger& t) {
        t.Triggered();
        // Without a reset delay three frames are enough to fire and become ready; a trigger that
        // is not ready yet would ignore the next setting off.
        Frame(3);
    }
};

} // namespace

TEST_F(TriggerVariantsTest, ASwitchAlternatesItsTwoLists) {
    struct Case {
        const char* start;
        Log fired;
    };
    // Switch 0 starts with the first list and 1 with the second, and each firing flips it. One
    // case fires four times and the other three, so the check that the lists are put back runs
    // after an even and an odd number of flips.
    for (const Case& c : {Case{"0", {"a:trigger", "b:trigger", "a:trigger", "b:trigger"}},
                          Case{"1", {"b:trigger", "a:trigger", "b:trigger"}}}) {
        auto* s = Spawn<trigger_switch>("trigger_switch", {{"TargetName", "sw"}, {"Switch", c.start}});
        for (size_t i = 0; i < c.fired.size(); ++i)
            FireOnce(*s);
        EXPECT_EQ(TakeLog(), c.fired) << "Switch " << c.start;
        EXPECT_STREQ(s->mTarget.value.Text(), "a") << "the lists are put back";
        EXPECT_STREQ(s->mTarget2.value.Text(), "b");
        s->Remove();
        Frame();
    }
}

TEST_F(TriggerVariantsTest, FireOnAReadySwitchOnlyFlipsIt) {
    auto* s = Spawn<trigger_switch>("trigger_switch", {{"TargetName", "sw"}});
    // The switch is ready and not set off, so Fire turns 0 into 1 and runs no list, neither now
    // nor in the frames after.
    s->RunCommandText("Fire", nullptr);
    EXPECT_EQ(s->mSwitch.value, 1);
    Frame(3);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(TriggerVariantsTest, OnAndOffOnlySetTheSwitchOffWhenItIsReady) {
    // Starts on, so On has nothing to do. The reset delay of 5 later keeps the fired trigger from
    // being ready for the second On.
    auto* s = Spawn<trigger_switch>("trigger_switch", {{"TargetName", "sw"}, {"ResetDelay", "5"}, {"Switch", "1"}});
    s->RunCommandText("On", nullptr);
    Frame(3);
    EXPECT_TRUE(TakeLog().empty()) << "already on";
    s->RunCommandText("Off", nullptr);
    Frame(3);
    EXPECT_EQ(TakeLog(), Log{"b:trigger"});
    EXPECT_EQ(s->mSwitch.value, 0);
    s->RunCommandText("On", nullptr);
    // Thirty frames lie well within the 5 seconds, so the On before them is dropped and not kept
    // for later.
    Frame(30);
    EXPECT_TRUE(TakeLog().empty()) << "waiting its reset delay";
    EXPECT_EQ(s->mSwitch.value, 0);
    s->RunCommandText("Off", nullptr);
    EXPECT_EQ(s->mState.value, kTriggerFired) << "already off";
}

TEST_F(TriggerVariantsTest, TheChanceOfTheSecondListWithoutAGroup) {
    struct Case {
        const char* chance;
        int low, high;
    };
    GameSrand(11);
    // The bounds fit a chance of Chance - 1 in 100: 100 gives about 9900 of the 10000 picks and 50
    // about 4900, while 1 never picks the second list and 101 always does.
    for (const Case& c : {Case{"100", 9800, 9990}, Case{"1", 0, 0}, Case{"101", 10000, 10000},
                          Case{"50", 4700, 5100}}) {
        auto* r = Spawn<trigger_random>("trigger_random", {{"TargetName", "rnd"}, {"Chance", c.chance}});
        int secondary = 0;
        for (int i = 0; i < 10000; ++i) {
            // Only makes the choice and fires nothing, so 10000 picks need no frames and leave the
            // log empty.
            r->PickTarget();
            secondary += r->mSelection.value == kRandomSecondary ? 1 : 0;
        }
        EXPECT_GE(secondary, c.low) << "Chance " << c.chance;
        EXPECT_LE(secondary, c.high) << "Chance " << c.chance;
        r->Remove();
        server.EndTick();
    }
}

TEST_F(TriggerVariantsTest, WithoutRandomizeTheStartChoiceHolds) {
    // Several seeds, so that the test does not hang on which list one particular draw happens to
    // choose.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        GameSrand(seed);
        auto* r = Spawn<trigger_random>("trigger_random", {{"TargetName", "rnd"}});
        ASSERT_NE(r->mSelection.value, kRandomNotChosen);
        // Chosen during the spawn, before any firing; the four firings below have to repeat it.
        const uint8_t chosen = r->mSelection.value;
        for (int i = 0; i < 4; ++i)
            FireOnce(*r);
        EXPECT_EQ(TakeLog(), Log(4, chosen == kRandomPrimary ? "a:trigger" : "b:trigger")) << seed;
        EXPECT_EQ(r->mSelection.value, chosen);
        r->Remove();
        Frame();
    }
}

TEST_F(TriggerVariantsTest, AGroupHasExactlyOnePrimaryChosenByItsFirstMember) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        GameSrand(seed);
        std::vector<trigger_random*> group;
        // Created without PostSpawn so that all three exist when the first one chooses. A member
        // that finds no others in its group would just take its first list.
        for (const char* name : {"g1", "g2", "g3"})
            group.push_back(Spawn<trigger_random>("trigger_random", {{"TargetName", name}, {"Group", "Vault"}}, false));
        // The mission's entities exist; then each gets its PostSpawn in list order.
        group[0]->Record()->PostSpawn();
        int primaries = 0;
        for (trigger_random* t : group)
            primaries += t->mSelection.value == kRandomPrimary ? 1 : 0;
        EXPECT_EQ(primaries, 1) << seed;
        // Kept before the two run their own PostSpawn, which must not draw again and so break the
        // single primary.
        const uint8_t second = group[1]->mSelection.value, third = group[2]->mSelection.value;
        group[1]->Record()->PostSpawn();
        group[2]->Record()->PostSpawn();
        EXPECT_EQ(group[1]->mSelection.value, second) << "the others make no choice at start";
        EXPECT_EQ(group[2]->mSelection.value, third);
        for (trigger_random* t : group)
            t->Remove();
        Frame();
    }
}

TEST_F(TriggerVariantsTest, AGroupThatRandomizesOnlyAfterFiringStartsOnPrimaries) {
    GameSrand(3);
    std::vector<trigger_random*> group;
    // Randomize 1 puts the choice off until a firing, so each PostSpawn here leaves its member on
    // the first list.
    for (const char* name : {"g1", "g2", "g3"})
        group.push_back(Spawn<trigger_random>("trigger_random",
                                              {{"TargetName", name}, {"Group", "vault"}, {"Randomize", "1"}}));
    for (trigger_random* t : group)
        EXPECT_EQ(t->mSelection.value, kRandomPrimary);
    // Any member can bring the choice about; the second is taken here. It still fires its own
    // first list and only then is the group drawn.
    FireOnce(*group[1]);
    EXPECT_EQ(TakeLog(), Log{"a:trigger"});
    int primaries = 0;
    for (trigger_random* t : group)
        primaries += t->mSelection.value == kRandomPrimary ? 1 : 0;
    // One primary among three leaves two on their second list, so the first or the third member
    // has to be one of them. The pick that follows relies on this.
    EXPECT_EQ(primaries, 1) << "the firing made the group's choice";
    // A member that fires its second list leaves the choice as it is.
    trigger_random* secondary = group[0]->mSelection.value == kRandomSecondary ? group[0] : group[2];
    const uint8_t before[3] = {group[0]->mSelection.value, group[1]->mSelection.value, group[2]->mSelection.value};
    FireOnce(*secondary);
    EXPECT_EQ(TakeLog(), Log{"b:trigger"});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(group[static_cast<size_t>(i)]->mSelection.value, before[i]) << i;
}

TEST_F(TriggerVariantsTest, ALoneGroupMemberUsesItsFirstList) {
    // Without a group a Chance of 101 would always take the second list, so a primary here shows
    // that the chance is not applied.
    auto* r = Spawn<trigger_random>("trigger_random", {{"TargetName", "solo"}, {"Group", "alone"}, {"Chance", "101"}});
    EXPECT_EQ(r->mSelection.value, kRandomPrimary);
}

TEST_F(TriggerVariantsTest, ADeviceFiresItsSecondListAtOnceForTheToolkitOnly) {
    // Flag 32 admits the toolkit, and the delay of 1 second tells the two ways apart: the toolkit
    // skips it, the plain trigger command waits for it.
    auto* d = Spawn<trigger_device>("trigger_device", {{"TargetName", "dev"}, {"spawnflags", "32"},
                                                        {"TriggerDelay", "1"}});
    d->RunCommandText("UseToolkit", nullptr);
    EXPECT_EQ(TakeLog(), Log{"b:trigger"}) << "at once";
    // The second list was fired without lasting effect on the first, which the command below still
    // needs.
    EXPECT_STREQ(d->mTarget.value.Text(), "a");
    // Lets the device become ready again, since the next command would be ignored before that.
    Frame(2);
    d->RunCommandText("trigger", nullptr);
    // Twenty frames stay below the second and ten more pass it.
    Frame(20);
    EXPECT_TRUE(TakeLog().empty()) << "before the delay";
    Frame(10);
    EXPECT_EQ(TakeLog(), Log{"a:trigger"});
}

TEST_F(TriggerVariantsTest, TheSecondNameIsAPlainTrigger) {
    auto* t = Spawn<Info_Trigger>("Info_Trigger", {{"TargetName", "plain"}});
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->IsKindOf("trigger"));
    // The cast has to return the very same object, so code that handles triggers can work with
    // this class too.
    EXPECT_EQ(AsTrigger(t), t);
    FireOnce(*t);
    EXPECT_EQ(TakeLog(), Log{"a:trigger"});
    EntityHandle cursor;
    bool found = false;
    // The search asks for the class "trigger" although this one was spawned under another name, so
    // it has to match by kind. The loop runs through to null, because other triggers may come
    // before this one.
    while (GameEntity* e = cursor.NextEntityOfClass("trigger"))
        found = found || e == t;
    EXPECT_TRUE(found) << "a search for triggers finds it";
}

// What the empty hand takes as a use target among the level's doors,
// triggers and world items, and what the use then does to a door or a trigger.
#include "DoorTestSupport.h"
#include "GrenadeTestSupport.h"
#include "game/characters/CharItem.h"
#include "game/level/Door.h"
#include "game/level/Trigger.h"
#include "game/level/WorldItems.h"

using namespace grenadetest;

namespace {

// Asks an officer's empty hand which entities it accepts as use targets, then carries the use out
// and checks the door's or trigger's state. SetUp spawns the officer and takes the item in slot 0
// as his hand, which every test shares. AcceptGenericTarget answers whether a target is taken and
// aims the officer at it, UseOn performs the use on the hand's stored target, and GenericUse does
// both the check and the use for a target given by handle. Doors and triggers are made anew for
// each case, since a use changes their state.
class UseTargetsTest : public GrenadeWorld {
protected:
    // The empty hand without a generic row: its use is done at once.
    void AddTables() override { AddLines("VSK_data.dat", "InventoryItems", "    None 0 0 0 0 use 0 0 0 0 0 0 0\n"); }
    void SetUp() override {
        GrenadeWorld::SetUp();
        officer = Person("VSK", 1, {-80, 0, 32});
        ASSERT_NE(officer, nullptr);
        hand = officer->Inventory().GetItem(0);
    }
    door* Door(const char* flags) {
        return Make<door>("door", {0, 0, 0}, {{"Origin2", "0 0 64"}, {"Thickness", "4"}, {"spawnflags", flags}});
    }
    trigger* Trigger(const char* flags) { return Make<trigger>("trigger", {0, 0, 96}, {{"spawnflags", flags}}); }
    // The hand's generic use of the entity, run to its trigger.
    void UseOn(Char& user, GameEntity& target) {
        // Taken from the user and not from the fixture's hand, because a suspect opens a door with
        // this too.
        CharItem* item = user.Inventory().GetItem(0);
        // GenericTrigger acts on the stored target and clears it afterwards, so it has to be set
        // before each call.
        item->mTarget.SetFromEntity(&target);
        item->GenericTrigger();
    }

    Char* officer = nullptr;
    CharItem* hand = nullptr;
};

// One target offered to the hand: accepted is the value AcceptGenericTarget returns, triggerFlag
// the one it writes through its pointer. The two are independent, as a trigger can be marked and
// still refused.
struct AcceptCase {
    const char* what;
    const char* flags;
    uint8_t state; // the trigger's; unused for doors
    int accepted;
    int triggerFlag;
};

} // namespace

TEST_F(UseTargetsTest, TheHandTakesDoorsAndUseTriggersAndMarksTriggersForTheHud) {
    const AcceptCase cases[] = {
        {"door", "0", 0, 1, 0},
        {"door", "64", 0, 0, 0}, // passed over
        {"trigger", "16", kTriggerReady, 1, 0},
        {"trigger", "2064", kTriggerReady, 1, 1},
        {"trigger", "2048", kTriggerReady, 0, 1}, // marked, but takes no use
        {"trigger", "2064", kTriggerSetOff, 0, 1},
        {"trigger", "32", kTriggerReady, 0, 0}, // the toolkit's
        {"trigger", "1", kTriggerReady, 0, 0},
    };
    // The flags add up: 2064 is 2048 + 16, so that trigger is both marked and usable, while 2048
    // alone only marks and 16 alone only admits the use.
    for (const AcceptCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " flags " + c.flags + " state " + std::to_string(c.state));
        GameEntity* target = nullptr;
        if (std::string(c.what) == "door") {
            target = Door(c.flags);
        } else {
            trigger* t = Trigger(c.flags);
            ASSERT_NE(t, nullptr);
            // Written directly, so the case of a trigger already set off needs neither a use nor
            // any frames.
            t->mState.value = c.state;
            target = t;
        }
        ASSERT_NE(target, nullptr);
        // An accepted target stays in this handle, so each case starts with it empty and a refused
        // one has to leave it without that target.
        officer->mUseTarget.Clear();
        int triggerFlag = 0;
        EXPECT_EQ(hand->AcceptGenericTarget(target, &triggerFlag), c.accepted);
        EXPECT_EQ(triggerFlag, c.triggerFlag);
        EXPECT_EQ(officer->mUseTarget.GetServerEntity() == target, c.accepted == 1) << "the accepted one is aimed at";
        EXPECT_EQ(hand->AcceptGenericTarget(target, nullptr), c.accepted) << "the flag is optional";
    }
    EXPECT_EQ(hand->AcceptGenericTarget(nullptr, nullptr), 0);
}

TEST_F(UseTargetsTest, EvidenceIsTakenOnlyWhileItShows) {
    auto* evidence = Make<Evidence>("Evidence", {0, 40, 0});
    ASSERT_NE(evidence, nullptr);
    EXPECT_EQ(hand->AcceptGenericTarget(evidence, nullptr), 1);
    // Triggering is what ends its showing; the same object is refused straight away, without a
    // frame in between.
    evidence->Triggered();
    EXPECT_EQ(hand->AcceptGenericTarget(evidence, nullptr), 0);
}

TEST_F(UseTargetsTest, OnlyAnOfficerOfTheDynamicSideThrowsADoorOpenFast) {
    Char* suspect = Person("BG1", 3, {-80, 0, 96});
    ASSERT_NE(suspect, nullptr);
    struct Case {
        const char* who;
        Char* user;
        uint8_t role;
        bool flag0, flag1;
        uint8_t state;
    } cases[] = {
        {"officer, team 0 dynamic", officer, 1, true, false, kDoorOpeningFast},
        {"officer, team 0 not dynamic", officer, 1, false, true, kDoorOpening},
        {"officer of role 5, team 1 dynamic", officer, 5, false, true, kDoorOpeningFast},
        {"suspect, both dynamic", suspect, 0, true, true, kDoorOpening},
    };
    // The role picks the team flag that counts: role 1 goes by teamFlags[0] and role 5 by
    // teamFlags[1]. With only flag 1 set, role 1 opens normally and role 5 fast. A suspect opens
    // normally even with both set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        ai.teamFlags[0] = c.flag0;
        ai.teamFlags[1] = c.flag1;
        c.user->mCurCharRole.value = c.role;
        // A new shut door for each case, as the one before is already opening.
        door* d = Door("0");
        ASSERT_NE(d, nullptr);
        UseOn(*c.user, *d);
        EXPECT_EQ(d->mState.value, c.state);
        EXPECT_FALSE(c.user->Inventory().GetItem(0)->mTarget.GetServerEntity()) << "the target is cleared";
    }
}

TEST_F(UseTargetsTest, AUsedTriggerIsSetOffAndFiresItsList) {
    SpawnServer("doorprobe", {{"TargetName", "switched"}, {"Origin", "32 0 200"}});
    // The probe's log is shared, so entries made before this point would spoil the exact
    // comparison at the end.
    doortest::ProbeLog().clear();
    trigger* t = Make<trigger>("trigger", {0, 0, 96}, {{"spawnflags", "16"}, {"Target", "switched"}});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(hand->AcceptGenericTarget(t, nullptr), 1);
    Step(); // the clock leaves 0, where a timer due now would count as idle
    UseOn(*officer, *t);
    EXPECT_EQ(t->mState.value, kTriggerSetOff);
    EXPECT_EQ(hand->AcceptGenericTarget(t, nullptr), 0) << "not again while it is set off";
    // The use only sets the trigger off; its list runs in one of the following steps.
    Step(3);
    EXPECT_EQ(doortest::ProbeLog(), (std::vector<std::string>{"switched:trigger"}));
}

TEST_F(UseTargetsTest, FromAPlayersMachineTheServerTakesOnlyWhatTheUseKeyMayWork) {
    struct Case {
        const char* flags;
        bool player;
        bool taken;
    } cases[] = {
        {"16", true, true},
        {"32", true, false}, // the toolkit's, named by the player's machine
        {"1", true, false},  // set off by walking in only
        {"32", false, true}, // the computer's own officer goes by the trigger's own rules
    };
    // Flag 32 appears twice and differs only in who asks: refused when the officer is played from
    // a client, taken when the computer plays him.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.flags) + (c.player ? " player" : " computer"));
        officer->mIsClientControlled.value = c.player ? 1 : 0;
        trigger* t = Trigger(c.flags);
        ASSERT_NE(t, nullptr);
        EntityHandle handle;
        handle.SetFromEntity(t);
        // Names the target by its handle, so the server has to judge for itself whether this user
        // may work it; 0 means refused.
        EXPECT_EQ(hand->GenericUse(0, handle) != 0, c.taken);
        EXPECT_EQ(t->mState.value, c.taken ? kTriggerSetOff : kTriggerReady);
    }
    // The last case left the officer to the computer, so he is made a player again before the door
    // is tried.
    officer->mIsClientControlled.value = 1;
    door* passedOver = Door("64");
    ASSERT_NE(passedOver, nullptr);
    EntityHandle handle;
    handle.SetFromEntity(passedOver);
    // A door with flag 64 was refused by AcceptGenericTarget above; naming it by handle must not
    // get round that, so it stays shut.
    EXPECT_EQ(hand->GenericUse(0, handle), 0);
    EXPECT_EQ(passedOver->mState.value, kDoorShut);
}

// The door on the server: its spawn keys, the swing's states, trying, the
// paired leaf, its target lists, its commands and the least of its charges.
#include <cmath>

#include "DoorTestSupport.h"

using namespace doortest;

namespace {

// Each test spawns doors with a few keys changed, sends them commands through Run() or calls their
// methods, and reads the networked fields directly. A command changes the state within the call,
// but the swing itself, the end states and a charge's breach come only with Step(). Probes stand
// in for targets and count how often a list fired, and serverSounds counts what was played. Tables
// of cases mostly remove each door and end the tick, so that the next row starts with a fresh one.
class DoorTest : public DoorWorld {
protected:
    void SetUp() override {
        DoorWorld::SetUp();
        ASSERT_TRUE(LoadScene());
    }
    // Static, so it works on any entity; the second argument is null because no test here needs
    // it.
    static int Run(GameEntity& e, const char* text) { return e.RunCommandText(text, nullptr); }
};

} // namespace

TEST_F(DoorTest, SpawnKeysGiveTheSwingAndItsDefaults) {
    struct Case {
        Keys changes;
        float maxAngle, closeSpeed, thickness;
    };
    const float halfPi = 1.5707964f;
    // Angles and speeds are given in degrees and held in radians. MaxAngle is kept between 0 and
    // 180, so 200 gives 3.1415927 and -10 gives 0. An empty CloseSpeed falls back to 1 radian a
    // second, while "0" is taken as it stands. Thickness is held as a half with a floor of 0.5:
    // 0.6 would give 0.3 and is raised.
    for (const Case& c : {
             Case{{}, halfPi, halfPi, 2.0f},
             Case{{{"MaxAngle", "200"}}, 3.1415927f, halfPi, 2.0f},
             Case{{{"MaxAngle", "-10"}}, 0.0f, halfPi, 2.0f},
             Case{{{"CloseSpeed", ""}}, halfPi, 1.0f, 2.0f},
             Case{{{"CloseSpeed", "0"}}, halfPi, 0.0f, 2.0f},
             Case{{{"Thickness", ""}}, halfPi, halfPi, 0.5f},
             Case{{{"Thickness", "0.6"}}, halfPi, halfPi, 0.5f},
         }) {
        door* d = SpawnDoor(c.changes);
        ASSERT_NE(d, nullptr);
        // A row changes one key at most, so the first is enough to name it.
        const std::string what = c.changes.empty() ? "defaults" : c.changes[0].first + "=" + c.changes[0].second;
        EXPECT_NEAR(d->mMaxAngle.value, c.maxAngle, 1e-5f) << what;
        EXPECT_NEAR(d->mCloseSpeed.value, c.closeSpeed, 1e-5f) << what;
        EXPECT_FLOAT_EQ(d->mThickness.value, c.thickness) << what;
        EXPECT_EQ(d->mState.value, kDoorShut) << what;
        EXPECT_EQ(d->mMass.value, 100.0f) << what;
        d->Remove();
        server.EndTick();
    }
}

TEST_F(DoorTest, WithoutOrigin2TheDoorSwingsAlongX) {
    door* d = SpawnDoor({{"Origin2", ""}});
    ASSERT_NE(d, nullptr);
    // Without a second point there is no direction to work out, so the door takes the unit x axis
    // and a length of 1; the swing still has an axis to work with.
    EXPECT_FLOAT_EQ(d->mDir.value.x, 1.0f);
    EXPECT_FLOAT_EQ(d->mDir.value.z, 0.0f);
    EXPECT_FLOAT_EQ(d->mLength.value, 1.0f);
    EXPECT_EQ(d->mState.value, kDoorShut);
    d->Open(0);
    EXPECT_EQ(d->mState.value, kDoorOpening) << "it still works, about the wrong width";
}

TEST_F(DoorTest, ANegativeMaxAngleOpensAndShutsAtOnce) {
    door* d = SpawnDoor({{"MaxAngle", "-10"}});
    Run(*d, "open");
    EXPECT_EQ(d->mState.value, kDoorOpening);
    // The maximum angle is held at 0, so the swing is over at its first update. It still passes
    // through the opening state, because the command alone does not finish it.
    Step();
    EXPECT_EQ(d->mState.value, kDoorOpen);
    Run(*d, "close");
    Step();
    EXPECT_EQ(d->mState.value, kDoorShut);
}

TEST_F(DoorTest, TheSwingEndsInTheOpenAndShutStatesAtTheSpeedsOfTheState) {
    door* d = SpawnDoor();
    Run(*d, "open");
    EXPECT_FLOAT_EQ(d->mAngleVel.value, 1.5707964f);
    EXPECT_EQ(d->mMass.value, 99.0f) << "a door that is not shut can be pushed";
    // A frame is 0.04 s: 20 frames make 0.8 s and the 6 below bring it to 1.04 s, just past the 1
    // s that 90 degrees take at 90 a second.
    Step(20);
    EXPECT_EQ(d->mState.value, kDoorOpening) << "0.8 s of a 1 s swing";
    Step(6);
    EXPECT_EQ(d->mState.value, kDoorOpen);
    EXPECT_NEAR(d->mAngle.value, 1.5707964f, 0.002f);
    EXPECT_EQ(d->mAngleVel.value, 0.0f);
    Run(*d, "close_dynamic");
    EXPECT_EQ(d->mState.value, kDoorClosingFast);
    // Closing turns the other way at twice the speed, so the sign is negative and the size is pi.
    EXPECT_NEAR(d->mAngleVel.value, -3.1415927f, 0.002f);
    // 13 frames are 0.52 s, just over the half second that the fast swing needs.
    Step(13);
    EXPECT_EQ(d->mState.value, kDoorShut) << "twice as fast";
    EXPECT_EQ(d->mAngle.value, 0.0f);
    EXPECT_EQ(d->mMass.value, 100.0f);
}

TEST_F(DoorTest, OpenAndCloseFollowTheTableOfStates) {
    struct Case {
        uint8_t from;
        const char* command;
        uint8_t to;
    };
    // A normal swing can be reversed, or sped up in its own direction. A fast opening ignores each
    // command tried here, whereas a fast closing gives way to "open_dynamic" alone. No command
    // slows a fast swing down.
    for (const Case& c : {
             Case{kDoorShut, "open", kDoorOpening},
             Case{kDoorShut, "open_dynamic", kDoorOpeningFast},
             Case{kDoorShut, "close", kDoorShut},
             Case{kDoorOpen, "open", kDoorOpen},
             Case{kDoorOpen, "close", kDoorClosing},
             Case{kDoorOpen, "close_dynamic", kDoorClosingFast},
             Case{kDoorOpening, "open", kDoorOpening},
             Case{kDoorOpening, "open_dynamic", kDoorOpeningFast},
             Case{kDoorOpening, "close", kDoorClosing},
             Case{kDoorOpeningFast, "open", kDoorOpeningFast},
             Case{kDoorOpeningFast, "close", kDoorOpeningFast},
             Case{kDoorOpeningFast, "close_dynamic", kDoorOpeningFast},
             Case{kDoorClosing, "open", kDoorOpening},
             Case{kDoorClosing, "close", kDoorClosing},
             Case{kDoorClosing, "close_dynamic", kDoorClosingFast},
             Case{kDoorClosingFast, "open", kDoorClosingFast},
             Case{kDoorClosingFast, "open_dynamic", kDoorOpeningFast},
             Case{kDoorClosingFast, "close", kDoorClosingFast},
         }) {
        door* d = SpawnDoor();
        // An angle inside the swing, set before the state so that the moving states start part
        // way. The result is read without a Step, so the swing cannot end in between.
        d->SetAngle(0.5f);
        d->SetState(c.from);
        Run(*d, c.command);
        EXPECT_EQ(d->mState.value, c.to) << int(c.from) << " " << c.command;
        d->Remove();
        server.EndTick();
    }
}

TEST_F(DoorTest, TriggeredTogglesAtNormalSpeedAndToggleDynamicFast) {
    door* d = SpawnDoor();
    Run(*d, "trigger");
    EXPECT_EQ(d->mState.value, kDoorOpening);
    // Called directly on a door that is already opening: triggering reverses a normal swing as
    // well as a door at rest.
    d->Triggered();
    EXPECT_EQ(d->mState.value, kDoorClosing);
    // From a normal closing this turns the door round at the fast speed; the second call then
    // finds a fast opening and leaves it alone.
    d->ToggleDynamic();
    EXPECT_EQ(d->mState.value, kDoorOpeningFast);
    d->ToggleDynamic();
    EXPECT_EQ(d->mState.value, kDoorOpeningFast) << "a fast swing is never reversed";
}

TEST_F(DoorTest, ALockedDoorTriedTwiceFiresItsTryListAndSoundTwiceAndBothLeavesKnowIt) {
    SpawnProbe("tried");
    door* a = SpawnDoor({{"TargetName", "left"},
                         {"spawnflags", "2"},
                         {"PairedDoor", "right"},
                         {"trytarget", "tried"},
                         {"SoundType", "door_wood"}});
    door* b = SpawnDoor({{"TargetName", "right"}, {"spawnflags", "2"}, {"PairedDoor", "left"}});
    EXPECT_EQ(a->mKnownLocked.value, 0);
    // An open command and a trigger both count as a try, hence two firings and two sounds below.
    Run(*a, "open");
    a->Triggered();
    EXPECT_EQ(a->mState.value, kDoorShut);
    EXPECT_EQ(ProbeCount("tried"), 2);
    EXPECT_EQ(serverSounds.Count("door_wood_CantOpen"), 2);
    // Stays 0 after spawning and turns 1 only when somebody has tried the door; the lock itself
    // does not set it.
    EXPECT_EQ(a->mKnownLocked.value, 1);
    EXPECT_EQ(b->mKnownLocked.value, 1) << "the paired leaf is known locked too";
    EXPECT_EQ(b->mState.value, kDoorShut) << "trying opens neither";
}

TEST_F(DoorTest, PairedDoorsOpenCloseAndUnlockEachOtherOnce) {
    SpawnProbe("leftopened");
    SpawnProbe("rightopened");
    door* a =
        SpawnDoor({{"TargetName", "left"}, {"spawnflags", "2"}, {"PairedDoor", "right"}, {"opentarget", "leftopened"}});
    door* b = SpawnDoor(
        {{"TargetName", "right"}, {"spawnflags", "2"}, {"PairedDoor", "left"}, {"opentarget", "rightopened"}});
    // Given to one leaf, the command unlocks both; with either still locked, the opening below
    // would be only a try.
    Run(*b, "Unlock");
    EXPECT_EQ(a->mLocked.value, 0);
    EXPECT_EQ(b->mLocked.value, 0);
    Run(*a, "open");
    EXPECT_EQ(a->mState.value, kDoorOpening);
    EXPECT_EQ(b->mState.value, kDoorOpening);
    // Each leaf names the other, so an order passed on could come back. One firing for each list
    // shows that it stops after the partner.
    EXPECT_EQ(ProbeCount("leftopened"), 1);
    EXPECT_EQ(ProbeCount("rightopened"), 1);
    Run(*b, "close_dynamic");
    EXPECT_EQ(a->mState.value, kDoorClosingFast);
    // The mark that breaks the circle must be cleared once the order is done, or the pair would
    // stop passing orders on.
    EXPECT_EQ(a->mChaining.value, 0);
    EXPECT_EQ(b->mChaining.value, 0);
}

TEST_F(DoorTest, NoListFiresAtSpawnAndADoorThatStartsOpenIsOpenAtOnce) {
    for (const char* name : {"o", "c", "t", "b"})
        SpawnProbe(name);
    // Bit 1 starts the door open and bit 2 locks it, so "3" is a door that stands open with its
    // lock set. That does not make it known as locked.
    for (const char* flags : {"0", "1", "3"}) {
        door* d = SpawnDoor({{"spawnflags", flags},
                             {"opentarget", "o"},
                             {"closetarget", "c"},
                             {"trytarget", "t"},
                             {"breachtarget", "b"}});
        const bool open = std::string(flags) != "0";
        EXPECT_EQ(d->mState.value, open ? kDoorOpen : kDoorShut) << flags;
        EXPECT_FLOAT_EQ(d->mAngle.value, open ? d->mMaxAngle.value : 0.0f) << flags;
        EXPECT_EQ(d->mLocked.value, std::string(flags) == "3" ? 1 : 0) << flags;
        EXPECT_EQ(d->mKnownLocked.value, 0) << flags;
    }
    // Checked after all three doors, so it also covers a door placed open at spawn: that is not an
    // opening, and its list stays quiet.
    EXPECT_TRUE(ProbeLog().empty());
}

TEST_F(DoorTest, TheCloseListFiresOnlyOnceTheDoorHasShut) {
    SpawnProbe("shut");
    door* d = SpawnDoor({{"closetarget", "shut"}, {"spawnflags", "1"}});
    Run(*d, "close");
    // Only the closing has begun here; the list waits for the end of the swing.
    EXPECT_EQ(ProbeCount("shut"), 0);
    ASSERT_TRUE(StepUntil(*d, kDoorShut));
    EXPECT_EQ(ProbeCount("shut"), 1);
}

TEST_F(DoorTest, TheToolkitUnlocksAndOpensAShutDoorButOnlyUnlocksAnOpenOne) {
    struct Case {
        const char* flags;
        uint8_t to;
    };
    // An unlocked shut door ("0") opens too and plays the same sound, so the tool does not need a
    // lock to work on.
    for (const Case& c : {Case{"0", kDoorOpening}, Case{"2", kDoorOpening}, Case{"3", kDoorOpen}}) {
        serverSounds.played.clear();
        door* d = SpawnDoor({{"spawnflags", c.flags}});
        Run(*d, "UseToolkit");
        EXPECT_EQ(d->mState.value, c.to) << c.flags;
        EXPECT_EQ(d->mLocked.value, 0) << c.flags;
        EXPECT_EQ(serverSounds.Count("PickLockDone"), 1) << c.flags;
    }
}

TEST_F(DoorTest, AChargeNeedsThreeWordsAShutDoorAndOneThatTakesCharges) {
    struct Case {
        const char* flags;
        const char* command;
        uint8_t placed;
    };
    // The first three rows differ only in the number of words after the command, where two and
    // four are both turned down. The last two have the right command but a door that takes no
    // charges or stands open.
    for (const Case& c : {
             Case{"0", "PlaceSemtex 1 2 3", 1},
             Case{"0", "PlaceSemtex 1 2", 0},
             Case{"0", "PlaceSemtex 1 2 3 4", 0},
             Case{"4", "PlaceSemtex 1 2 3", 0},
             Case{"1", "PlaceSemtex 1 2 3", 0},
         }) {
        door* d = SpawnDoor({{"spawnflags", c.flags}});
        // Looks at the door alone, so it is true even in the rows whose command is badly formed.
        EXPECT_EQ(d->CanPlaceSemtex(), std::string(c.flags) == "0") << c.flags;
        Run(*d, c.command);
        EXPECT_EQ(d->mSemtexPlaced.value, c.placed) << c.flags << " " << c.command;
        d->Remove();
        server.EndTick();
    }
}

TEST_F(DoorTest, BlowingAChargeBreachesTheDoorAndBlowingNoneDoesNothing) {
    door* d = SpawnDoor({{"spawnflags", "2"}});
    Run(*d, "BlowSemtex");
    EXPECT_EQ(d->mState.value, kDoorShut);
    EXPECT_EQ(d->mLocked.value, 1);
    Run(*d, "PlaceSemtex 10 0 10");
    ASSERT_EQ(d->mSemtexPlaced.value, 1);
    Run(*d, "BlowSemtex");
    // The charge is used up at once, while the lock and the state change only when the message is
    // delivered, so a second order before the Step finds nothing to blow.
    EXPECT_EQ(d->mSemtexPlaced.value, 0);
    EXPECT_EQ(d->mState.value, kDoorShut) << "the breach waits for the next delivery of due messages";
    Step();
    EXPECT_EQ(d->mLocked.value, 0);
    EXPECT_EQ(d->mState.value, kDoorOpeningFast);
    door* other = SpawnDoor({{"TargetName", "door2"}, {"spawnflags", "2"}});
    Run(*other, "BlowSemtex2");
    // Read without a Step: unlike BlowSemtex, this command breaches within the call.
    EXPECT_EQ(other->mState.value, kDoorOpeningFast) << "a breach needs no charge";
}

TEST_F(DoorTest, UnknownSoundNamesAreDropped) {
    door* set = SpawnDoor({{"SoundType", "door_wood"}, {"CantOpenSound", "no_such_sound"}});
    EXPECT_STREQ(set->mStartOpeningSound.value.Text(), "door_wood_StartOpening");
    EXPECT_STREQ(set->mSlamClosedSound.value.Text(), "door_wood_SlamClosed");
    // No name may be held as null or as empty text, so both read as 0. An unknown name does not
    // fall back to the set's sound.
    EXPECT_EQ(set->mCantOpenSound.value.Text() ? set->mCantOpenSound.value.Text()[0] : 0, 0)
        << "a key of its own wins over the set, and is dropped when unknown";
    // The reverse case: the set is unknown, yet the door's own key for one sound still holds.
    door* unknown = SpawnDoor({{"TargetName", "door2"}, {"SoundType", "no_such_set"}, {"OpeningSound", "click"}});
    EXPECT_EQ(unknown->mStartOpeningSound.value.Text() ? unknown->mStartOpeningSound.value.Text()[0] : 0, 0);
    EXPECT_STREQ(unknown->mOpeningSound.value.Text(), "click");
}

TEST_F(DoorTest, TheSidesOfTheDoorwayFollowTheHingeAxis) {
    struct Case {
        const char* flags;
        GVector point;
        int swing, side;
    };
    // The door lies along z, so the sign of x tells the sides apart. Flag 8 turns the hinge axis
    // over, which swaps the swing side but not the numbering: GetSideOf stays 1 at x = 16 and 2 at
    // x = -16.
    for (const Case& c : {
             Case{"0", {16, 0, 32}, 1, 1},
             Case{"0", {-16, 0, 32}, 0, 2},
             Case{"8", {16, 0, 32}, 0, 1},
             Case{"8", {-16, 0, 32}, 1, 2},
         }) {
        door* d = SpawnDoor({{"spawnflags", c.flags}});
        GVector out{0, 0, 0};
        EXPECT_EQ(d->GetSwingSide(c.point, &out), c.swing) << c.flags << " x " << c.point.x;
        // Feeds the returned point back in, which must give 1 whichever side was asked about. The
        // null shows that the point is optional.
        EXPECT_EQ(d->GetSwingSide(out, nullptr), 1) << "the point given lies on the swing side";
        EXPECT_EQ(d->GetSideOf(c.point), c.side) << c.flags << " x " << c.point.x;
        d->Remove();
        server.EndTick();
    }
}

TEST_F(DoorTest, AnAngleIsHeldWithinTheSwing) {
    door* d = SpawnDoor();
    // An angle above a full turn is brought down first: 7.0 less 6.2831853 is 0.7168147, inside
    // the swing. 2.0 is cut to the maximum. -0.5 goes to 0 and is not wrapped round to 5.78, which
    // would have ended at the maximum. Not-a-number becomes 0, since it would slip through plain
    // comparisons.
    for (const auto& [set, held] : std::vector<std::pair<float, float>>{
             {0.5f, 0.5f}, {2.0f, 1.5707964f}, {-0.5f, 0.0f}, {7.0f, 0.7168147f}, {std::nanf(""), 0.0f}}) {
        d->SetAngle(set);
        EXPECT_NEAR(d->mAngle.value, held, 0.002f) << set;
    }
}

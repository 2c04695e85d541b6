// A brain at a door in its way, shutting one behind it, and the stress that
// shots, near misses, aimed guns, shouts and flashbangs give it.
#include "EventsTestSupport.h"
#include "game/characters/DoorView.h"

namespace eventstest {
namespace {

class DoorUseTest : public EventsWorldTest {
protected:
    void SetUp() override {
        EventsWorldTest::SetUp();
        // Game type 0 is the quiet case for officers, so a test that wants noise has to change it.
        state.setup.gameType = 0;
        // The handle points at the one door that the tests share, so what they write to Door() is
        // what the brains meet.
        handle.SetFromEntity(&Door());
    }
    bool Open(AICharacter& b) { return b.OpenDoor(handle, manager->now); }
    // A use counts as posted when the wait timer runs and the brain waits for this very door. Slot
    // and magic must both match, as either alone does not identify the entity.
    bool UsePosted(const AICharacter& b) const {
        return b.waitTimer.mode == AITimer::kWaiting && b.waitEntity.slot == handle.slot &&
               b.waitEntity.magic == handle.magic;
    }
    EntityHandle handle;
};

TEST_F(DoorUseTest, OnlyAShutOrClosingDoorIsOpened) {
    AICharacter& suspect = Place(3, 90, 36);
    for (uint8_t s : {kDoorShut, kDoorOpen, kDoorOpening, kDoorOpeningFast, kDoorClosing, kDoorClosingFast}) {
        SCOPED_TRACE(int(s));
        Door().mState.value = s;
        // Noise and timer are wiped for each state, or the result of a door that opened would be
        // taken for that of the next one, which must not.
        suspect.lastNoiseStrength = 0;
        suspect.waitTimer.Init();
        // A closing door may be caught and opened again at either speed. One that is open or
        // already opening needs no use.
        const bool opens = s == kDoorShut || s == kDoorClosing || s == kDoorClosingFast;
        EXPECT_EQ(Open(suspect), opens);
        EXPECT_EQ(suspect.lastNoiseStrength, opens ? gAITuning.NormalOpenDoor : 0);
        EXPECT_EQ(UsePosted(suspect), opens);
    }
    // Anything else behind the handle is no door.
    EntityHandle notADoor;
    // This handle leads to a real entity, a character, so OpenDoor has to check what it finds. The
    // empty handle after it leads to nothing.
    notADoor.SetFromEntity(suspect.character);
    EXPECT_FALSE(suspect.OpenDoor(notADoor, manager->now));
    EXPECT_FALSE(suspect.OpenDoor(EntityHandle{}, manager->now));
}

TEST_F(DoorUseTest, AnOfficerOnlyRattlesALockedDoorWhichASuspectUnlocks) {
    AIOfficer& officer = PlaceOfficer(90, 36);
    AICharacter& suspect = Place(3, 90, 20);
    Door().mLocked.value = 1;
    // The result is false although a use was posted, so a caller cannot take false to mean that
    // nothing happened.
    EXPECT_FALSE(Open(officer));
    EXPECT_TRUE(UsePosted(officer)) << "the use is posted: the door rattles";
    EXPECT_TRUE(Door().IsLocked());
    EXPECT_EQ(officer.lastNoiseStrength, 0);
    EXPECT_NE(officer.mover.timer.mode, AITimer::kBlocked) << "no wait for a swing";

    // The officer's try left the lock in place, so the suspect meets the same locked door. He
    // unlocks and opens it in one call, with the usual noise.
    EXPECT_TRUE(Open(suspect));
    EXPECT_FALSE(Door().IsLocked());
    EXPECT_EQ(suspect.lastNoiseStrength, gAITuning.NormalOpenDoor);
}

TEST_F(DoorUseTest, AnOfficerOpensQuietlyUntilHisSideIsLoud) {
    AIOfficer& officer = PlaceOfficer(90, 36);
    struct Case {
        int32_t gameType;
        uint8_t dynamic;
        int16_t noise;
    } cases[] = {{0, 0, gAITuning.StealthOpenDoor},
                 {2, 0, gAITuning.StealthOpenDoor},
                 {0, 1, gAITuning.DynamicOpenDoor},
                 {1, 0, gAITuning.DynamicOpenDoor}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameType * 10 + c.dynamic);
        state.setup.gameType = c.gameType;
        // The officer's side is index 0. Its mode makes him loud in type 0, and type 1 makes him
        // loud with the mode off, while type 2 alone does not.
        manager->sideDynamic[0] = c.dynamic;
        // The previous case has opened the door, so it is shut again for this one.
        Door().mState.value = kDoorShut;
        EXPECT_TRUE(Open(officer));
        EXPECT_EQ(officer.lastNoiseStrength, c.noise);
    }
}

TEST_F(DoorUseTest, TheMoveWaitsForTheSwingLongerWhenTheDoorComesTowardsTheOpener) {
    AICharacter& suspect = Place(3, 90, 36);
    const DoorView* view = AsDoorView(&Door());
    ASSERT_NE(view, nullptr);
    // The points lie on either side of the door. If both gave the same swing side, the loop below
    // would test only one of the two waits.
    ASSERT_NE(view->GetSwingSide({90.0f, 36.0f, 36.0f}, nullptr), view->GetSwingSide({126.0f, 36.0f, 36.0f}, nullptr))
        << "one side of each";
    for (float x : {90.0f, 126.0f}) {
        MoveTo(suspect, x, 36);
        // Side 1 means that the door swings towards the one who stands there.
        const bool towards = view->GetSwingSide(suspect.character->mCharPos.value, nullptr) == 1;
        for (uint8_t hurry : {0, 1}) {
            SCOPED_TRACE(std::to_string(x) + (hurry ? " hurrying" : ""));
            Door().mState.value = kDoorShut;
            suspect.mover.hurry = hurry;
            ASSERT_TRUE(Open(suspect));
            EXPECT_EQ(suspect.mover.timer.mode, AITimer::kBlocked);
            // The move waits 2 s for a door that comes towards the opener and 1 s for one that
            // goes away. Hurrying halves both, to 1 s and 0.5 s.
            const float wait = towards ? (hurry ? 1.0f : 2.0f) : (hurry ? 0.5f : 1.0f);
            EXPECT_FLOAT_EQ(suspect.mover.timer.until, manager->now + wait);
            EXPECT_STREQ(suspect.moveStatus, towards ? "Opening Towards Door" : "Opening Away Door");
        }
    }
}

TEST_F(DoorUseTest, ADoorIsShutBehindOnlyFromWithinReach) {
    AICharacter& civilian = Place(2, 90, 36);
    GridPoint at;
    WorldToGrid(Door().GetPos(), at);
    // The reach for shutting a door is three times the ordinary one. The loop tries one unit less
    // and the exact value, since at the limit itself the door is already too far.
    const int32_t reach = 3 * gAITuning.MaxReachDistance;
    for (int32_t d : {reach - 1, reach}) {
        SCOPED_TRACE(d);
        Door().mState.value = kDoorOpen;
        civilian.waitEntity.CopyFrom(handle);
        civilian.waitTimer.Init();
        // The status is emptied so that text from the previous distance is not taken for a new
        // closing.
        civilian.SetMoveStatus("");
        // Moved along x alone, so that the distance to the door is exactly d.
        civilian.position = MakeGridPoint(at.x - d, at.y, at.z);
        civilian.CloseDoorBehind(manager->now);
        const bool shuts = d < reach;
        EXPECT_EQ(UsePosted(civilian), shuts);
        EXPECT_EQ(std::string(civilian.moveStatus) == "Closing Door", shuts);
        if (shuts) {
            EXPECT_FLOAT_EQ(civilian.mover.timer.until, manager->now + 1.0f);
        }
    }
    // Only an open door in use is shut.
    Door().mState.value = kDoorOpening;
    // The brain stands at the door itself, so distance cannot be the reason for leaving it alone.
    civilian.position = at;
    civilian.SetMoveStatus("");
    civilian.CloseDoorBehind(manager->now);
    EXPECT_STREQ(civilian.moveStatus, "");
}

class ReactionTest : public EventsWorldTest {
protected:
    // Puts the brain back to a known start and returns it, so that the event can be called on the
    // result. The stress time goes back to 0 with the stress, or a push from the case before could
    // hold back the next one.
    AICharacter& Calm(AICharacter& b, int16_t courage) {
        b.stress.Set(0);
        b.stressTime = 0.0f;
        b.courage.Set(courage);
        b.alerted = 0;
        return b;
    }
};

TEST_F(ReactionTest, AShotPushesStressByItsDistanceAndTheCharactersCourage) {
    AICharacter& civilian = Place(2, 90, 36);
    struct Case {
        int32_t distance; // grid units
        int16_t courage;
        int16_t stress;
    } cases[] = {
        {50, 0, 80},  {99, 0, 80},  {100, 0, 64}, {199, 0, 64},  {200, 0, 48},
        {399, 0, 48}, {400, 0, 24}, {500, 0, 24}, {50, 100, 0}, {500, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " courage " + std::to_string(c.courage));
        // Distances are passed squared, so 100 units arrive as 10000. Stress is 80 below 100
        // units, 64 below 200, 48 below 400 and 24 from there on. Courage of 100 takes it all
        // away, but the character is alerted even so.
        Calm(civilian, c.courage).OnShotBy(static_cast<uint32_t>(c.distance * c.distance), manager->now);
        EXPECT_EQ(civilian.stress.Get(), c.stress);
        EXPECT_EQ(civilian.alerted, 1);
    }
    EXPECT_GE(dialog.Count("SHOT"), 1);
}

TEST_F(ReactionTest, NearMissesAndAimedGunsWearOnTheNervesAtTheirOwnPace) {
    AICharacter& civilian = Place(2, 90, 36);
    const float t = manager->now;
    // 2500 is 50 units squared. At that distance a near miss gives 40 and an aimed gun 20, against
    // 80 for a shot.
    Calm(civilian, 0).OnShotAt(2500, t);
    EXPECT_EQ(civilian.stress.Get(), 40);
    EXPECT_EQ(civilian.alerted, 1);
    civilian.OnShotAt(2500, t);
    EXPECT_EQ(civilian.stress.Get(), 40) << "one push per instant";

    Calm(civilian, 0).OnAimedAt(2500, t);
    EXPECT_EQ(civilian.stress.Get(), 20);
    // Exactly 2 s later is still too soon, and the push at 2.01 s is the first to go through.
    civilian.OnAimedAt(2500, t + 2.0f);
    EXPECT_EQ(civilian.stress.Get(), 20) << "at most every 2 s";
    civilian.OnAimedAt(2500, t + 2.01f);
    EXPECT_GT(civilian.stress.Get(), 20);
    EXPECT_EQ(civilian.alerted, 0) << "an aimed gun alone does not alert";
}

TEST_F(ReactionTest, AShoutWeighsMoreOnACharacterDisturbedBefore) {
    auto& suspect = static_cast<AISuspect&>(Place(3, 90, 36));
    // Half the count is added to one before the weight of 10 is applied, so an undisturbed suspect
    // would get 10 by the same sum.
    suspect.disturbanceCount = 4;
    suspect.behaviourState = 3;
    Calm(suspect, 0).OnYelledAt(2500, manager->now);
    EXPECT_EQ(suspect.stress.Get(), 30) << "(4 / 2 + 1) x 10";
    EXPECT_EQ(suspect.alerted, 1);
    // A shout leaves the stress time alone, unlike an event that spaces out its pushes with it.
    EXPECT_FLOAT_EQ(suspect.stressTime, 0.0f);
    // The same shout in another behaviour state no longer alerts. Calm has cleared the flag, so
    // the 1 from before cannot linger.
    suspect.behaviourState = 5;
    Calm(suspect, 0).OnYelledAt(2500, manager->now);
    EXPECT_EQ(suspect.alerted, 0);
}

TEST_F(ReactionTest, AFlashbangStunsUnlessNerveAndTrainingHold) {
    AICharacter& civilian = Place(2, 90, 36);
    civilian.character->mFlashbangLevel.value = 10.0f;
    // Experience and courage are both at 100, where no draw can beat them, so the outcome does not
    // hang on chance.
    civilian.experience.Set(100);
    const float before = civilian.nextThinkTime;
    Calm(civilian, 100).OnFlashbang(manager->now);
    // The flash itself takes full effect. Nerve and training only prevent the stun that follows
    // from it.
    EXPECT_EQ(civilian.flash.Get(), 100);
    EXPECT_EQ(civilian.alerted, 0) << "every draw is at most 100: it only says BANG";
    EXPECT_FLOAT_EQ(civilian.nextThinkTime, before);
    EXPECT_EQ(dialog.Count("BANG"), 1);

    civilian.experience.Set(0);
    // The first BANG may still hold the speech timer, so it is reset to let the second one be
    // heard.
    civilian.speechTimer.Init();
    Calm(civilian, 0).OnFlashbang(manager->now);
    EXPECT_EQ(civilian.alerted, 1);
    // Stunned, the brain does not think again for 5 s, and its stress goes to the full 100.
    EXPECT_FLOAT_EQ(civilian.nextThinkTime, manager->now + 5.0f);
    EXPECT_EQ(civilian.stress.Get(), 100);
    EXPECT_EQ(dialog.Count("BANG"), 2);
}

TEST_F(ReactionTest, TheRostersAIOfficersIgnoreFlashbangs) {
    AIOfficer& officer = PlaceOfficer(90, 36);
    officer.character->mFlashbangLevel.value = 10.0f;
    Calm(officer, 0).OnFlashbang(manager->now);
    EXPECT_EQ(officer.flash.Get(), 0);
    EXPECT_EQ(officer.stress.Get(), 0);
    // The same officer and the same flash level, so the difference in the outcome comes from the
    // player's control alone.
    officer.character->mIsClientControlled.value = 1;
    Calm(officer, 0).OnFlashbang(manager->now);
    EXPECT_EQ(officer.flash.Get(), 100) << "a player's officer is stunned";
    EXPECT_EQ(officer.alerted, 0) << "but his brain does not aim for him";
}

} // namespace
} // namespace eventstest

// The suspect: the weights of its draw, when it draws at all, the close call,
// its reaction to an officer's shot, and the workers' turns at their edges.
#include <functional>

#include "BehaviourTestSupport.h"
#include "ai/core/BehaviourSupport.h"
#include "ai/nav/GridDistance64.h"
#include "ai/nav/SidePointList.h"
#include "game/level/Trigger.h"

namespace {

// Prepares the mood the weight tests share and lets them read one computed weight without making a
// draw. Tests call Cast first, because the helpers work through the officer and suspect pointers.
class SuspectBehaviourTest : public BehaviourWorldTest {
protected:
    // Writes the type to both sources the fixture holds, so code that reads either one sees the
    // same game.
    void SetGameType(int type) {
        queries.gameType = type;
        state.setup.gameType = type;
    }
    // Unarmed, a little frightened, disturbed once, seen by the officer and knowing him.
    void Frightened() {
        // These numbers feed the expected weights below: stress 10, aggression 15 and health 80
        // are the inputs to the sums worked out in the case tables.
        suspect->stress.Set(10);
        suspect->aggression.Set(15);
        suspect->courage.Set(0);
        suspect->hasWeapon = 0;
        suspect->disturbed = 1;
        suspect->disturbanceCount = 1;
        suspect->character->mHealth.value = 80;
        Know(*officer, *suspect, true);
        Know(*suspect, *officer, true);
    }
    // Fills the whole table at the time held in now and picks out one entry, so a test can check a
    // weight exactly instead of guessing at it from random draws.
    int32_t Weight(int state) {
        int32_t w[AISuspect::kStateCount];
        suspect->ComputeStateWeights(now, w);
        return w[state];
    }
    // Stays 0 unless a test sets it. Tests with a last-seen time use 100, so that 11 s ago is 89
    // and not a time before the game began.
    float now = 0.0f;
};

// No case has more than one positive weight, so the expected state does not depend on the random
// number. With {0, 0, 7} the running sums are 0, 0 and 7, and whatever is drawn below 7 is first
// exceeded at index 2.
TEST(WeightedDrawTest, TheFirstStateWhoseRunningSumExceedsTheDrawIsTaken) {
    struct Case {
        const char* name;
        std::vector<int32_t> weights;
        int32_t current;
        int32_t expected;
    };
    const Case cases[] = {
        {"all zero keeps the state", {0, 0, 0}, 2, 2},
        {"one weight takes its state", {0, 0, 7}, 0, 2},
        // The draw is 0: a running sum of 0 does not exceed it.
        {"a zero weight before it is passed over", {0, 1}, 0, 1},
        {"negative weights count as none", {-5, 0, 3}, 0, 2},
    };
    for (const Case& c : cases) {
        // Seeding inside the loop gives each case the same random sequence, whatever the cases
        // before it consumed.
        GameSrand(7);
        EXPECT_EQ(DrawWeightedState(c.weights.data(), int32_t(c.weights.size()), c.current), c.expected) << c.name;
    }
}

// Each case starts from the same frightened suspect, changes one or two things and reads a single
// weight: state 0 is complying, 1 fleeing and 2 hiding. Most pairs differ in one input, which
// shows what turned the weight to 0.
TEST_F(SuspectBehaviourTest, WeightsFollowMeetersKnowledgeAndGameType) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        int state;
        int32_t expected;
    };
    const Case cases[] = {
        // (D W + Ko P) / 2 = 15, and 100 - H = 20.
        {"a frightened unarmed suspect may comply", [] {}, 0, 35},
        {"an aggressive one with a way out does not", [this] { suspect->aggression.Set(50); }, 0, 0},
        {"without a way out it may",
         [this] {
             suspect->aggression.Set(50);
             // Taking the cell away removes the way out. The aggression of 50 that gave 0 in the
             // case before no longer counts, and the weight is 35 again.
             suspect->cell = kNoCell;
         },
         0, 35},
        {"outside team games never",
         [this] {
             // The way out is removed here too, which alone would still allow complying. That
             // leaves the game type as the reason for the 0.
             suspect->cell = kNoCell;
             SetGameType(1);
         },
         0, 0},
        {"a known shooter rules complying out",
         [this] {
             suspect->shooterKnown = 1;
             suspect->shooter = officer;
         },
         0, 0},
        {"courage 100 rules complying out", [this] { suspect->courage.Set(100); }, 0, 0},
        {"with a way out it may flee", [] {}, 1, 35},
        {"courage 100 rules fleeing out", [this] { suspect->courage.Set(100); }, 1, 0},
        {"no way out, no flight", [this] { suspect->cell = kNoCell; }, 1, 0},
        {"badly hurt, no flight", [this] { suspect->character->mHealth.value = 40; }, 1, 0},
        // Unseen by officers after a noise: (100 - A) + (100 - H) + S, since 2 S >= A.
        {"unseen after a noise it may hide",
         [this] {
             // Frightened recorded that the officer sees the suspect; freeing the tables and
             // allocating them anew drops that sighting. The weight is then (100 - 15) + (100 -
             // 80) + 10 = 115, with 2 x 10 at least 15.
             manager->officers[0].vision.Free();
             manager->officers[0].vision.Allocate(1, 1, 1);
             suspect->soundValue = 30;
         },
         2, 115},
        {"courage 100 rules hiding out",
         [this] {
             // The same unseen suspect and noise as in the case worth 115, so courage is the one
             // difference.
             manager->officers[0].vision.Free();
             manager->officers[0].vision.Allocate(1, 1, 1);
             suspect->soundValue = 30;
             suspect->courage.Set(100);
         },
         2, 0},
        {"a seen suspect does not hide", [this] { suspect->soundValue = 30; }, 2, 0},
    };
    for (const Case& c : cases) {
        // The order matters: the world is rebuilt, the game type goes back to 0 after a case that
        // set 1, the cast exists before Frightened touches it, and the case's own change comes
        // last so that it overrides the defaults.
        StartOver();
        SetGameType(0);
        Cast();
        Frightened();
        c.setup();
        EXPECT_EQ(Weight(c.state), c.expected) << c.name;
    }
}

TEST_F(SuspectBehaviourTest, TheQuietIdleWeightNeedsNobodyToHaveSeenTheSuspectLately) {
    struct Case {
        const char* name;
        float lastSeen;
        int32_t expected;
    };
    // 100 plus the hold bonus of 4 x 200 while idle.
    const Case cases[] = {{"unseen for 11 s", -11.0f, 900}, {"seen 5 s ago", -5.0f, 0}};
    for (const Case& c : cases) {
        StartOver();
        Cast();
        now = 100.0f;
        // The suspect must already be idle for the hold bonus to be part of the 900; without it
        // the weight would be the bare 100.
        suspect->behaviourState = 3;
        // With now at 100 the two cases give 89 and 95, one on each side of the time after which
        // the suspect counts as unseen.
        suspect->vision.lastSeenByAnyone = now + c.lastSeen;
        EXPECT_EQ(Weight(3), c.expected) << c.name;
    }
}

TEST_F(SuspectBehaviourTest, AnUnarmedSuspectWithOnlyASecondaryItemWeighsAttackByBeingSeen) {
    struct Case {
        const char* name;
        float lastSeen;
        int32_t expected;
    };
    const Case cases[] = {{"unseen: half its aggression", -11.0f, 25}, {"seen lately, no new sound", -1.0f, 0}};
    for (const Case& c : cases) {
        StartOver();
        Cast();
        now = 100.0f;
        suspect->hasWeapon = 0;
        // No primary item but a secondary one, together with hasWeapon 0, selects the branch under
        // test. Unseen, the weight is 50 / 2 = 25.
        suspect->character->mPrimaryItem.value = 0;
        suspect->character->mSecondaryItem.value = 1;
        suspect->aggression.Set(50);
        suspect->stress.Set(10);
        // Set alike in both cases, so the old sound is not what separates 25 from 0.
        suspect->soundValue = 30;
        suspect->vision.lastSeenByAnyone = now + c.lastSeen;
        EXPECT_EQ(Weight(5), c.expected) << c.name;
    }
}

TEST_F(SuspectBehaviourTest, ANearHostageNearerThanTheOfficerIsWorthTaking) {
    Cast();
    suspect->hasWeapon = 1;
    suspect->aggression.Set(40);
    suspect->stress.Set(30);
    Know(*suspect, *officer, false);
    Know(*suspect, *civilian, false);
    // The expected weight uses the truncated root, so the test has to take the distance the same
    // way; a rounded root could be off by one.
    const int64_t d = TruncatedRoot64(PlainDistanceSq64(suspect->position, civilian->position));
    // Checks that the fixture really puts the hostage near. At this bound the weight is still
    // three times the proximity, so a 0 below cannot come from distance.
    ASSERT_LE(d, 3 * gAITuning.CharacterProximity);
    EXPECT_EQ(Weight(9), 6 * gAITuning.CharacterProximity - d);
    // Stress is the one change between the two readings, so the limit lies between 20 and 30 for
    // this aggression of 40.
    suspect->stress.Set(20);
    EXPECT_EQ(Weight(9), 0) << "a calm suspect takes nobody";
}

// lastChoiceTime is the witness: it starts at 1, and a draw stamps it with 10. Watching the state
// itself would not do, since a draw may pick the state the suspect is already in. State -1, no
// choice yet, has to draw.
TEST_F(SuspectBehaviourTest, ComplyBombAndHostageStatesAreNeverRedrawn) {
    struct Case {
        int32_t state;
        bool draws;
    };
    const Case cases[] = {{0, false}, {8, false}, {9, false}, {3, true}, {-1, true}};
    for (const Case& c : cases) {
        StartOver();
        Cast();
        suspect->behaviourState = c.state;
        suspect->lastChoiceTime = 1.0f;
        suspect->ChooseState(10.0f);
        EXPECT_EQ(suspect->lastChoiceTime == 10.0f, c.draws) << "state " << c.state;
    }
}

TEST_F(SuspectBehaviourTest, AnOfficerAtArmsLengthMakesAStressedSuspectComply) {
    Cast();
    suspect->behaviourState = 3;
    suspect->stress.Set(5);
    // The brain's position is moved and the character stays where it is. Two grid units inside the
    // proximity puts the officer within reach without sharing the suspect's point.
    officer->position = suspect->position;
    officer->position.x += gAITuning.CharacterProximity - 2;
    Know(*suspect, *officer, true);
    suspect->ChooseState(5.0f);
    // The close call lifts stress from 5 to 100 within ChooseState, and the same call already ends
    // in the complying state.
    EXPECT_EQ(suspect->stress.Get(), 100);
    EXPECT_EQ(suspect->behaviourState, 0) << "an unarmed frightened suspect gives in";
}

TEST_F(SuspectBehaviourTest, AnOfficersShotMakesTheSuspectHostileForGood) {
    Cast({{"friendly", "1"}});
    ASSERT_EQ(suspect->character->mAIFriendly.value, 1);
    suspect->OnShot(officer, 3.0f);
    EXPECT_EQ(suspect->character->mAIFriendly.value, 0);
    EXPECT_EQ(suspect->shooter, officer);
    // Forgetting the shooter and thinking again 27 s later shows that the hostility does not hang
    // on remembering who fired.
    suspect->shooterKnown = 0;
    suspect->Think(30.0f);
    EXPECT_EQ(suspect->character->mAIFriendly.value, 0);
}

TEST_F(SuspectBehaviourTest, AComplyingSuspectThatNobodyWatchesMakesARunForIt) {
    struct Case {
        const char* name;
        float lastSeen;
        bool staysComplying;
    };
    const Case cases[] = {{"seen lately it waits", -2.0f, true}, {"unseen it runs", -20.0f, false}};
    for (const Case& c : cases) {
        StartOver();
        Cast();
        suspect->character->mState.value = kCharComplying;
        suspect->behaviourState = 0;
        // At time 50 the last sighting was at 48 or at 30. The first still counts as being
        // watched, the second is long enough ago to run.
        suspect->vision.lastSeenByAnyone = 50.0f + c.lastSeen;
        suspect->RunComply(50.0f, false);
        EXPECT_EQ(suspect->behaviourState == 0, c.staysComplying) << c.name;
        if (c.staysComplying) {
            EXPECT_STREQ(suspect->stateName, "Waiting to Escape");
        }
    }
}

TEST_F(SuspectBehaviourTest, AFleeingSuspectEscapesOnlyOnceTheEscapeTimeHasPassed) {
    struct Case {
        float now;
        bool gone;
    };
    const Case cases[] = {{500.0f, false}, {601.0f, true}};
    for (const Case& c : cases) {
        StartOver();
        // Entities are placed before MakeManager, and the brains are then read from the manager by
        // index.
        Officer(0, 0, 30, 36);
        Suspect(220, 36);
        ASSERT_NE(MakeManager(), nullptr);
        AISuspect& s = manager->suspects[0];
        // A precondition of the scene: x 220 has to lie near an escape node, or the suspect would
        // stay for want of an exit and the 500 s case would prove nothing.
        ASSERT_TRUE(gCubeCellMap->IsNearEscapeNode(s.position));
        s.behaviourState = 1;
        // With the run point on its own spot the suspect has already arrived, so time alone
        // decides whether it leaves. The limit lies between 500 and 601 s.
        s.runPoint = s.position;
        s.RunFlee(c.now, false);
        EXPECT_EQ(!s.IsPresent(), c.gone) << "at " << c.now << " s";
    }
}

TEST_F(SuspectBehaviourTest, AGuardWhoseDoorPointIsItsSpotPatrols) {
    struct Case {
        const char* name;
        bool focusOnDoor;
        bool guards;
    };
    const Case cases[] = {{"focus elsewhere", false, true}, {"focus on the door", true, false}};
    for (const Case& c : cases) {
        StartOver();
        Officer(0, 0, 150, 36);
        Suspect(40, 36);
        ASSERT_NE(MakeManager(), nullptr);
        AISuspect& s = manager->suspects[0];
        s.character->mStartMode.value = 1;
        SidePointList doors;
        GridPoint door;
        ASSERT_TRUE(gCubeCellMap->FindNearestDoorPoint(true, doors, s.position, door, 0));
        // A single doorway makes the nearest door point unambiguous, so the guard can be expected
        // to choose this very point.
        ASSERT_EQ(doors.points.Count(), 1) << "the lobby has one doorway";
        // Either the focus is away from the door, and the guard turns to it, or it is there
        // already, and the guard has to go elsewhere.
        s.focusPoint = c.focusOnDoor ? door : s.position;
        s.RunIdle(2.0f, true);
        const CubeCell& lobby = gCubeCellMap->GetCubeCell(s.cell);
        bool onNode = false;
        // Accepts whichever waypoint of the room was chosen, since the test does not fix which one
        // the patrol picks.
        for (int i = 0; i < lobby.waypointCount; ++i)
            onNode = onNode || GridPointsMatch(lobby.waypoints[i]->point, s.focusPoint);
        if (c.guards) {
            EXPECT_TRUE(GridPointsMatch(s.focusPoint, door)) << c.name;
        } else {
            EXPECT_TRUE(onNode) << c.name << ": a waypoint node of the room";
        }
    }
}

TEST_F(SuspectBehaviourTest, ABombAlreadyOffSendsTheSuspectBackToIdle) {
    Cast();
    GameEntity* bomb = SpawnServer("trigger", {{"TargetName", "bomb"}, {"Origin", "150 36 36"}});
    ASSERT_NE(bomb, nullptr);
    spawned.push_back(bomb);
    suspect->RunBomb(1.0f, bomb);
    EXPECT_EQ(suspect->behaviourState, 8);
    EXPECT_TRUE(dialog.Said("BOMB"));
    // From here on the bomb counts as gone off, which the second call has to notice.
    static_cast<trigger*>(bomb)->mState.value = 1;
    // Clears what the line spoken in the first call left in the timer, so the second call does not
    // start out blocked.
    suspect->speechTimer.Init();
    suspect->RunBomb(2.0f, bomb);
    EXPECT_EQ(suspect->behaviourState, 3);
    EXPECT_EQ(suspect->bombTarget.GetServerEntity(), nullptr);
}

// The same taker tries twice, first while the holder is able and then after it has fallen. The
// holder's condition is what changes the outcome.
TEST_F(SuspectBehaviourTest, AHostageHeldByAnotherAbleSuspectIsNotTaken) {
    Officer(0, 0, 60, 36);
    Suspect(150, 36);
    Suspect(200, 36);
    Civilian(220, 36, 4);
    ASSERT_NE(MakeManager(), nullptr);
    AISuspect& taker = manager->suspects[0];
    AISuspect& holder = manager->suspects[1];
    AICivilian& hostage = manager->civilians[0];
    // Makes the holder the captor before the first attempt; that attempt must leave the link as it
    // is.
    hostage.SetLink(&holder);
    taker.hasWeapon = 1;
    Know(taker, hostage, false);
    taker.behaviourState = 9;
    taker.RunTakeHostage(3.0f);
    EXPECT_EQ(taker.hostage, nullptr);
    EXPECT_EQ(hostage.captor, &holder);
    EXPECT_EQ(taker.behaviourState, 5) << "it fights instead";
    // RunTakeHostage is called directly, so it does not matter that the taker's state is still 5
    // from the first attempt.
    holder.character->mState.value = kCharDowned;
    taker.hasWeapon = 1; // the fight looked for a gun it does not carry
    taker.RunTakeHostage(4.0f);
    EXPECT_EQ(taker.hostage, &hostage) << "a fallen holder lets go";
    EXPECT_EQ(hostage.captor, &taker);
}

} // namespace

// Hostages and civilians: their binding, the close call, giving in or
// running, hiding without a way out, the encounter line and the captor's fall.
#include "BehaviourTestSupport.h"

namespace {

// Puts a civilian brain into a chosen situation and calls one of its state methods directly,
// without stepping frames. Each test writes meters, disturbance fields, positions and sight tables
// by hand, passes the time as an argument, then reads behaviourState, the state name or the
// recorded lines. In the expected values 0 is complying, 2 is hiding and 7 is held hostage. Cast
// fills the officer, suspect and civilian pointers from a new manager, so looped cases call
// StartOver, then Cast, before touching them.
class CivilianBehaviourTest : public BehaviourWorldTest {
protected:
    // Any line passes the speech throttle.
    void Talkative(AICharacter& b) { b.speechTimer.since = -10000.0f; }
};

TEST_F(CivilianBehaviourTest, AHostageStartsComplyingAndNeverBindsAboveEightyAggression) {
    Officer(0, 0, 60, 36);
    // All twenty ask for aggression \"10\", so the ceiling of 80 is tested on many bindings, not
    // on a single one.
    for (int i = 0; i < 20; ++i)
        Person("BG2", 4, 200, 36, {{"aggression", "10"}}, "hostage");
    ASSERT_NE(MakeManager(), nullptr);
    for (int i = 0; i < manager->civilianCount; ++i) {
        const AICivilian& h = manager->civilians[i];
        EXPECT_LE(h.aggression.Get(), 80);
        EXPECT_EQ(h.behaviourState, 0);
        EXPECT_EQ(h.character->mAIFriendly.value, 1);
        EXPECT_EQ(h.character->mStartMode.value, 5);
    }
}

TEST_F(CivilianBehaviourTest, AnOfficerAtArmsLengthMakesACivilianComplyWhateverItsMeters) {
    struct Case {
        const char* name;
        int16_t aggression, stress;
    };
    const Case cases[] = {{"calm and meek", 0, 0}, {"bold", 80, 0}, {"terrified", 0, 100}};
    for (const Case& c : cases) {
        StartOver();
        Cast();
        civilian->behaviourState = 3;
        civilian->aggression.Set(c.aggression);
        civilian->stress.Set(c.stress);
        civilian->disturbed = 1;
        civilian->disturbanceCount = 1;
        civilian->vision.lastSeenByAnyone = 9.0f;
        // Copying the whole position first leaves x as the only difference, so the distance is
        // exactly CharacterProximity less 4, just inside the close range.
        officer->position = civilian->position;
        officer->position.x += gAITuning.CharacterProximity - 4;
        Know(*civilian, *officer, true);
        civilian->ChooseState(10.0f);
        EXPECT_EQ(civilian->behaviourState, 0) << c.name;
    }
}

TEST_F(CivilianBehaviourTest, ACivilianWithNoWayOutHidesInsteadOfFleeing) {
    Cast();
    Know(*civilian, *officer, true);
    // Without a cell the civilian has no place from which to look for an exit, so the flight has
    // to end in hiding.
    civilian->cell = kNoCell;
    civilian->RunFlee(5.0f, true);
    EXPECT_EQ(civilian->behaviourState, 2);
}

TEST_F(CivilianBehaviourTest, ADisturbedCivilianSeenLatelySurrendersAndUnseenItFlees) {
    struct Case {
        const char* name;
        float lastSeen;
        bool surrenders;
    };
    const Case cases[] = {{"seen 2 s ago", -2.0f, true}, {"unseen for 11 s", -11.0f, false}};
    for (const Case& c : cases) {
        StartOver();
        dialog.lines.clear();
        Cast();
        Talkative(*civilian);
        civilian->aggression.Set(40);
        civilian->stress.Set(30);
        civilian->disturbed = 1;
        civilian->disturbanceCount = 1;
        // Against the call at 50, the offsets put the last sighting at 48 or at 39. That is the
        // only input that differs between the two cases.
        civilian->vision.lastSeenByAnyone = 50.0f + c.lastSeen;
        Know(*civilian, *officer, true);
        civilian->RunComply(50.0f, false);
        EXPECT_EQ(std::string(civilian->stateName) == "Surrendering", c.surrenders) << c.name;
        EXPECT_EQ(dialog.Said("SURRENDER"), c.surrenders) << c.name;
        if (c.surrenders) {
            EXPECT_EQ(civilian->behaviourState, 0);
            EXPECT_LT(civilian->aggression.Get(), 40) << "giving in leaves it meeker";
        } else {
            // Only leaving the complying state is required here; which state follows is left open.
            EXPECT_NE(civilian->behaviourState, 0);
        }
    }
}

TEST_F(CivilianBehaviourTest, TheEncounterLineComesOncePerComplyingSpell) {
    Cast({}, 4);
    civilian->character->mState.value = kCharComplying;
    officer->position = civilian->position;
    officer->position.x -= 40;
    Know(*civilian, *officer, true);
    int spoken = 0;
    for (int turn = 0; turn < 10; ++turn) {
        const size_t before = dialog.lines.size();
        // Resetting the timer each turn rules out the speech throttle as the reason for silence,
        // so the single line must come from the brain remembering that it has spoken.
        civilian->speechTimer.Init();
        civilian->ChooseState(20.0f + 1.5f * turn);
        for (size_t i = before; i < dialog.lines.size(); ++i)
            spoken += dialog.lines[i] == "ENCOUNTER" ? 1 : 0;
    }
    EXPECT_EQ(spoken, 1);
    // The character stands again while disturbed, so the RunComply call below begins a new spell
    // and clears encounterSaid.
    civilian->character->mState.value = kCharStanding;
    civilian->disturbed = 1;
    civilian->disturbanceCount = 2;
    civilian->claimingOfficer = 0;
    civilian->RunComply(40.0f, true);
    EXPECT_EQ(civilian->encounterSaid, 0) << "a new spell of complying";
    EXPECT_TRUE(dialog.Said("COMPLY_2"));
}

TEST_F(CivilianBehaviourTest, AHeldHostageWhoseCaptorFallsCompliesWhenAnOfficerIsKnown) {
    struct Case {
        const char* name;
        bool knowsOfficer;
        int32_t expected;
    };
    const Case cases[] = {{"an officer known: it complies", true, 0}, {"nobody known: it hides", false, 2}};
    for (const Case& c : cases) {
        StartOver();
        Cast({}, 4);
        civilian->SetLink(suspect);
        ASSERT_EQ(civilian->behaviourState, 7);
        civilian->RunHeldHostage(5.0f);
        EXPECT_EQ(civilian->behaviourState, 7) << "its captor stands";
        suspect->character->mState.value = kCharDowned;
        // Passing false records the officer as known but not in view at this update: remembering
        // one is enough to make the hostage comply.
        if (c.knowsOfficer) Know(*civilian, *officer, false);
        civilian->RunHeldHostage(6.0f);
        EXPECT_EQ(civilian->behaviourState, c.expected) << c.name;
    }
}

} // namespace

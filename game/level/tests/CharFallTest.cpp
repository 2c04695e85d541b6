// A character's fall and respawn on the test building's hall floor, and every class's falls and stuns.
#include <gtest/gtest.h>

#include <string>

#include "TestWorld.h"
#include "game/characters/Char.h"
#include "game/characters/CharItem.h"
#include "game/characters/EntityStateMachine.h"
#include "game/data/AnimDataTable.h"
#include "game/entity/Trace.h"

namespace {

// Loads the test building for each test, so that falls and respawns have a real floor and rooms to
// work against.
class CharFallTest : public testworld::TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_TRUE(LoadScene());
    }
    // Spawned with its origin on the floor and a height off ground of 36, the figure that the
    // respawn test expects as the lowest standing height.
    Char* Officer(const char* origin = "64 0 128") {
        return AsChar(SpawnServer("VSK", {{"TargetName", "lead"}, {"Origin", origin}, {"Position", "0"},
                                          {"Type", "1"}, {"HeightOffGround", "36"}}));
    }
};

TEST_F(CharFallTest, OnOpenFloorTheBodyFallsForwardAndAMissingSideRowPlaysThePlainFall) {
    struct Case {
        const char* name;
        const char* played;
    };
    // "fall" has rows for each side and resolves to the forward one, "fall_F". "comply" has no
    // such rows, so the plain name has to do.
    const Case cases[] = {{"fall", "fall_F"}, {"comply", "comply"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Char* officer = Officer();
        ASSERT_NE(officer, nullptr);
        const float heading = officer->mCharHeading.value;
        // A known clock value, so that the time stamp left by the fall can be checked exactly
        // below.
        app.gameTime = 12.0f;
        officer->FallDown(c.name);
        EXPECT_NEAR(officer->mCharHeading.value, heading, 0.01f) << "the free way is straight ahead";
        EXPECT_EQ(officer->mDownedDir.value, 0);
        EXPECT_NEAR(officer->mCharPitch.value, 0.0f, 0.01f) << "a level floor";
        EXPECT_EQ(officer->Body().FindAnim(c.played) >= 0, true);
        EXPECT_EQ(officer->mCollideActors.value, 0);
        EXPECT_EQ(officer->mCollideWorld.value, 0);
        EXPECT_FLOAT_EQ(officer->mDeadTime.value, 12.0f);
        // Remove is followed by the end of a tick, so the next case spawns its "lead" into a world
        // without this one.
        officer->Remove();
        server.EndTick();
    }
}

TEST_F(CharFallTest, APlayersDownedBodyNeverFidgets) {
    Char* officer = Officer();
    app.gameTime = 3.0f;
    officer->HDowned("fall");
    // Eight seconds after the fall at 3.0 gives 11.0 for a computer character. A client's
    // character gets 1e8, a time no game reaches.
    EXPECT_FLOAT_EQ(officer->mDownedFidgetTime.value, 11.0f);
    officer->mIsClientControlled.value = 1;
    officer->HDowned("fall");
    EXPECT_FLOAT_EQ(officer->mDownedFidgetTime.value, 1e8f);
}

TEST_F(CharFallTest, ARespawnCloseAboveTheFloorIsRaisedAndTheBodyStandsAgain) {
    struct Case {
        float height;
        float expected;
    };
    // A height of 20 is less than the 36 the character needs above the floor and is raised to it;
    // 50 already clears it and is kept.
    const Case cases[] = {{20.0f, 36.0f}, {50.0f, 50.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        Char* officer = Officer();
        officer->RunCommandText("killed", nullptr);
        ASSERT_EQ(officer->mState.value, kCharDead);
        // The counter is compared with its earlier value, because what matters is that one respawn
        // adds exactly one.
        const uint16_t before = officer->mRespawned.value;
        officer->Respawn({100, c.height, 100}, 1.0f);
        EXPECT_NEAR(officer->mPos.value.y, c.expected, 0.01f);
        EXPECT_NEAR(officer->mRespawnPos.value.y, c.expected, 1.0f);
        EXPECT_EQ(officer->mHealth.value, 100);
        EXPECT_EQ(officer->mState.value, kCharStanding) << "\"respawn\" stood it up";
        EXPECT_EQ(officer->mCollideActors.value, 1);
        EXPECT_NEAR(officer->mCharHeading.value, 1.0f, 0.01f);
        EXPECT_EQ(officer->mAimType.value, 1);
        EXPECT_EQ(officer->mRespawned.value, before + 1);
        EXPECT_EQ(officer->Inventory().GetItem(officer->Inventory().IndexOfItem("Toolkit"))->GetCount(),
                  kUnlimitedItemCount)
            << "the loadout again";
        officer->Remove();
        server.EndTick();
    }
}

TEST_F(CharFallTest, OutsideEveryRoomTheCharacterGoesBackToItsLastValidPlace) {
    Char* officer = Officer();
    // The first update runs in a valid room and records the place. Without it there would be
    // nothing to go back to after the jump to x -900.
    officer->Update(testworld::kFrame);
    const GVector valid = officer->mLastValidPos.value;
    EXPECT_NEAR(valid.x, 64.0f, 0.01f);
    officer->SetPos({-900, 36, 128});
    officer->Update(testworld::kFrame);
    EXPECT_NEAR(officer->mPos.value.x, 64.0f, 0.01f);
    EXPECT_NEAR(officer->mCharPos.value.x, 64.0f, 1.0f) << "the clients see the place it was put back to";
}

TEST_F(CharFallTest, ALowCeilingCrouchesTheCharacterAndLeavingItStandsItUp) {
    // A floor at 0 and, over x 0..100, a ceiling 60 above it.
    world.floors = {{-1000, 1000, 0}, {0, 100, 60}};
    // The collision world is held by pointer, so changing the floors later in the test takes
    // effect without installing it again.
    SetWorldCollision(&world);
    Char* officer = AsChar(SpawnServer("VSK", {{"TargetName", "lead"}, {"Origin", "50 0 50"}, {"Position", "0"},
                                               {"BoundRadius", "18"}, {"HeightOffGround", "36"}}));
    ASSERT_NE(officer, nullptr);
    // Sets bit 1 of the flags, moves the clock on two seconds and runs one update, then returns
    // the state's name. The time step lets a check that runs only now and then come due.
    auto check = [&] {
        officer->mAutoCrouchFlags.value |= 1;
        app.gameTime += 2.0f;
        officer->Update(testworld::kFrame);
        return std::string(officer->StateMachine()->CurrentStateName());
    };
    EXPECT_EQ(check(), "crouching") << "a gap of 60";
    // Bit 2 marks a crouch that the ceiling forced. It tells that crouch apart from one asked for
    // by command, which must stay when there is room to stand.
    EXPECT_EQ(officer->mAutoCrouchFlags.value & 2, 2);
    world.floors = {{-1000, 1000, 0}};
    EXPECT_EQ(check(), "standing") << "no ceiling: stood up again";
    officer->RunCommandText("crouch", nullptr);
    ASSERT_EQ(std::string(officer->StateMachine()->CurrentStateName()), "crouching");
    EXPECT_EQ(check(), "crouching") << "a crouch of its own is never undone";
    // Taken out again before the test ends, so that nothing later traces against this test's
    // floors.
    SetWorldCollision(nullptr);
}

} // namespace

// Each class's own data file: a flashbang or gas plays its reel where the body stands, a downed
// body falls to a side by its own rows and lies downed, and a death leaves it dead.
TEST_F(CharFallTest, EveryClassReelsFallsAndDiesByItsOwnRows) {
    // Gives the name of the row the legs played last, or an empty string when there is none, so a
    // missing row shows up as a failed comparison.
    const auto playing = [](Char& c) {
        const AnimData* row = c.Body().GetAnim(c.Body().Legs().LastPlayed());
        return std::string(row ? row->name.Text() : "");
    };
    // Twelve bodies go through the same sequence, since each has its own rows and a gap in one
    // would not show in the others.
    for (const char* body : {"VSK", "TAC", "BG1", "BG2", "BG3", "BF1", "MH1", "MH2", "FH1", "FH2", "PRH", "KID"}) {
        SCOPED_TRACE(body);
        Char* c = AsChar(SpawnServer(
            body, {{"TargetName", "someone"}, {"Origin", "64 0 128"}, {"Type", "3"}, {"HeightOffGround", "36"}}));
        ASSERT_NE(c, nullptr);
        for (const char* stun : {"flashbanged", "gassed"}) {
            EXPECT_EQ(c->DispatchCharEvent(stun), 1) << stun;
            EXPECT_EQ(playing(*c), stun);
            // A stun changes the animation but not the state, which is why the second stun can
            // follow without a reset.
            EXPECT_EQ(c->mState.value, kCharStanding) << stun;
        }
        EXPECT_EQ(c->DispatchCharEvent("downed"), 1);
        EXPECT_EQ(c->mState.value, kCharDowned);
        // rfind with position 0 tests for a prefix: "fall_F" passes, while the plain "fall" does
        // not, so a side row must have been chosen.
        EXPECT_EQ(playing(*c).rfind("fall_", 0), 0u) << playing(*c);
        // Sent to a body that is already down, so the death has to play from the downed state as
        // well.
        EXPECT_EQ(c->DispatchCharEvent("killed"), 1);
        EXPECT_EQ(c->mState.value, kCharDead);
        EXPECT_EQ(playing(*c).rfind("die_", 0), 0u) << playing(*c);
        c->Remove();
        server.EndTick();
    }
}

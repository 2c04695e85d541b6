// Officers in the test building: the legs' walking, footsteps and wet prints
// by the floor underfoot, and what a character's client copy does.
#include <cmath>
#include <set>
#include <string>

#include "TestWorld.h"
#include "engine/EngineGlobals.h"
#include "engine/GEngine.h"
#include "engine/render/GTexture.h"
#include "game/app/GameQueries.h"
#include "game/characters/ActorMath.h"
#include "game/characters/Char.h"
#include "game/characters/CharDecals.h"
#include "game/data/AnimDataTable.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SpriteDataTable.h"

using namespace testworld;

namespace {

// A standing officer's feet are 36 below its position.
constexpr float kStand = 36.0f;

// Gives the tests a loaded scene, a server officer and that officer's client copy. Movement is
// tested on the server character, footsteps and prints on the copy. The helpers drive the legs
// directly instead of running the whole animation.
class CharMotionWorldTest : public TestWorld {
protected:
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_TRUE(LoadScene()) << "the build makes testworld.scn";
        MarkOfficerTexturesLoaded();
        // The last decal is kept outside the fixture, and tests here count from 0, so prints of an
        // earlier test must be cleared.
        ResetCharDecals();
    }
    // The default origin puts the feet at height 0, as the position lies 36 above them. A failed
    // spawn is reported but does not end the test, so a null pointer can be returned.
    Char* Officer(const char* origin = "128 36 128") {
        Char* c = AsChar(SpawnServer("VSK", {{"TargetName", "walker"},
                                             {"Origin", origin},
                                             {"Skin", "officer"},
                                             {"BoundRadius", "12"},
                                             {"BoundHeight", "36"},
                                             {"HeightOffGround", "36"},
                                             {"CollideWorld", "1"},
                                             {"Type", "1"}}));
        EXPECT_NE(c, nullptr);
        return c;
    }
    // The step comes first so that the new server character has reached the client side before its
    // copy is looked up. Callers check the result for null before using it.
    Char* CopyOf(Char& server) {
        Step();
        return AsChar(ClientCopy(server));
    }
    // The sound handles of the named table sounds.
    std::set<ResourceHandle> SoundsNamed(std::initializer_list<const char*> names) {
        // Handles come from the same FindOrCreateSound call on the game's engine, so they can be
        // compared with the recorded ones. Names missing from the table are skipped, which shows
        // up as a smaller set.
        std::set<ResourceHandle> out;
        for (const char* name : names) {
            SoundData* entry = GetSoundData(name);
            if (entry) out.insert(gEngineGlobals->game->FindOrCreateSound(entry->handle, entry->name.Text()));
        }
        return out;
    }
    // A walking copy stepping with one foot where it stands.
    void StepAt(Char& copy, float x, float floorY, float z, int foot = 0) {
        // The caller gives the height of the floor, and the body is put 36 above it. Phase 0 lifts
        // the foot and phase 1 plants it. Both are needed, since planting a foot that is already
        // down does nothing.
        copy.mPos.value = {x, floorY + kStand, z};
        copy.Body().Legs().Footstep(foot, 0);
        copy.Body().Legs().Footstep(foot, 1);
    }
    // The current animation row is kept in a single byte, in which 0xFF means no row, so the index
    // found is narrowed to fit.
    void Walking(Char& copy) {
        copy.Body().Legs().mCurrent.value = static_cast<uint8_t>(copy.Body().FindAnim("VSK_Move_F_Slow"));
    }
};

} // namespace

// A heading of a quarter turn takes +z to +x. The second case of the next test expects the same of
// MoveStep, so the two must change together.
TEST_F(CharMotionWorldTest, RotateVectorYTurnsTheWayTheMoveStepDoes) {
    GVector v{0, 0, 1};
    RotateVectorY(v, kPi / 2);
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.z, 0.0f, 1e-5f);
}

TEST_F(CharMotionWorldTest, TheLegsMoveAlongTheHeadingAndFallAtTheirOwnSpeed) {
    // Moves are in units per second along the character's own axes: 100 ahead for 0.1 s gives 10,
    // along x once the heading is a quarter turn. While falling, the upward 200 is ignored and the
    // drop is 384 × 0.1 = 38.4. When not falling, the -20 on y has no effect.
    struct Case {
        float heading;
        int16_t move[3];
        bool falling;
        GVector delta; // in 0.1 s
    } cases[] = {
        {0, {0, 0, 100}, false, {0, 0, 10}}, {kPi / 2, {0, 0, 100}, false, {10, 0, 0}},
        {0, {50, 0, 0}, false, {5, 0, 0}},   {0, {0, 200, 0}, true, {0, -38.4f, 0}},
        {0, {0, -20, 0}, false, {0, 0, 0}},
    };
    for (const Case& k : cases) {
        Char* c = Officer();
        // The falling case starts at 100 to leave room: after the drop of 38.4 it is at 61.6,
        // still above the standing height of 36, so the floor does not cut the fall short.
        c->mPos.value = {128, k.falling ? 100.0f : kStand, 128};
        c->mCharHeading.value = k.heading;
        c->mFalling.value = k.falling ? 1 : 0;
        c->Body().Legs().SetMove(k.move[0], k.move[1], k.move[2]);
        // Taken after SetMove and before MoveStep, so the difference is the work of this one step.
        const GVector before = c->mPos.value;
        c->Body().Legs().MoveStep(0.1f);
        EXPECT_NEAR(c->mPos.value.x - before.x, k.delta.x, 0.05f) << k.heading;
        EXPECT_NEAR(c->mPos.value.y - before.y, k.delta.y, 0.05f) << k.heading;
        EXPECT_NEAR(c->mPos.value.z - before.z, k.delta.z, 0.05f) << k.heading;
    }
}

TEST_F(CharMotionWorldTest, FootstepsFollowTheGaitAndFallBackToTheDefaultFloor) {
    Char* server = Officer();
    Char* copy = CopyOf(*server);
    ASSERT_NE(copy, nullptr);
    Walking(*copy);
    const auto walks = SoundsNamed({"step_walk_0", "step_walk_1", "step_walk_2"});
    const auto runs = SoundsNamed({"step_run_0", "step_run_1", "step_run_2"});
    // A sound name gone from the table would shrink the set and make the checks below fail for the
    // wrong reason, so the size is settled first.
    ASSERT_EQ(walks.size(), 3u);
    // The doorway's sill is wood, which has no footsteps of its own.
    StepAt(*copy, 258, 8, 128);
    // StepAt makes two Footstep calls but one sound is recorded: the lift is silent and the plant
    // is heard.
    ASSERT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(walks.count(Sounds().back().sound), 1u);
    EXPECT_TRUE(Sounds().back().positioned);
    // The row stays the slow walk and just the speed changes, so the run sound that follows shows
    // that speed can decide the gait.
    copy->mPosVel.value = {0, 0, 120}; // a walk row faster than a walk
    StepAt(*copy, 258, 8, 128);
    ASSERT_EQ(Sounds().size(), 2u);
    EXPECT_EQ(runs.count(Sounds().back().sound), 1u);
    // A lift and plant the foot already had: nothing.
    copy->Body().Legs().Footstep(0, 1);
    EXPECT_EQ(Sounds().size(), 2u);
    // From here on the copy counts as this machine's own player, whose steps are played without a
    // place in the world.
    copy->SetLocalPlayerChar(true);
    StepAt(*copy, 258, 8, 128);
    ASSERT_EQ(Sounds().size(), 3u);
    EXPECT_FALSE(Sounds().back().positioned) << "the player's own steps";
    copy->Body().Legs().mCurrent.value = 0xFF; // no row: no steps
    StepAt(*copy, 258, 8, 128);
    EXPECT_EQ(Sounds().size(), 3u);
}

// In a deathmatch another player's running steps carry farther (the setting's default
// three times): a run by the gait, whatever the row.
TEST_F(CharMotionWorldTest, DeathmatchRunningStepsCarryFartherByTheGait) {
    Char* server = Officer();
    Char* copy = CopyOf(*server);
    ASSERT_NE(copy, nullptr);
    struct Case {
        const char* row;
        float speed;
        float factor;
    };
    // Either sign of running is enough: the slow row at speed 120, or the fast row at speed 0. The
    // slow row at 40 is a walk and keeps its normal range.
    const Case cases[] = {
        {"VSK_Move_F_Slow", 120, 3}, // a walk row walked faster than a walk
        {"VSK_Move_F_Fast", 0, 3},
        {"VSK_Move_F_Slow", 40, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        copy->Body().Legs().mCurrent.value = static_cast<uint8_t>(copy->Body().FindAnim(c.row));
        copy->mPosVel.value = {0, 0, c.speed};
        float outer[2] = {};
        // The game type doubles as the index into outer: 0 stores the ordinary range and 1 the
        // deathmatch range of the same step. Comparing the two keeps the sound table's own
        // distances out of the test.
        for (const int32_t gameType : {0, 1}) {
            queries.gameType = gameType;
            StepAt(*copy, 258, 8, 128);
            ASSERT_FALSE(Sounds().empty());
            outer[gameType] = Sounds().back().outer;
        }
        // With a range of 0 the comparison below would hold for every factor and prove nothing.
        ASSERT_GT(outer[0], 0.0f);
        EXPECT_FLOAT_EQ(outer[1], outer[0] * c.factor);
    }
    queries.gameType = 0;
}

// A foot picks up a wet material on the floor where it is planted, then leaves prints on dry
// floors until its count runs out. The two feet keep separate counts.
TEST_F(CharMotionWorldTest, MudLeavesThreePrintsPerFootAndTheLastWetFloorWins) {
    Char* server = Officer();
    Char* copy = CopyOf(*server);
    ASSERT_NE(copy, nullptr);
    Walking(*copy);
    StepAt(*copy, 400, kBackRoomFloor, 128, 0); // the back room is wet
    StepAt(*copy, 128, kHallFloor, 128, 0);     // the hall is mud
    StepAt(*copy, 128, kHallFloor, 128, 1);
    // Foot 0 has been in the back room and then in the mud. The second floor replaces the material
    // and sets the count to 3, and does not add to it.
    EXPECT_EQ(copy->Body().Legs().mWetSteps[0].value, 3);
    EXPECT_EQ(copy->Body().Legs().mWetMaterial[0].value, 2);
    // Steps on the wet floors themselves leave no print.
    EXPECT_EQ(LastCharDecal().count, 0);
    // Five dry steps per foot are more than the three prints each has left, so the total of 6 also
    // shows that the prints stop.
    for (int i = 0; i < 5; ++i) {
        StepAt(*copy, 258, 8, 128, 0);
        StepAt(*copy, 258, 8, 128, 1);
    }
    EXPECT_EQ(LastCharDecal().count, 6) << "three for each foot";
    // Foot 1 steps second in the loop, so the last print is the right foot's. Foot 0 had crossed
    // the other wet floor, but foot 1 has been in mud alone.
    EXPECT_STREQ(LastCharDecal().effect, "step_right_mud");
    EXPECT_NEAR(LastCharDecal().position.y, 8.0f + 6.0f, 0.01f) << "just above the floor";
}

// ---- client copies ----

class CharCopyTest : public CharMotionWorldTest {
protected:
    void SetUp() override {
        CharMotionWorldTest::SetUp();
        // Switched off before the officer and its copy are made, so that both come into being on a
        // machine that is not the host.
        queries.host = false;
        server = Officer();
        copy = CopyOf(*server);
        // A fatal failure in SetUp keeps the test body from running, so the tests below use copy
        // without checking it.
        ASSERT_NE(copy, nullptr);
    }
    // Puts the copy at a place with the server's position offset from it.
    void Place(const GVector& at, const GVector& sent) {
        // The copy's own, received and extrapolated positions are all put at one point and the
        // time of the last position is now, so nothing carries over from the case before. Velocity
        // and health are not touched: a test that depends on them sets them itself.
        copy->mPos.value = at;
        copy->mCharPos.value = sent;
        copy->receivedPos = at;
        copy->extrapolatedPos = at;
        copy->mLastPosTime.value = app.gameTime;
    }
    Char* server = nullptr;
    Char* copy = nullptr;
};

// At speed 50 the copy is sped up to 130 with 30 to go, but to 90 with 20 to go. A copy that
// stands still, 10 away, is given 80, as it has no speed of its own to catch up with.
TEST_F(CharCopyTest, ACopyChasesTheServersPositionBySpeedAndDistance) {
    struct Case {
        const char* what;
        float offset;
        float animSpeed;
        float chase;
    } cases[] = {
        {"far behind", 30, 50, 130},
        {"a little behind", 20, 50, 90},
        {"standing, 10 off", 10, 0, 80},
    };
    for (const Case& k : cases) {
        Place({100, kStand, 128}, {100, kStand, 128 + k.offset});
        // mPosVel is both input and result: ClientChase reads the animation's speed from it and
        // leaves the chase speed there. It therefore has to be set again for each case.
        copy->mPosVel.value = {0, 0, k.animSpeed};
        copy->ClientChase(0.01f);
        EXPECT_NEAR(copy->mPosVel.value.Length(), k.chase, 0.01f) << k.what;
        EXPECT_GT(copy->mPos.value.z, 128.0f) << k.what;
    }
    // With 3 units to go the copy stays where it is, but its body still turns to the aim heading
    // of 1.25.
    Place({100, kStand, 128}, {100, kStand, 131});
    copy->mPosVel.value = {0, 0, 0};
    copy->mAimHeading.value = 1.25f;
    copy->ClientChase(0.01f);
    EXPECT_FLOAT_EQ(copy->mPos.value.z, 128.0f) << "within 4 units it only turns";
    EXPECT_FLOAT_EQ(copy->mCharHeading.value, 1.25f);
}

TEST_F(CharCopyTest, ACopySnapsThroughWallsAndOverLongGaps) {
    // The wall between the rooms, away from the doorway.
    Place({230, kStand, 40}, {290, kBackRoomFloor + kStand, 40});
    // The target is 60 away along x. Covering that in 0.04 s would take 1500 units a second, so
    // landing exactly on it can be a snap but not a chase.
    copy->ClientChase(0.04f);
    EXPECT_FLOAT_EQ(copy->mPos.value.x, 290.0f) << "behind a wall";
    // 212 along both x and z is about 300 in a straight line. No wall is between the points, so
    // distance alone causes this snap.
    Place({20, kStand, 20}, {232, kStand, 232});
    copy->ClientChase(0.04f);
    EXPECT_FLOAT_EQ(copy->mPos.value.x, 232.0f) << "300 away, clear";
    Place({100, kStand, 100}, {140, kStand, 100});
    // The earlier calls may have left a chase speed behind, so the copy is made to stand before it
    // is tried again.
    copy->mPosVel.value = {0, 0, 0};
    copy->ClientChase(0.04f);
    EXPECT_LT(copy->mPos.value.x, 140.0f) << "40 away and clear: it walks";
    // A health of 15 already counts as downed, though it is above 0. The target is the same as in
    // the walking case just before, so health is what holds the copy back.
    copy->mHealth.value = 15;
    Place({100, kStand, 100}, {140, kStand, 100});
    copy->mPosVel.value = {0, 0, 0};
    copy->ClientChase(0.04f);
    EXPECT_FLOAT_EQ(copy->mPos.value.x, 100.0f) << "a downed copy does not chase";
}

TEST_F(CharCopyTest, TheOfficersArmsFollowTheRaceAndHurtCopiesBleed) {
    EXPECT_STREQ(copy->armsTexture.Text(), "vsk_arms_wht");
    // The looks refer to these textures by name, so their files are checked here, where a missing
    // one is reported by its name.
    for (const char* texture : {"vsk_arms_wht", "vsk_arms_hisp", "vsk_red_visor", "spr_shadow"}) {
        bool exists = false;
        GetTextureFileExists(texture, &exists);
        EXPECT_TRUE(exists) << texture << ": the build makes it";
    }
    int32_t shadow = 0;
    EXPECT_NE(GetSpriteData("shadow", &shadow), nullptr);
    EXPECT_NE(shadow, 0);
    // Changing the race does not change the arms at once. The texture follows at the next
    // ApplyClientLooks.
    copy->mRace.value = 7;
    copy->ApplyClientLooks();
    EXPECT_STREQ(copy->armsTexture.Text(), "vsk_arms_hisp");
    queries.blood = 1;
    // Decals are cleared so that the check at full health starts from 0. At 100 there must be
    // none, while a loss of a single point is enough to bleed.
    ResetCharDecals();
    copy->mHealth.value = 100;
    copy->ApplyClientLooks();
    EXPECT_EQ(LastCharDecal().count, 0);
    copy->mHealth.value = 99;
    // One call may miss the body with its random rays, so twenty calls are made and at least one
    // hit is expected.
    for (int i = 0; i < 20; ++i)
        copy->ApplyClientLooks();
    EXPECT_GT(LastCharDecal().count, 0) << "some of the random rays meet the body";
    EXPECT_STREQ(LastCharDecal().effect, "decal");
}

TEST_F(CharCopyTest, AnInvincibleRespawnIsNotDrawnAtAll) {
    GRenderable* objects[64];
    copy->mCollideActors.value = 1;
    EXPECT_GT(copy->GetRenderObjects(objects, 64), 0);
    // The copy is hidden when the game type is 1 and its rebirth is recent. The game type stays 1
    // to the end, so the copy comes back into view through the passing of time alone.
    queries.gameType = 1;
    copy->mRebornTime.value = app.gameTime;
    EXPECT_EQ(copy->GetRenderObjects(objects, 64), 0);
    // The 0.1 s puts the clock clearly past the end of the invincible time, away from the exact
    // limit.
    app.gameTime += copy->invincibleTime + 0.1f;
    EXPECT_GT(copy->GetRenderObjects(objects, 64), 0);
}

TEST_F(CharCopyTest, TheClientViewSettlesAtItsOwnSpeeds) {
    // The offset has 10 units to go and the angle 0.0872665 radians, which is 5 degrees. Settling
    // in 0.125 s and 0.2 s means 80 units and 25 degrees a second.
    copy->mViewOffset.value = {-10, 0, 0.0872665f};
    copy->mClientViewOffset.value = {0, 0, 0};
    float offsetTime = -1, angleTime = -1;
    for (int i = 1; i <= 40; ++i) {
        copy->SmoothClientView(0.01f);
        // The first time of arrival is kept, as the -1 is then gone. The offset is compared
        // exactly, so it has to stop on its target without overshooting. A value that does not
        // arrive leaves -1 and fails the checks below.
        if (offsetTime < 0 && copy->mClientViewOffset.value.x == -10.0f) offsetTime = i * 0.01f;
        if (angleTime < 0 && std::fabs(copy->mClientViewOffset.value.z - 0.0872665f) <= 0.001f) angleTime = i * 0.01f;
    }
    // Time is seen in steps of 0.01 s. At 0.8 units a step, 10 units take 12.5 steps, so arrival
    // is noticed at 0.13 and the tolerance has to cover one step.
    EXPECT_NEAR(offsetTime, 0.125f, 0.011f);
    EXPECT_NEAR(angleTime, 0.2f, 0.011f);
}

TEST_F(CharCopyTest, ARespawnPutsTheCopyAtTheRespawnPointAndComplianceFades) {
    copy->mRespawnPos.value = {60, kStand, 60};
    copy->mPos.value = {200, kStand, 200};
    // The copy notices a respawn because the count differs from the one it last saw. The cast lets
    // the 16-bit count wrap from 65535 to 0, which still differs.
    copy->mRespawned.value = static_cast<uint16_t>(copy->lastSeenRespawned + 1);
    copy->UpdateRenderObject(0.04f);
    EXPECT_NEAR(copy->mPos.value.x, 60.0f, 0.5f);
    EXPECT_NEAR(copy->mPos.value.z, 60.0f, 0.5f);
    copy->mComplianceLevel.value = 1;
    // Three raises from level 1 would give 4, so the expected 3 shows the upper limit.
    copy->RaiseCompliance();
    copy->RaiseCompliance();
    copy->RaiseCompliance();
    EXPECT_EQ(copy->mComplianceLevel.value, 3);
    // Later times are set from this moment and not added up. The first drop comes at 4.1 s and
    // starts a new wait: at 6.0 just 1.9 s have passed, at 8.2 another 4.1, so the level falls
    // again.
    const float raised = app.gameTime;
    app.gameTime = raised + 4.1f;
    copy->UpdateRenderObject(0.04f);
    EXPECT_EQ(copy->mComplianceLevel.value, 2);
    app.gameTime = raised + 6.0f;
    copy->UpdateRenderObject(0.04f);
    EXPECT_EQ(copy->mComplianceLevel.value, 2) << "one level per 4 s";
    app.gameTime = raised + 8.2f;
    copy->UpdateRenderObject(0.04f);
    EXPECT_EQ(copy->mComplianceLevel.value, 1);
}

// "moveto" raises or lowers the weapon as the path node says before the walk starts.
TEST_F(CharMotionWorldTest, MoveToTakesTheNodesAimType) {
    Char* walker = Officer();
    ASSERT_NE(walker, nullptr);
    // This node has no aimtype and the weapon is still expected raised, so 1 is the default and 0
    // has to be written out.
    SpawnServer("pathnode", {{"TargetName", "raised"}, {"Origin", "200 36 128"}});
    SpawnServer("pathnode", {{"TargetName", "lowered"}, {"Origin", "200 36 160"}, {"aimtype", "0"}});
    struct Case {
        const char* node;
        uint8_t aimType;
    };
    // The raised node comes again at the end because the walker may have started out raised. After
    // the lowered node, the change from 0 back to 1 is really seen.
    for (const Case& c : {Case{"raised", 1}, Case{"lowered", 0}, Case{"raised", 1}}) {
        // The command itself is the first word, so the count passed on is 2.
        const char* words[] = {"moveto", c.node};
        EXPECT_EQ(walker->HandleCommand(words, 2, nullptr), 1) << c.node;
        EXPECT_EQ(walker->mAimType.value, c.aimType) << c.node;
        EXPECT_TRUE(walker->MoveToController().IsActive()) << c.node;
    }
}

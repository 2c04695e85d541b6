// The level and its actors in the test building, on both sides of one process.
#include <cmath>
#include <cstring>

#include "TestWorld.h"
#include "game/data/SoundDataTable.h"
#include "game/data/SoundEnvDataTable.h"
#include "game/level/Cell.h"
#include "game/level/SpriteEnt.h"
#include "game/level/WorldSpawn.h"

using namespace testworld;

namespace {

class TestWorldTest : public TestWorld {
protected:
    // The tests look up entities placed in the scene, so a scene that does not load stops them
    // here with a hint at the cause.
    void SetUp() override {
        TestWorld::SetUp();
        ASSERT_TRUE(LoadScene()) << "the build makes testworld.scn";
    }
    // Gives null when the name is missing or belongs to another class.
    cell* ServerCell(const char* name) { return dynamic_cast<cell*>(FindServer("cell", name)); }
    actor* Door() { return AsActor(FindServer("actor", "hall_door")); }
};

} // namespace

TEST_F(TestWorldTest, TheBuildingsEntitiesSpawnOnBothSidesInTheSameSlots) {
    for (const char* className : {"worldspawn", "cell", "spriteent", "actor"}) {
        // The first entity of the class is looked up on each side on its own. Asking for the
        // client's copy by the server's slot must then lead to that same client entity.
        GameEntity* original = FindServer(className);
        ASSERT_NE(original, nullptr) << className;
        GameEntity* copy = FindClient(className);
        ASSERT_NE(copy, nullptr) << className;
        EXPECT_EQ(ClientCopy(*original), copy) << className << ": the client's map copy answers the server's slot";
    }
    ASSERT_NE(ServerCell("hall"), nullptr);
    ASSERT_NE(ServerCell("backroom"), nullptr);
    // The cells' handles follow the scene, with the hall as 1 and the back room as 2.
    EXPECT_EQ(ServerCell("hall")->mHandle.value, 1);
    EXPECT_EQ(ServerCell("backroom")->mHandle.value, 2);
    EXPECT_GE(ServerCell("backroom")->mBoundBox2.value.x, 528.0f) << "the bounds of the scene's second cell";
}

TEST_F(TestWorldTest, ARoomsOwnMusicNoneBeatsTheLevelMusic) {
    int32_t hum = 0;
    ASSERT_NE(GetSoundData("cannery_hum", &hum), nullptr) << "the build's sound table";
    // The hall is expected to have index 0 for no music. If the hum were 0 as well, the two rooms
    // could not be told apart.
    ASSERT_NE(hum, 0);
    EXPECT_EQ(ServerCell("hall")->mStealthMusicIndex.value, 0) << "\"music\" \"none\"";
    EXPECT_EQ(ServerCell("backroom")->mStealthMusicIndex.value, hum) << "no \"music\": the worldspawn's";
    auto* level = dynamic_cast<worldspawn*>(FindServer("worldspawn"));
    ASSERT_NE(level, nullptr);
    EXPECT_STREQ(level->mMusic.value.Text(), "cannery_hum");
}

TEST_F(TestWorldTest, TheClientsSoundEnvironmentFollowsTheRoomsIndex) {
    cell* backroom = ServerCell("backroom");
    auto* copy = dynamic_cast<cell*>(ClientCopy(*backroom));
    ASSERT_NE(copy, nullptr);
    int32_t warehouse = 0, hallway = 0;
    ASSERT_NE(GetSoundEnvData("warehouse", &warehouse), nullptr);
    ASSERT_NE(GetSoundEnvData("hallway", &hallway), nullptr);
    // The client sets up the copy's sound environment while it runs a frame, so one must pass
    // before the first look.
    Step();
    ASSERT_NE(copy->GetSoundEnv(), nullptr);
    EXPECT_STREQ(copy->GetSoundEnv()->name.Text(), "warehouse");
    // The server changes the room's acoustics; the copy follows on its next frame.
    backroom->mSoundEnv.value = static_cast<uint8_t>(hallway);
    // The field was written directly, so the change has to be announced before the step for the
    // client to receive it.
    backroom->mSoundEnv.NoticeChange();
    Step();
    EXPECT_EQ(copy->mSoundEnv.value, hallway);
    ASSERT_NE(copy->GetSoundEnv(), nullptr);
    EXPECT_STREQ(copy->GetSoundEnv()->name.Text(), "hallway");
}

TEST_F(TestWorldTest, AFallingCratesClientCopyRestsAtTheServersHeight) {
    actor* crate = AsActor(SpawnServer("actor", {{"Origin", "400 40 128"},
                                                 {"BoundRadius", "8"},
                                                 {"BoundHeight", "8"},
                                                 {"HeightOffGround", "8"},
                                                 {"Mass", "20"}}));
    ASSERT_NE(crate, nullptr);
    EXPECT_FLOAT_EQ(crate->mPos.value.y, kBackRoomFloor + 8) << "placed on the back room's floor";
    // The vector is the place to go to and not an offset: x is still 400 at the end. At a height
    // of 100 the crate is well above its standing height, so it begins to fall.
    crate->MoveBy({400, 100, 128});
    EXPECT_EQ(crate->mFalling.value, 1) << "lifted far above its standing height";
    // Sixty frames are enough for the crate to land and come to rest.
    Step(60);
    EXPECT_EQ(crate->mFalling.value, 0);
    EXPECT_FLOAT_EQ(crate->mPos.value.y, kBackRoomFloor + 8);
    actor* copy = AsActor(ClientCopy(*crate));
    ASSERT_NE(copy, nullptr) << "the update made the client's copy";
    EXPECT_FLOAT_EQ(copy->mPos.value.y, crate->mPos.value.y);
    // The client's copy must also have the place across the floor, not just the height.
    EXPECT_FLOAT_EQ(copy->mPos.value.x, 400.0f);
}

TEST_F(TestWorldTest, TheDoorsClientPlacementEqualsTheServers) {
    actor* door = Door();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->mRender.value, 2) << "the scene's movable solid";
    ASSERT_NE(door->mSolid.Solid(), nullptr);
    // Turns the door away from its starting angle, so that a copy that never received the turn
    // would not pass.
    door->SetAngle(0.5f);
    Step();
    actor* copy = AsActor(ClientCopy(*door));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->mSolidHandle.value, door->mSolidHandle.value);
    EXPECT_EQ(copy->mSolid.Handle(), door->mSolid.Handle());
    // Reads x, y and z as three floats in a row. The hinge and the axis must agree as floats,
    // while the position is allowed to differ by half a unit.
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_FLOAT_EQ((&copy->mOrigin.value.x)[axis], (&door->mOrigin.value.x)[axis]) << axis;
        EXPECT_FLOAT_EQ((&copy->mRotationAxis.value.x)[axis], (&door->mRotationAxis.value.x)[axis]) << axis;
        EXPECT_NEAR((&copy->mPos.value.x)[axis], (&door->mPos.value.x)[axis], 0.5f) << axis;
    }
    // An angle sent in thousandths can be off by up to one of them, so an exact comparison would
    // be too strict.
    EXPECT_NEAR(copy->mAngle.value, door->mAngle.value, 0.001f) << "sent in thousandths";
}

TEST_F(TestWorldTest, ACharacterInsideTheClosedDoorIsPushedOutByItsSolid) {
    actor* door = Door();
    ASSERT_NE(door, nullptr);
    // Reaching 8 units into the door from its back-room face.
    actor* body = AsActor(SpawnServer("actor", {{"Origin", "270 44 128"},
                                                {"BoundRadius", "12"},
                                                {"BoundHeight", "30"},
                                                {"HeightOffGround", "36"},
                                                {"Mass", "50"}}));
    ASSERT_NE(body, nullptr);
    float d2 = 0;
    GVector at;
    // The body's centre is at 270 and its radius is 12, so it reaches to 258, while the door's
    // face is at 266. The overlap must exist before the test can show that it is resolved.
    ASSERT_EQ(door->TouchActor(*body, d2, at), 1) << "the door's solid reports the overlap";
    // A copy taken before the frames run, to show afterwards that the door did not give way.
    const GVector doorAt = door->mPos.value;
    // The body also moves toward the door, so the push has to win against its own movement.
    body->mPosVel.value = {-0.5f, 0, 0};
    Step(20);
    EXPECT_EQ(door->TouchActor(*body, d2, at), 0) << "at " << body->mPos.value.x;
    EXPECT_FLOAT_EQ(door->mPos.value.x, doorAt.x) << "too heavy to be moved";
    // The nearest clear place is the face at 266 plus the radius of 12, which is 278. The
    // hundredth allows for rounding.
    EXPECT_GE(body->mPos.value.x, 266.0f + 12.0f - 0.01f) << "clear of the door's face by its radius";
}

TEST_F(TestWorldTest, TheConsolesGravityActsOnTheNextFrame) {
    actor* crate = AsActor(SpawnServer("actor", {{"Origin", "128 40 128"},
                                                 {"BoundRadius", "8"},
                                                 {"BoundHeight", "8"},
                                                 {"HeightOffGround", "8"}}));
    ASSERT_NE(crate, nullptr);
    EXPECT_FLOAT_EQ(crate->mPos.value.y, kHallFloor + 8);
    crate->MoveBy({128, 100, 128});
    ASSERT_EQ(crate->mFalling.value, 1);
    // Set after the crate has begun to fall, so the test shows that a running fall takes up the
    // new value and not only one that starts later.
    console->interpreter->SetVariable("Gravity", "0");
    Step(5);
    // The crate still counts as falling, but without gravity it gains no speed and hangs at 100.
    EXPECT_FLOAT_EQ(crate->mPos.value.y, 100.0f) << "no gravity, no fall";
    console->interpreter->SetVariable("Gravity", "384");
    Step(60);
    // With gravity back, the same fall goes on to the hall's floor, and the crate rests 8 above it
    // as it did when placed.
    EXPECT_FLOAT_EQ(crate->mPos.value.y, kHallFloor + 8);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(TestWorldTest, ARayAtARealFiguresHeadReportsTheHead) {
    actor* officer = AsActor(SpawnServer("actor", {{"Origin", "128 40 128"},
                                                   {"Skin", "figure"},
                                                   {"BoundRadius", "16"},
                                                   {"BoundHeight", "36"},
                                                   {"HeightOffGround", "36"}}));
    ASSERT_NE(officer, nullptr);
    // Without a skin the rays below would have nothing to hit, so this tells a missing table entry
    // from a failing trace.
    ASSERT_NE(officer->mSkinIndex[0].value, kNoSkin) << "the skin table's made figure";
    Step();
    actor* copy = AsActor(ClientCopy(*officer));
    ASSERT_NE(copy, nullptr);
    // The first height from the top at which a ray across the figure hits is its head.
    TraceResult top;
    // Each ray runs along x from 60 to 200, straight across the figure at x = 128. The height
    // drops by half a unit from 80 above the figure's position to 80 below, and the loop ends at
    // the first hit.
    for (float y = copy->mPos.value.y + 80; y > copy->mPos.value.y - 80 && !top.IsHit(); y -= 0.5f)
        copy->RayTest({60, y, 128}, {200, y, 128}, kTraceSkins, top, 0);
    ASSERT_TRUE(top.IsHit());
    EXPECT_EQ(top.hitEntity, copy);
    // Only the low 24 bits of the part are compared. The top byte is masked off, as it is not what
    // the test is about.
    EXPECT_EQ(top.part & 0xFFFFFF, 0x000040u);
}

TEST_F(TestWorldTest, ASkinLinkedToMeshesThatCannotHoldItShowsUnattached) {
    actor* officer = AsActor(SpawnServer("actor", {{"Origin", "128 40 128"},
                                                   {"Skin", "figure"},
                                                   {"BoundRadius", "16"},
                                                   {"BoundHeight", "36"},
                                                   {"HeightOffGround", "36"}}));
    ASSERT_NE(officer, nullptr);
    // The second slot gets the same figure and is then linked to a mesh of the first, which has no
    // place to hold it.
    officer->SetSkin(1, "figure");
    officer->LinkSkin(1, 1);
    Step();
    actor* copy = AsActor(ClientCopy(*officer));
    ASSERT_NE(copy, nullptr);
    // The link has to have reached the client. Otherwise the count below would only show two skins
    // that were never linked.
    ASSERT_EQ(copy->mSkinLinks[1].value, 1);
    // Eight places are more than the two objects expected, so the count is not cut short by the
    // array.
    GRenderable* out[8] = {};
    EXPECT_EQ(copy->GetRenderObjects(out, 8), 2) << "skin 0 and the linked skin, the game going on";
}
